"""Building blocks of the level scenes: the ground line and its art, the backdrop, the HUD and result
canvas (one template, LevelCanvas, that every level places), the camera director and the scene's roots.
The make_map_N.py scripts lay out one level each.
"""
import json
import sys
import math
import os
import random

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenegen"))
from garage_cars import INSCRIPTION, car_templates, template_refs  # noqa: E402
from russian import fit_russian  # noqa: E402
from scene_ui import bind, button, image, text  # noqa: E402

MAX_SEGMENT = 2.0
CANVAS_TEMPLATE = "LevelCanvas"


# The map looks (the art generator draws each: tools/artgen/src/looks.cpp). A level picks one with
# level_objects(..., look=N); Map_N uses look N:
#   1 green scrapyard    grass, blue sky, green hills, scrap piles, rusty fences; trees, tyre stacks, signs
#   2 dry autumn         dry grass, hazy sun, brown hills, scrap piles; orange trees, dead trees, wrecks
#   3 rocky mountains    rock crust, snowy peaks, rock towers, steel fences; pines, rocks, signs
#   4 desert sunset      sand, sunset sky, dunes, red mesas, plank fences; cacti, wrecks, rocks
#   5 toxic night        toxic moss, moon and stars, dark hills, lit factories; dead trees, pylons, wrecks
#   6 snowy industry     snow, grey sky, snowy peaks, factories, snowy fences; snowy pines, pylons, wrecks
# Sprite ids: look 1 keeps ground, ground_edge, sky, parallax_0..2; look N has ground_N, ground_edge_N,
# sky_N, parallax_N_0..2; props are prop_N_<kind> for every look. `fills` are the bottom colours of the
# far and middle strips (their Fill below the picture), `background` the camera's clear colour.
# PROP_SIZES: kind -> (width, height in metres at scale 1, the scale it stands at); a look's "props":
# kind -> weight (how often it comes up among the look's props).
PROP_SIZES = {"tree": (3.0, 4.0, 1.0), "dead_tree": (2.75, 3.75, 1.0), "pine": (2.0, 4.0, 1.25),
              "cactus": (1.75, 2.75, 1.0), "rock": (2.75, 1.5, 1.0), "wreck": (4.0, 1.75, 1.0),
              "pylon": (2.0, 4.0, 1.7), "sign": (2.0, 2.5, 0.9), "tyres": (1.75, 1.625, 1.0)}
LOOKS = {
    1: {"name": "green scrapyard", "fills": ("#6b834d", "#7e624e"), "background": "#8cc4e8",
        "props": {"tree": 3, "tyres": 2, "sign": 1}},
    2: {"name": "dry autumn", "fills": ("#906335", "#7c5338"), "background": "#a8c4d8",
        "props": {"tree": 3, "dead_tree": 2, "wreck": 1}},
    3: {"name": "rocky mountains", "fills": ("#5d6879", "#6e655e"), "background": "#8cbbe0",
        "props": {"pine": 4, "rock": 2, "sign": 1}},
    4: {"name": "desert sunset", "fills": ("#8f4c31", "#7c432d"), "background": "#e8743a",
        "props": {"cactus": 3, "wreck": 1, "rock": 2}},
    5: {"name": "toxic night", "fills": ("#202925", "#1b1f2b"), "background": "#2a2a52",
        "props": {"dead_tree": 3, "pylon": 1, "wreck": 1}},
    6: {"name": "snowy industry", "fills": ("#8b99a8", "#5f6873"), "background": "#b8c8d8",
        "props": {"pine": 3, "pylon": 1, "wreck": 1}},
}
PROP_SPACING = 24.0  # metres between props, give or take a third
PROP_SINK = 0.25     # a prop's foot below the ground line, under the grass edge


def look_sprite(look, base, k=None):
    """The sprite id of look `look`'s `base` ("ground", "ground_edge", "sky", "parallax" with strip k)."""
    if look not in LOOKS:
        raise ValueError(f"no look {look}: the looks are {sorted(LOOKS)}")
    sid = base if look == 1 else f"{base}_{look}"
    return sid if k is None else f"{sid}_{k}"


def ground_y(pts, x):
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x0 <= x <= x1 and x1 > x0:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return None


