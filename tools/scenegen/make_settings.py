#!/usr/bin/env python3
"""Writes content/templates/SettingsPanel.json: the settings screen that the title, the garage and the
level canvas carry (hidden until a Settings button shows it). Its texts are written by its
SettingsScreen component in the current language; the ones here are what it shows before that.

Run from the repository root: python3 tools/scenegen/make_settings.py
"""

import json
import os

from scene_ui import bind, button, image, text

ACTIONS = [("gas", "Gas"), ("brake", "Brake"), ("tiltBack", "Tilt back"), ("tiltForward", "Tilt forward")]


def ui(name, anchor, pivot, size, position, *components, children=None, stretch=False):
    if stretch:
        r = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
             "sizeDelta": [0, 0]}
    else:
        r = {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "pivot": pivot, "sizeDelta": size}
    o = {"name": name, "position": position, "components": [r, *components]}
    if children:
        o["children"] = children
    return o


def on(op, arg=None):
    """A click on the screen's own operation (the template's root carries SettingsScreen)."""
    return button([bind("", op, arg)])


def value_button(name, x, width, op, arg=None, label="", actions=None, font=38):
    comps = [image("ui_button"), on(op, arg)]
    if actions:
        comps.append({"type": "ActionButton", "actions": actions})
    return ui(name, [0.5, 0.5], [0.5, 0.5], [width, 84], [x, 0], *comps,
              children=[ui("Text", None, None, None, [0, 0], text(label, font, bold=True), stretch=True)])


def row(name, y, label, x0, label_x, label_width, *value):
    """A row 880 units wide centred at x0: its label from label_x of its left edge, then its controls."""
    return ui(name, [0.5, 0.5], [0.5, 0.5], [880, 90], [x0, y],
              children=[ui("Label", [0, 0.5], [0, 0.5], [label_width, 80], [label_x, 0],
                           text(label, 36, align="left")), *value])


def volume_row(name, y, label, down, up):
    return row(name, y, label, -400, 70, 500,
               value_button("Minus", 170, 84, down, label="-"),
               ui("Amount", [0.5, 0.5], [0.5, 0.5], [130, 80], [275, 0], text("100%", 36, "#ffe070", bold=True)),
               value_button("Plus", 380, 84, up, label="+"))


def toggle_row(name, y, label, op):
    return row(name, y, label, -400, 70, 500, value_button("Value", 270, 300, op))


def key_row(action, label, y):
    return row("key_" + action, y, label, 420, 60, 330, value_button("Value", 160, 420, "Rebind", action, font=34))


def panel():
    general = [
        volume_row("effects", 300, "Effects volume", "EffectsDown", "EffectsUp"),
        volume_row("engine", 215, "Engine volume", "EngineDown", "EngineUp"),
        toggle_row("fullscreen", 130, "Fullscreen", "ToggleFullscreen"),
        toggle_row("vsync", 45, "Vertical sync", "ToggleVsync"),
        toggle_row("language", -40, "Language", "NextLanguage"),
        toggle_row("pedals", -125, "Pedal size", "NextPedalSize"),
        toggle_row("leftHanded", -210, "Left-handed pedals", "ToggleLeftHanded"),
        toggle_row("ghosts", -295, "Ghost car", "ToggleGhosts"),
    ]
    keys = [ui("keys", [0.5, 0.5], [0.5, 0.5], [760, 90], [420, 300], text("Keys", 44, "#ffe070", bold=True))]
    keys += [key_row(a, label, 215 - 85 * i) for i, (a, label) in enumerate(ACTIONS)]
    keys.append(ui("resetKeys", [0.5, 0.5], [0.5, 0.5], [460, 84], [420, -140], image("ui_button"), on("ResetKeys"),
                   children=[ui("Text", None, None, None, [0, 0], text("Reset keys", 38, bold=True), stretch=True)]))
    window = ui("Window", [0.5, 0.5], [0.5, 0.5], [1760, 1040], [0, 0], image("ui_panel"), children=[
        ui("Title", [0.5, 1], [0.5, 1], [900, 100], [0, -30], text("Settings", 72, bold=True)),
        *general, *keys,
        ui("Message", [0.5, 0], [0.5, 0], [1600, 60], [0, 118], text("", 36, "#ffe070")),
        ui("back", [0.5, 0], [0.5, 0], [360, 100], [0, 24], image("ui_button"), on("Close"),
           {"type": "ActionButton", "actions": ["back"]},
           children=[ui("Text", None, None, None, [0, 0], text("Back", 44, bold=True), stretch=True)]),
    ])
    root = ui("SettingsPanel", None, None, None, [0, 0], image("ui_white", "#000000c0"), {"type": "Panel"},
              {"type": "SettingsScreen"}, children=[window], stretch=True)
    root["active"] = False
    return root


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(root, "content", "templates", "SettingsPanel.json"), "w") as f:
        json.dump(panel(), f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
