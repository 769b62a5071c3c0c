#!/usr/bin/env python3
"""Writes content/scenes/Garage.json: the platform with the shown car, the areas that remove cars that
leave, the upgrade panel with one button per part kind, the switches, the reward and start buttons and
the map panel; and the templates it places: content/templates/MapPanel.json (the map buttons on pages
of equal size, the pager and its arrows) and content/templates/UpgradeStageIcon.json.

Run from the repository root: python3 tools/scenegen/make_garage.py
"""

import json

from garage_cars import INSCRIPTION, car_templates, template_refs
from russian import fit_russian
from scene_ui import bind, button, image, text
import os

# What each car is called in the lines under a locked car: (English, Russian genitive).
CAR_NAMES = {"Car_1": ("pickup", "пикапа"), "Car_2": ("buggy", "багги"), "Car_3": ("truck", "грузовика")}


def unlock_hints():
    """Per car in garage order, what unlocks it: every part of the car before it upgraded (car 0 is
    always unlocked and has no line)."""
    cars = car_templates()
    english, russian = [""], [""]
    for before in cars[:-1]:
        en, ru = CAR_NAMES.get(before, (f"car {before[4:]}", f"машины {before[4:]}"))
        english.append(f"Upgrade every part of the {en}")
        russian.append(f"Улучши все детали {ru}")
    return english, russian


PARTS = [
    # (name, part kind, picture shown until a car is bound)
    ("Engine", "Engine", "engine_1"),
    ("Suspension", "Stabs", "suspension_1"),
    ("Transmission", "Transmission", "transmission_1"),
    ("FuelTank", "FuelTank", "fuel_tank_1"),
    ("Armor", "Armor", "armor_plate_1"),
    ("Weapon", "Weapon", "car_gun"),
    ("Wheels", "Wheel", "wheel_1"),
]


def rect(anchor, pivot, size, position):
    return {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "pivot": pivot,
            "sizeDelta": size}, position


def ui(name, anchor, pivot, size, position, *components, children=None):
    r, p = rect(anchor, pivot, size, position)
    o = {"name": name, "position": p, "components": [r, *components]}
    if children:
        o["children"] = children
    return o


def garage_button(name, anchor, pivot, size, position, icon, operation, argument=None, children=None):
    kids = [ui("Icon", [0.5, 0.5], [0.5, 0.5], [size[0] * 0.7, size[1] * 0.7], [0, 0],
               image(icon, raycast=False))]
    kids += children or []
    return ui(name, anchor, pivot, size, position, image("ui_button_round"),
              button([bind("Garage", operation, argument)]), children=kids)


def upgrade_button(index, name, kind, picture):
    path = f"Canvas/UpgradePanel/Btn{name}"
    return ui(f"Btn{name}", [0.5, 0.5], [0.5, 0.5], [220, 270], [0, 0],
              image("ui_button"),
              button([bind(path, "OnClick", str(index))]),
              {"type": "BtnUpgradeCar", "name": kind, "holderStages": {"path": path + "/Stages"},
               "txtPrice": {"path": path + "/Price"}, "colorUpgraded": "#ffc21a", "priceMultiplier": 1.3,
               "iconStage": {"template": "UpgradeStageIcon"}, "sound": "purchase_chime"},
              children=[
                  # The picture is the first child: the button puts the shown car's part on it.
                  ui("Picture", [0.5, 1], [0.5, 1], [150, 120], [0, -18], image(picture, raycast=False)),
                  ui("Stages", [0.5, 0.5], [0.5, 0.5], [200, 30], [0, -30],
                     {"type": "LayoutGroup", "direction": "row", "spacing": 4, "align": "center"}),
                  ui("Price", [0.5, 0], [0.5, 0], [200, 60], [0, 14], text("0", 42, "#ffe070", bold=True)),
              ])


# The price of each map in coins, by map index; its length is the number of maps the panel shows. Set by
# the balance tool's campaign (./dev balance): a map costs about four payouts of the map before it, since a
# player saves for it there.
MAP_PRICES = [0, 350, 700, 900, 1000, 1100]
# Map buttons per page. A button stands for map (place in its page) + (page) x (buttons per page), so
# every page holds as many; places past the last map hold a coming-soon sign.
MAPS_PER_PAGE = 2