def props(pts, look, start_x, finish_x):
    """The look's props along the ground between the start and the finish: decoration behind the
    ground (sorting layer 0, in front of the strips), no colliders. Each stands where the ground
    under it is nearly level, its foot sunk under the grass edge; the same look and line give the
    same props."""
    rng = random.Random(look * 7919)
    kinds = sorted(LOOKS[look]["props"].items())
    out = []
    x = start_x + 10.0
    while x < finish_x:
        kind = rng.choices([k for k, _ in kinds], [w for _, w in kinds])[0]
        w, _, scale = PROP_SIZES[kind]
        scale *= rng.uniform(0.85, 1.1)
        half = w * scale / 2
        ys = [ground_y(pts, x + d) for d in (-half, 0.0, half)]
        if None not in ys and max(ys) - min(ys) < 0.5:
            o = sprite(f"Prop_{len(out)}", (x, min(ys) - PROP_SINK), f"prop_{look}_{kind}", order=-5, layer=0)
            o["scale"] = [round(scale, 3)] * 2  # always given, so every prop has the same fields
            out.append(o)
        x += PROP_SPACING * rng.uniform(0.67, 1.33)
    return out


def dress_strips(objects, look):
    """world.place adds the scrolling strips in look 1's sprites: dress them in `look`'s, each tile's
    Fill (the plain sprite below its picture) in the strip's bottom colour."""
    ids = {look_sprite(1, "parallax", k): k for k in range(3)}

    def walk(o):
        for c in o.get("components", []):
            if c.get("type") == "SpriteRenderer" and c.get("sprite") in ids:
                k = ids[c["sprite"]]
                c["sprite"] = look_sprite(look, "parallax", k)
                for ch in o.get("children", []):
                    for f in ch.get("components", []):
                        if ch.get("name") == "Fill" and f.get("type") == "SpriteRenderer" and k < 2:
                            f["color"] = LOOKS[look]["fills"][k]
        for ch in o.get("children", []):
            walk(ch)
    for o in objects:
        walk(o)


def ground_points(profile):
    """The ground line through a profile of (x, y, shape) points: smooth stretches (\"s\") eased in
    segments of at most MAX_SEGMENT, straight ones (\"l\") in pieces of at most 4 units."""
    pts = [profile[0][:2]]
    for (x0, y0, _), (x1, y1, shape) in zip(profile, profile[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        n = max(1, math.ceil(length / MAX_SEGMENT)) if shape == "s" or length > MAX_SEGMENT else 1
        if shape == "l":
            n = max(1, math.ceil(length / 4.0))
        for i in range(1, n + 1):
            t = i / n
            if shape == "s":
                t = (1 - math.cos(math.pi * t)) / 2
            pts.append((round(x0 + (x1 - x0) * (i / n), 3), round(y0 + (y1 - y0) * t, 3)))
    return pts


def sprite(name, pos, sprite_id, rotation=0.0, scale=(1, 1), order=0, layer=0, color=None):
    c = {"type": "SpriteRenderer", "sprite": sprite_id, "sortingLayer": layer, "sortingOrder": order}
    if color:
        c["color"] = color
    o = {"name": name, "position": [round(pos[0], 3), round(pos[1], 3)], "components": [c]}
    if rotation:
        o["rotation"] = round(rotation, 3)
    if scale != (1, 1):
        o["scale"] = [round(scale[0], 4), round(scale[1], 4)]
    return o


def ground_art(pts, walls, look=1):
    """Dirt under the ground line and the grass edge along it (ground 4 x 4 units, edge 4 x 0.625), in
    the look's sprites.

    A band of dirt follows every segment; below the bands, unstretched tiles fill a grid of 4-unit
    columns down to the level's floor, so the texture keeps its proportions on every slope."""
    dirt, edge = look_sprite(look, "ground"), look_sprite(look, "ground_edge")
    art = []
    band = 4.0
    floor = -26.0
    for i, (a, b) in enumerate(zip(pts, pts[1:])):
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        if abs(dx) < 1e-6:  # the walls: a plain column of dirt
            continue
        ang = math.degrees(math.atan2(dy, dx))
        mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        nx, ny = -dy / length, dx / length  # up normal
        w = (length + 0.3) / 4.0
        art.append(sprite(f"Dirt_{i}", (mx - nx * band / 2, my - ny * band / 2), dirt, ang, (w, 1),
                          order=0, layer=1))
        art.append(sprite(f"Edge_{i}", (mx, my), edge, ang, (w, 1), order=1, layer=1))
    x0 = pts[0][0]
    while x0 < pts[-1][0]:
        x1 = x0 + 4.0
        lowest = min(y for x, y in pts if x0 - 1e-6 <= x <= x1 + 1e-6) if any(
            x0 <= x <= x1 for x, _ in pts) else pts[-1][1]
        top = lowest - 0.5  # just under the lowest ground of the column; the bands cover above
        y = top
        while y > floor:
            art.append(sprite(f"Soil_{int(x0)}_{int(-y)}", (x0 + 2.0, y - 2.0), dirt, 0, (1.02, 1.02),
                              order=-1, layer=1))
            y -= 4.0
        x0 = x1
    # Deeper down, for the wide shots: larger tiles to well below anything a camera frames.
    for x in range(int(pts[0][0]) - 16, int(pts[-1][0]) + 16, 16):
        for y in (floor - 8.0, floor - 24.0, floor - 40.0):
            art.append(sprite(f"Deep_{x}_{int(-y)}", (x + 8.0, y), dirt, 0, (4.02, 4.02), order=-2, layer=1))
    for i, x in enumerate(walls):
        side = -1 if x < 0 else 1
        art.append(sprite(f"Wall_{i}", (x + side * 8, -7.5 + 15), dirt, 0, (4, 11), order=0, layer=1))
    return art


def backdrop(x_end=760, look=1):
    """Parallax strips along the level in the look's sprites: the far skyline, the middle strip nearer,
    fences nearest (behind the ground)."""
    strips = []
    for k, (width, y, scale, order) in enumerate([(16, -1.0, 2.0, -30), (16, -1.0, 1.6, -20), (16, -0.5, 1.2, -10)]):
        sid = look_sprite(look, "parallax", k)
        step = width * scale
        x = -60.0
        i = 0
        while x < x_end:
            strips.append(sprite(f"Strip{k}_{i}", (x, y), sid, 0, (scale, scale), order=order, layer=0))
            x += step - 0.05
            i += 1
    return strips


def rect(anchor_min, anchor_max, pivot, pos, size):
    return {"type": "RectTransform", "anchorMin": anchor_min, "anchorMax": anchor_max, "pivot": pivot,
            "sizeDelta": size}, pos


def ui(name, anchor, pivot, pos, size, comps=(), children=(), active=True, stretch=False):
    if stretch:
        rt = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
              "sizeDelta": [0, 0]}
    else:
        rt = {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "pivot": pivot, "sizeDelta": size}
    o = {"name": name, "position": pos, "components": [rt] + list(comps)}
    if children:
        o["children"] = list(children)
    if not active:
        o["active"] = False
    return o


def labelled_button(name, anchor, pos, label, on_click, icon=None, extra=()):
    # With an icon at the left, the label takes the room right of it, so no letter lies under the icon.
    place = ([55, 0], [240, 100]) if icon else ([0, 0], [300, 100])
    children = [ui("Label", [0.5, 0.5], [0.5, 0.5], *place, [text(label, 46, bold=True)])]
    if icon:
        children.append(ui("Icon", [0, 0.5], [0.5, 0.5], [70, 0], [80, 80], [image(icon, raycast=False)]))
    return ui(name, anchor, [0.5, 0.5], pos, [360, 128], [image("ui_button"), button(on_click), *extra], children)


def canvas():
    c = "Canvas"
    # Keys and gamepads press the pedals and buttons through their ActionButtons, as a finger does.
    keys = lambda *actions: {"type": "ActionButton", "actions": list(actions)}
    pedals = {"type": "PedalLayout", "pedals": [{"path": "Canvas/HUD/" + n} for n in
                                                 ("Gas", "Brake", "TiltLeft", "TiltRight")]}
    hud = ui("HUD", None, None, [0, 0], None, [{"type": "InputController"}, pedals], stretch=True, children=[
        ui("Gas", [1, 0], [1, 0], [-70, 50], [200, 280], [image("ui_gas"), button(
            on_down=[bind("Canvas/HUD", "GasDown")], on_up=[bind("Canvas/HUD", "GasUp")]), keys("gas")]),
        ui("Brake", [0, 0], [0, 0], [70, 50], [220, 200], [image("ui_brake"), button(
            on_down=[bind("Canvas/HUD", "BrakeDown")], on_up=[bind("Canvas/HUD", "BrakeUp")]), keys("brake")]),
        # Tilting: left turns the car counter-clockwise (nose up), right clockwise (nose down).
        ui("TiltLeft", [1, 0], [1, 0], [-470, 60], [140, 140], [image("ui_tilt_left"), button(
            on_down=[bind(c, "RotateCar", "1")], on_up=[bind(c, "StopRotate")]), keys("tiltBack")]),
        ui("TiltRight", [1, 0], [1, 0], [-300, 60], [140, 140], [image("ui_tilt_right"), button(
            on_down=[bind(c, "RotateCar", "-1")], on_up=[bind(c, "StopRotate")]), keys("tiltForward")]),
        # The needle points up at 0 degrees and turns counter-clockwise: F (a full tank) is at 235, E at
        # 485 (125 one turn on), so the needle swings over the top of the dial; its hub is the dial's
        # centre, 104 px above the gauge's bottom edge.
        ui("Fuel", [0, 1], [0, 1], [40, -40], [300, 250], [
            image("ui_fuel_gauge", raycast=False),
            {"type": "FuelDatchick", "fuelCurve": {"keys": [[0, 485], [100, 235]]},
             "arrow": {"path": "Canvas/HUD/Fuel/Needle"}, "anmtr": {"path": "Canvas/HUD/Fuel"}},
            {"type": "Animator", "defaultState": "Full",
             "states": [
                 {"name": "Full", "loop": True, "tracks": [
                     {"path": "", "property": "color", "keys": [{"time": 0, "value": [1, 1, 1, 1]}]}]},
                 {"name": "Empty", "loop": True, "length": 0.6, "tracks": [
                     {"path": "", "property": "color", "keys": [
                         {"time": 0, "value": [1, 1, 1, 1]}, {"time": 0.3, "value": [1, 0.25, 0.2, 1]},
                         {"time": 0.6, "value": [1, 1, 1, 1]}]}]}],
             "transitions": [{"from": "Full", "trigger": "Empty", "to": "Empty", "duration": 0}]}],
           children=[ui("Needle", [0.5, 0], [0.5, 0.108], [0, 104], [24, 130], [image("ui_fuel_needle", raycast=False)])]),
        # The driver's health: a dark frame under the fuel gauge and the red bar stretched over it, which
        # the Healthbar shortens from its right end as the driver is hurt.
        ui("HealthBar", [0, 1], [0, 1], [60, -300], [260, 30], [
            image("ui_white", "#000000a0", raycast=False),
            {"type": "Healthbar", "bar": {"path": "Canvas/HUD/HealthBar/Bar"}}],
           children=[ui("Bar", None, None, [0, 0], None, [image("ui_white", "#d8342aff", raycast=False)],
                        stretch=True)]),
        ui("Progress", [0.5, 1], [0.5, 1], [0, -50], [800, 36], [
            image("ui_white", "#00000080", raycast=False),
            {"type": "Slider", "interactable": False, "fill": {"path": "Canvas/HUD/Progress/Fill"},
             "minValue": 0, "maxValue": 1, "value": 0},
            # Each level points this at its own finish line (see level_canvas).
            {"type": "PathShower", "finish": None}],
           children=[ui("Fill", None, None, [0, 0], None, [image("ui_white", "#f0a030ff", raycast=False)],
                        stretch=True)]),
        # An outline keeps the counter readable over white clouds and dark skies alike.
        ui("Coins", [1, 1], [1, 1], [-150, -40], [260, 90], [dict(text("0", 64, "#ffe070", "right", True),
                                                                  outline="#000000d0")],
           children=[ui("CoinIcon", [1, 0.5], [0, 0.5], [20, 0], [72, 72], [image("ui_coin", raycast=False)])]),
        ui("PauseButton", [1, 1], [1, 1], [-40, -160], [110, 110], [image("ui_button_round"), button(
            on_click=[bind(c, "Pause")]), keys("pause")], children=[
            ui("Icon", [0.5, 0.5], [0.5, 0.5], [0, 0], [80, 80], [image("ui_pause", raycast=False)])]),
    ])
    skip = ui("Skip", None, None, [0, 0], None, [], stretch=True, children=[
        labelled_button("SkipButton", [1, 0], [-240, 110], "Skip", [bind(c, "Skip")], "ui_play"),
    ])
    dim = image("ui_white", "#000000a0")
    pause = ui("Pause", None, None, [0, 0], None, [dim], stretch=True, active=False, children=[
        ui("Panel", [0.5, 0.5], [0.5, 0.5], [0, 0], [700, 800], [image("ui_panel")], children=[
            ui("Title", [0.5, 1], [0.5, 1], [0, -50], [600, 100], [text("Pause", 72, bold=True)]),
            labelled_button("Resume", [0.5, 0.5], [0, 165], "Resume", [bind(c, "Resume")], "ui_play",
                            [keys("pause", "back")]),
            labelled_button("Restart", [0.5, 0.5], [0, 25], "Restart", [bind(c, "Restart")], "ui_restart"),
            labelled_button("Garage", [0.5, 0.5], [0, -115], "Garage", [bind(c, "LoadGarage")], "ui_garage"),
            labelled_button("Settings", [0.5, 0.5], [0, -255], "Settings", [bind(c + "/SettingsPanel", "Show")]),
        ]),
    ])
    line = lambda name, y, t, align, x, w: ui(name, [0.5, 0.5], [0.5, 0.5], [x, y], [w, 80], [text(t, 46, align=align)])
    result = ui("Result", None, None, [0, 0], None, [dim], stretch=True, active=False, children=[
        ui("Panel", [0.5, 0.5], [0.5, 0.5], [0, 0], [1000, 820], [image("ui_panel")], children=[
            ui("Message", [0.5, 1], [0.5, 1], [0, -50], [900, 110], [text("Out of fuel", 80, "#ffe070", bold=True)]),
            line("Downed", 170, "Downed enemies 0", "left", -110, 640),
            line("CoinsByDowned", 170, "- 0", "right", 330, 200),
            line("Damages", 80, "Damages has done ", "left", -110, 640),
            line("CoinsByDamage", 80, "- 0", "right", 330, 200),
            ui("Earned", [0.5, 0.5], [0.5, 0.5], [0, -40], [900, 100], [text("Earned - 0", 64, "#ffe070", bold=True)]),
            # Only after a drive that ended out of fuel, while the tank can still be bought bigger.
            ui("FuelHint", [0.5, 0.5], [0.5, 0.5], [0, -135], [900, 70], [text("", 38, "#ffffff")], active=False),
            labelled_button("Restart", [0.5, 0], [-210, 110], "Restart", [bind(c, "Restart")], "ui_restart"),
            labelled_button("Garage", [0.5, 0], [210, 110], "Garage", [bind(c, "LoadGarage")], "ui_garage"),
        ]),
    ])
    p = lambda s: {"path": "Canvas/" + s}
    level_ui = {"type": "UI", "p_LevelComplete": p("Result"), "p_ToSkip": p("Skip"), "hud": p("HUD"),
                "p_Pause": p("Pause"), "txtMessage": p("Result/Panel/Message"), "txtCoins": p("HUD/Coins"),
                "txtDownedEnemies": p("Result/Panel/Downed"), "txtCoinsByDowned": p("Result/Panel/CoinsByDowned"),
                "txtDamagesDone": p("Result/Panel/Damages"), "txtCoinsByDamage": p("Result/Panel/CoinsByDamage"),
                "txtEarned": p("Result/Panel/Earned"), "txtFuelHint": p("Result/Panel/FuelHint")}
    return {"name": "Canvas", "layer": "UI", "components": [
        {"type": "Canvas", "scaleMode": "min", "sortingOrder": 0},
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, level_ui],
        "children": [hud, skip, pause, result, {"template": "SettingsPanel"}]}


def canvas_template():
    """The canvas as a template: its root is named after the template, and its references run from the
    root ("HUD/Gas", "" for the root itself) instead of from the scene ("Canvas/HUD/Gas")."""
    def relative(node):
        if isinstance(node, dict):
            if set(node) == {"path"} and isinstance(node["path"], str):
                p = node["path"]
                if p == "Canvas" or p.startswith("Canvas/"):
                    return {"path": p[len("Canvas/"):] if p != "Canvas" else ""}
            return {k: relative(v) for k, v in node.items()}
        if isinstance(node, list):
            return [relative(v) for v in node]
        return node
    t = relative(fit_russian(canvas()))
    t["name"] = CANVAS_TEMPLATE
    return t


def level_canvas():
    """The level's placement of the shared canvas, its progress bar running to the level's finish."""
    return {"template": CANVAS_TEMPLATE, "name": "Canvas", "overrides": [
        {"path": "HUD/Progress", "components": {"PathShower": {"finish": {"path": "Finish"}}}}]}


# The jump's shot. The trigger's point of interest hangs over the landing, `look_ahead` beyond the lip,
# while its area sits at the lip (the collider is offset back to it). The trigger camera frames the car
# and the point by the box around their circles: while the car's wide circle holds the point's, the
# view is centred on the car, and beyond that it leans towards the point by half the excess; the lens
# keeps the view between the sizes given. Put the point near the middle of the way from the lip to a
# second after the landing, and open the lens enough that the car stays in the middle third at both
# ends. The point starts sliding after the car only once the car has landed and driven on (DELAY).
LOOK_AHEAD = 30.0
TRIGGER_DELAY = 3.6
TRIGGER_LENS = (9.0, 13.0)


def cinematic_trigger(profile, jump_lip_x, look_ahead=LOOK_AHEAD):
    """The jump's cinematic trigger: an area just before the lip, from a little below the lip's height
    upwards, whose point of interest lies over the landing. Once it has framed the car it slides after it
    (at its own height) until it is level with the car; its area trails the point by look_ahead, so it
    never meets the car again, and the car standing at the finish sets off no second slow motion."""
    lip_y = max(y for x, y, _ in profile if abs(x - jump_lip_x) < 1e-6)
    bottom, height = lip_y - 1.0, 14.0
    return {"name": "JumpCinematic", "position": [jump_lip_x - 1 + look_ahead, bottom + height / 2],
            "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [2, height], "offset": [-look_ahead, 0]},
                {"type": "CinematicTrigger", "delay": TRIGGER_DELAY}]}