def map_button(page, slot):
    """The button of map `slot` (from 0) on page `page` (from 0): its picture, padlock, price strip and
    the border of the chosen map."""
    path = f"Pages/Page_{page + 1}/Map_{slot + 1}"
    return ui(f"Map_{slot + 1}", [0.5, 0.5], [0.5, 0.5], [500, 290], [0, 0],
              image("ui_white", "#8c8c8cff"),
              button([bind(path, "OnClick")]),
              {"type": "BtnMap", "txtPrice": {"path": path + "/Price"}, "iconLock": {"path": path + "/Lock"},
               "outline": {"path": path}, "iconMap": {"path": path + "/Picture"},
               "selectedBorder": {"path": path + "/Border"},
               "lockColor": "#8c8c8cff", "unlockColor": "#f0a030ff"},
              children=[
                  dict(ui("Border", [0.5, 0.5], [0.5, 0.5], [536, 326], [0, 0],
                          image("ui_white", "#5ee05aff", raycast=False)), active=False),
                  ui("Picture", [0.5, 0.5], [0.5, 0.5], [480, 270], [0, 0],
                     image(f"ui_map_{slot + 1}", raycast=False)),
                  ui("Lock", [0.5, 0.5], [0.5, 0.5], [120, 120], [0, 20], image("ui_lock", raycast=False)),
                  ui("Price", [0.5, 0.5], [0.5, 0.5], [480, 70], [0, -95],
                     image("ui_white", "#000000a0", raycast=False), text("", 44, "#ffe070", bold=True)),
              ])


def coming_soon(slot):
    return ui(f"Soon_{slot + 1}", [0.5, 0.5], [0.5, 0.5], [500, 290], [0, 0],
              image("ui_white", "#5a5a5aff", raycast=False), {"type": "BtnMapComingSoon"},
              children=[ui("Label", [0.5, 0.5], [0.5, 0.5], [480, 100], [0, 0],
                           text("Coming soon", 52, bold=True))])


def page_arrow(name, x, sprite, operation, action):
    """An arrow of the pager: a tap, or the pad's shoulder button (`action`), turns the page."""
    return ui(name, [0.5, 0.5], [0.5, 0.5], [110, 110], [x, -30], image(sprite),
              button([bind("Pages", operation)]), {"type": "ActionButton", "actions": [action]})


def map_panel():
    """The map selection: one page of MAPS_PER_PAGE buttons shown at a time, the arrows and the page
    number under the pages. Its cross hides it (the garage scene binds it to the way back)."""
    pages_count = -(-len(MAP_PRICES) // MAPS_PER_PAGE)
    pages = []
    for p in range(pages_count):
        slots = range(p * MAPS_PER_PAGE, (p + 1) * MAPS_PER_PAGE)
        page = {"name": f"Page_{p + 1}", "position": [0, 0],
                "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                "pivot": [0.5, 0.5], "sizeDelta": [0, 0]},
                               {"type": "LayoutGroup", "direction": "row", "spacing": 70, "align": "center"}],
                "children": [map_button(p, s) if s < len(MAP_PRICES) else coming_soon(s) for s in slots]}
        if p > 0:
            page["active"] = False  # the pager shows the first page
        pages.append(page)
    return fit_russian(ui(
        "MapPanel", [0.5, 0.5], [0.5, 0.5], [1500, 820], [0, 0], image("ui_panel"), {"type": "Panel"},
        {"type": "Maps", "priceMaps": MAP_PRICES},
        children=[
            ui("Title", [0.5, 0.5], [0.5, 0.5], [900, 100], [0, 340], text("Maps", 72, bold=True)),
            ui("Pages", [0.5, 0.5], [0.5, 0.5], [1300, 420], [0, -30],
               {"type": "Pager", "prev": {"path": "PrevPage"}, "next": {"path": "NextPage"},
                "label": {"path": "PageNumber"}, "arrowColor": "#ffffffff", "stoppedColor": "#ffffff4c"},
               children=pages),
            page_arrow("PrevPage", -700, "ui_arrow_left", "Prev", "pagePrev"),
            page_arrow("NextPage", 700, "ui_arrow_right", "Next", "pageNext"),
            ui("PageNumber", [0.5, 0.5], [0.5, 0.5], [300, 60], [0, -320], text("1 / 1", 40, "#ffe070", bold=True)),
            ui("Close", [0.5, 0.5], [0.5, 0.5], [100, 100], [690, 350], image("ui_close"),
               button([bind("", "Hide")]), {"type": "ActionButton", "actions": ["back"]}),
        ]))