def director(jump_lip_x, finish_x, opening=(55, 6), trigger_lens=TRIGGER_LENS):
    def vcam(name, priority, pos, size, follow=None, offset=(0, 0), damping=0.0, lens=None):
        c = {"type": "VirtualCamera", "priority": priority, "orthographicSize": size, "followDamping": damping,
             "offset": list(offset)}
        if lens:
            c["minOrthographicSize"], c["maxOrthographicSize"] = lens
        if follow:
            c["follow"] = {"path": follow}
        return {"name": name, "position": list(pos), "components": [c]}
    d = "Director"
    return {"name": d, "components": [{
        "type": "BehaviorCamera",
        "vcamMain": {"path": d + "/CamMain"}, "vcamMainFly": {"path": d + "/CamFly"},
        "vcamEnemyCar": {"path": d + "/CamOpening"}, "vcamGroup": {"path": d + "/CamGroup"},
        "vcamTriggerGroup": {"path": d + "/CamTrigger"}, "vcamFinish": {"path": d + "/CamFinish"},
        "targetGroup": {"path": d + "/TargetGroup"}, "targetTriggerGroup": {"path": d + "/TargetTriggerGroup"},
        # Faster means a wider view.
        "curveCameraDistance": {"keys": [[0, 7.5], [15, 9], [30, 11], [45, 12.5]]}}],
        "children": [
            # The main camera's priority lies between 9 and 11, above the opening camera's 7.
            vcam("CamMain", 10, (0, 3), 7.5, offset=(5, 2), damping=0.25),
            vcam("CamFly", 8, (0, 3), 11, offset=(7, 0), damping=0.35),
            # The opening shot looks down the first stretch of the level (there is no enemy vehicle here).
            vcam("CamOpening", 7, opening, 13),
            vcam("CamGroup", 8, (0, 3), 10, follow=d + "/TargetGroup", damping=0.3),
            vcam("CamTrigger", 5, (jump_lip_x, 4), 12, follow=d + "/TargetTriggerGroup", damping=0.1,
                 lens=trigger_lens),
            vcam("CamFinish", 6, (finish_x, 3), 9, offset=(0, 2.5), damping=0.6),
            {"name": "TargetGroup", "components": [{"type": "TargetGroup"}]},
            {"name": "TargetTriggerGroup", "components": [{"type": "TargetGroup", "centreMode": "boundingBox"}]},
        ]}


def finish(finish_x):
    """The finish line: a trigger with the level manager, a pole and a flag."""
    return {"name": "Finish", "position": [finish_x, 6], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [2, 14]},
        {"type": "LevelManager"}],
        "children": [
            sprite("PoleA", (0, -3), "ui_white", 0, (0.4 / 0.08, 6 / 0.08), order=5, layer=1, color="#e8e8e8"),
            sprite("Flag", (1.6, 0), "ui_white", 0, (3.2 / 0.08, 1.8 / 0.08), order=6, layer=1, color="#d83a2a"),
        ]}


def level_objects(profile, start, jump_lip_x, finish_x, backdrop_end, opening=(55, 6), extra=(),
                  look_ahead=LOOK_AHEAD, trigger_lens=TRIGGER_LENS, look=1):
    """Every root of a level: camera, backdrop, ground, the jump's cinematic trigger, the finish, the
    managers, the director, the car spawn and the canvas. `extra` roots go after the finish. `look`
    (1..6, see LOOKS) picks the sky, strips, ground and props."""
    sky = look_sprite(look, "sky")
    pts = ground_points(profile)
    chain = list(reversed(pts))  # one-sided ground: vertices run right to left
    objects = [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -10], "components": [
            {"type": "Camera", "orthographicSize": 7.5, "background": LOOKS[look]["background"]},
            {"type": "CameraController", "defaultBlend": 1.9},
            {"type": "SoundListener"}, {"type": "AudioListenerHelper"}],
         # The sky covers whatever the lens shows, however wide it opens.
         "children": [dict(sprite("Sky", (0, 0), sky, 0, (14, 8), order=-100, layer=-10),
                           components=[{"type": "SpriteRenderer", "sprite": sky, "sortingLayer": -10,
                                        "sortingOrder": -100}, {"type": "FillView", "margin": 1.05}])],
         # Read and dropped by write_scene, which dresses the scrolling strips in this look.
         "_look": look},
        {"name": "Backdrop", "children": backdrop(backdrop_end, look)},
        {"name": "Ground", "tag": "GROUND", "components": [
            {"type": "ChainCollider", "points": [[x, y] for x, y in chain], "friction": 1.0}],
         "children": ground_art(pts, (profile[0][0], profile[-1][0]), look)},
        *props(pts, look, start[0], finish_x),
        cinematic_trigger(profile, jump_lip_x, look_ahead),
        finish(finish_x),
        *extra,
        {"name": "SlowMo", "components": [{"type": "SlowMoManager"}]},
        {"template": "SoundsManager"},
        {"template": "SoundLauncher", "position": [start[0] + 4, start[1] + 2]},
        director(jump_lip_x, finish_x, opening, trigger_lens),
        {"name": "CarSpawn", "position": list(start), "components": [
            {"type": "SpawnCar", "cars": template_refs(car_templates()), "texto": {"template": INSCRIPTION}}]},
        level_canvas(),
    ]
    return pts, objects