def canvas():
    panel = ui("UpgradePanel", [0.5, 0], [0.5, 0], [1720, 320], [0, 20], image("ui_panel"),
               {"type": "LayoutGroup", "direction": "row", "spacing": 20, "padding": 20, "align": "center"},
               children=[upgrade_button(i, *p) for i, p in enumerate(PARTS)])
    # The map selection: pages of map buttons, shown in place of the upgrades by OpenMaps.
    # Its close button leads back to the upgrades, as the upgrade-panel button does.
    # Scaled to sit between the bottom row's side buttons (the map and start buttons) on the reference.
    maps = {"template": "MapPanel", "active": False, "scale": [0.78, 0.78], "overrides": [
        {"path": "Close", "components": {"Button": {"onClick": [bind("Garage", "OpenGarage")]}}}]}
    children = [
        panel,
        ui("Coins", [1, 1], [1, 1], [300, 90], [-150, -40], text("0", 64, "#ffe070", "right", bold=True),
           children=[ui("CoinIcon", [1, 0.5], [0, 0.5], [72, 72], [20, 0], image("ui_coin", raycast=False))]),
        garage_button("BtnLeft", [0, 0.5], [0, 0.5], [140, 140], [40, 120], "ui_arrow_left", "SwitchCar", "-1"),
        garage_button("BtnRight", [1, 0.5], [1, 0.5], [140, 140], [-40, 120], "ui_arrow_right", "SwitchCar", "1"),
        garage_button("BtnBlood", [0, 1], [0, 1], [120, 120], [40, -40], "ui_blood_dark", "SwitchColorBlood"),
        garage_button("BtnSound", [0, 1], [0, 1], [120, 120], [180, -40], "ui_sound", "SoundEnableSwitch",
                      children=[ui("Cross", [0.5, 0.5], [0.5, 0.5], [100, 100], [0, 0],
                                   image("ui_sound_cross", raycast=False))]),
        ui("BtnSettings", [0, 1], [0, 1], [300, 120], [320, -40], image("ui_button"),
           button([bind("Canvas/SettingsPanel", "Show")]),
           children=[ui("Label", [0.5, 0.5], [0.5, 0.5], [280, 100], [0, 0], text("Settings", 44, bold=True))]),
        # The video button says what it gives on its own face, beside its icon.
        ui("BtnReward", [1, 1], [1, 1], [260, 120], [-40, -150], image("ui_button"),
           button([bind("Garage", "OnClickReward")]),
           children=[ui("Icon", [0, 0.5], [0, 0.5], [84, 84], [14, 0], image("ui_video", raycast=False)),
                     ui("Label", [1, 0.5], [1, 0.5], [150, 100], [-8, 0], text("+1500", 40, "#ffe070", bold=True))]),
        garage_button("BtnUpgrades", [0, 0], [0, 0], [120, 120], [40, 360], "ui_garage", "OpenGarage"),
        garage_button("BtnMaps", [0, 0], [0, 0], [120, 120], [180, 360], "ui_map_1", "OpenMaps"),
        ui("BtnStart", [1, 0], [1, 0], [320, 120], [-40, 360], image("ui_button"), button([bind("Garage", "GOOO")]),
           children=[ui("Label", [0.5, 0.5], [0.5, 0.5], [300, 100], [0, 0], text("Start", 56, bold=True))]),
        ui("IconUnlock", [0.5, 1], [0.5, 1], [420, 140], [0, -40], image("ui_panel", raycast=False),
           children=[ui("Lock", [0, 0.5], [0, 0.5], [100, 100], [20, 0], image("ui_lock", raycast=False)),
                     ui("Label", [1, 0.5], [1, 0.5], [280, 100], [-20, 0], text("New car!", 48, "#ffe070", bold=True))]),
        # While a locked car's preview is shown: a veil over the upgrade panel, and a lock with what unlocks it.
        dict(ui("UpgradeVeil", [0.5, 0], [0.5, 0], [1720, 320], [0, 20], image("ui_white", "#14161cb0", raycast=False)),
             active=False),
        dict(ui("LockedInfo", [0.5, 1], [0.5, 1], [1000, 110], [0, -200], image("ui_panel", raycast=False),
           children=[ui("Lock", [0, 0.5], [0, 0.5], [80, 96], [24, 0], image("ui_lock", raycast=False)),
                     ui("Label", [1, 0.5], [1, 0.5], [860, 100], [-20, 0], text("", 44, "#ffe070", bold=True))]),
             active=False),
        # A short notice (the video button's answer where no video can be shown), over the car.
        dict(ui("Notice", [0.5, 0.5], [0.5, 0.5], [1100, 110], [0, 160], image("ui_panel", raycast=False),
                children=[ui("Label", [0.5, 0.5], [0.5, 0.5], [1060, 100], [0, 0], text("", 44, "#ffe070", bold=True))]),
             active=False),
        # Last, so the open map panel draws over the garage's buttons and takes the presses over its area.
        maps,
        # The settings screen covers everything while it is shown.
        {"template": "SettingsPanel"},
    ]
    return {"name": "Canvas", "layer": "UI",
            "components": [{"type": "Canvas", "scaleMode": "min", "sortingOrder": 0},
                           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
            "children": children}


def world():
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.2, -10],
              "components": [{"type": "Camera", "orthographicSize": 4.6, "background": "#3a4150"},
                             {"type": "SoundListener"}, {"type": "AudioListenerHelper"}]}
    flash = {"name": "Car Switch Effect", "loop": False, "length": 0.6, "next": "Idle",
             "tracks": [{"path": "Top", "property": "color",
                         "keys": [{"time": 0, "value": [0.55, 0.58, 0.62, 1]},
                                  {"time": 0.15, "value": [1, 0.85, 0.3, 1]},
                                  {"time": 0.6, "value": [0.55, 0.58, 0.62, 1]}]}]}
    idle = {"name": "Idle", "loop": True,
            "tracks": [{"path": "Top", "property": "color", "keys": [{"time": 0, "value": [0.55, 0.58, 0.62, 1]}]}]}
    platform = {"name": "Car Platform", "position": [0, 0],
                "components": [{"type": "BoxCollider", "size": [7.5, 0.6], "offset": [0, -0.3], "friction": 0.9},
                               {"type": "Animator", "defaultState": "Idle", "states": [idle, flash]}],
                "children": [{"name": "Top", "position": [0, -0.3], "scale": [120, 9.6],
                              "components": [{"type": "SpriteRenderer", "sprite": "ui_white", "sortingOrder": 2,
                                             "color": "#8c949e"}]}]}
    destroyers = [{"name": f"CarDestroyer{side}", "position": [x, -4],
                   "components": [{"type": "BoxCollider", "isTrigger": True, "size": [10, 5]},
                                  {"type": "CarDestroyer"}]}
                  for side, x in (("Left", -17), ("Right", 17))]
    garage = {"name": "Garage", "components": [{
        "type": "Garage",
        "cars": template_refs(car_templates()),
        "textox": {"template": INSCRIPTION},
        "iconsBlood": ["ui_blood_dark", "ui_blood_red"],
        "pointSpawnCar": {"path": "Point Spawn Car"},
        "txtCoins": {"path": "Canvas/Coins"},
        "p_Upgrade": {"path": "Canvas/UpgradePanel"},
        "p_Maps": {"path": "Canvas/MapPanel"},
        "iconUnlock": {"path": "Canvas/IconUnlock"},
        "lockedInfo": {"path": "Canvas/LockedInfo"},
        "txtLocked": {"path": "Canvas/LockedInfo/Label"},
        "notice": {"path": "Canvas/Notice"},
        "upgradesVeil": {"path": "Canvas/UpgradeVeil"},
        "unlockHints": unlock_hints()[0],
        "unlockHintsRussian": unlock_hints()[1],
        "btnsSwithcCar": [{"path": "Canvas/BtnLeft"}, {"path": "Canvas/BtnRight"}],
        "iconBtnMaps": {"path": "Canvas/BtnMaps/Icon"},
        "iconBlood": {"path": "Canvas/BtnBlood/Icon"},
        "soundCrossOut": {"path": "Canvas/BtnSound/Cross"},
    }]}
    return [camera, platform, *destroyers, {"name": "Point Spawn Car", "position": [0, 1.98]}, garage,
            {"template": "SoundsManager"}, {"template": "SoundLauncher", "position": [0, 1.5]}]


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    scene = {"objects": world() + [canvas()]}
    with open(os.path.join(root, "content", "scenes", "Garage.json"), "w") as f:
        language = {"name": "Language", "components": [{"type": "Language"}]}
        json.dump({"objects": [language] + [fit_russian(o) for o in scene["objects"]]}, f, indent=1)
        f.write("\n")
    icon = {"name": "UpgradeStageIcon",
            "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                            "pivot": [0.5, 0.5], "sizeDelta": [22, 22]},
                           {"type": "Image", "sprite": "ui_stage_icon", "raycastTarget": False, "color": "#5a5a5a"}]}
    with open(os.path.join(root, "content", "templates", "UpgradeStageIcon.json"), "w") as f:
        json.dump(icon, f, indent=1)
        f.write("\n")
    with open(os.path.join(root, "content", "templates", "MapPanel.json"), "w") as f:
        json.dump(map_panel(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