def write_canvas_template():
    """Writes content/templates/LevelCanvas.json (or $MAPGEN_OUT/LevelCanvas.json beside the drafts): the
    HUD, skip, pause and result panels of every level."""
    out = os.environ.get("MAPGEN_OUT")
    path = (os.path.join(out, CANVAS_TEMPLATE + ".json") if out else
            os.path.join(os.path.dirname(__file__), "..", "..", "content", "templates", CANVAS_TEMPLATE + ".json"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(canvas_template(), f, indent=1)
        f.write("\n")


def write_scene(name, pts, objects):
    """Writes the level's first draft, content/scenes/<name>.json (or $MAPGEN_OUT/<name>.json: the Tiled
    converter, tools/tiled/convert.py, reads it from there), and the canvas template the level places."""
    write_canvas_template()
    for o in objects:
        if "_look" in o:
            dress_strips(objects, o.pop("_look"))
    out = os.environ.get("MAPGEN_OUT")
    root = (os.path.join(out, name + ".json") if out else
            os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", name + ".json"))
    os.makedirs(os.path.dirname(root), exist_ok=True)
    with open(root, "w") as f:
        language = {"name": "Language", "components": [{"type": "Language"}]}
        # Compact: the script is what people edit; the scene file is what the game reads.
        json.dump({"objects": [language] + [fit_russian(o) for o in objects]}, f, separators=(",", ":"))
        f.write("\n")
    print(f"{name}: {len(pts)} ground points from x={pts[0][0]} to x={pts[-1][0]}, {len(objects)} roots")
