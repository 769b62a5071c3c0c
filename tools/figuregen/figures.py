#!/usr/bin/env python3
"""Writes the game's figure templates into content/templates, seats the driver in every car and places
the car's armor plates around the seat.

A figure is a root object over its limbs. Each limb is a rigid body with a box collider and a sprite,
hung from the limb above it by a revolute joint with limits; the hip hangs from nothing. An enemy
figure's limbs stay out of the simulation while it stands: its pose rig, the object "IKs", carries the
Animator of the standing animation and, under it, a tree of pivots (one per joint) with a PoseBone per
limb that places the limb after each frame. Everything that moves a standing figure is under IKs, so
switching IKs off at the downing stops every animated placement at once. The root carries the Enemy
(or a subclass) with its trigger area as the root's first collider.

The driver is a figure without a rig: its limbs are live bodies, the hip welded to the car's body, the
others hanging on their joints, each with a PlayerStickPart. It sits on a layer and under a tag of its
own, as a child of the car's root, so that no limb counts as a part of the car.

Other figure kinds (troopers, flying zombies) are written by calling figure() with their own art and
root component; see figure() for the arguments. Deterministic: the same input gives the same files.

Run from the repository root: python3 tools/figuregen/figures.py
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "content", "templates")
PPU = 128.0  # the art generator draws world sprites at 128 pixels a unit

# Sprite sizes in pixels, as tools/artgen/src/sprites_figures.cpp defines them.
PART_PX = {"head": (44, 48), "torso": (52, 80), "hip": (48, 30), "upper_arm": (22, 46),
           "lower_arm": (22, 52), "upper_leg": (26, 56), "lower_leg": (32, 64)}

ENEMY_LIMB_LAYER = 8   # a designer layer; the enemy spreads its limbs over 8..11 unless its root is on 14
# The root's trigger area stands on one of the car gun's target layers: a standing enemy's limbs are out of
# the simulation until it is downed, so the gun sees it only by its trigger area.
ENEMY_ROOT_LAYER = 15
DRIVER_LAYER = 17      # the driver's limbs: they meet the ground, enemy limbs and layer 16, never the car
DRIVER_TAG = "DRIVER"
MEAT_TAG = "MEAT"

BLOODS = ["SplashHit_1", "SplashHit_2", "SplashHit_3", "SplashHit_4", "SplashHit_5"]
SCREAMS = ["scream_1", "scream_2", "scream_3", "scream_4", "scream_5"]


def r3(v):
    return round(v, 4)


def size_of(part):
    w, h = PART_PX[part]
    return w / PPU, h / PPU


class Limb:
    """One limb at rest: its centre, its rotation (degrees, counter-clockwise, 0 = drawn upright), the
    joint to its parent (a world point at rest) with its limits (degrees, relative to the rest pose)."""

    def __init__(self, name, part, centre, rotation=0.0, parent=None, joint=None, limits=(-30, 30),
                 mass=0.5, order=0, back=False):
        self.name, self.part, self.centre, self.rotation = name, part, centre, rotation
        self.parent, self.joint, self.limits, self.mass = parent, joint, limits, mass
        self.order, self.back = order, back


def standing_skeleton(arms_forward=70.0):
    """A figure standing on its feet at the origin, facing +x, about 1.95 m tall. arms_forward turns the
    arms from hanging down towards the front (90: straight ahead)."""
    up_arm, low_arm = size_of("upper_arm")[1], size_of("lower_arm")[1]
    limbs = [
        Limb("Hip", "hip", (0, 0.95), mass=3.0, order=2),
        Limb("Torso", "torso", (0, 1.33), parent="Hip", joint=(0, 1.04), limits=(-25, 35), mass=4.0, order=3),
        Limb("Head", "head", (0.02, 1.78), parent="Torso", joint=(0, 1.62), limits=(-35, 35), mass=2.5,
             order=4),
    ]
    for side, back in (("B", True), ("F", False)):
        dx = -0.03 if back else 0.03
        order = 0 if back else 5
        knee = (dx, 0.48)
        limbs.append(Limb(f"UpperLeg_{side}", "upper_leg", (dx, 0.69), parent="Hip", joint=(dx, 0.9),
                          limits=(-40, 100), mass=2.5, order=order, back=back))
        limbs.append(Limb(f"LowerLeg_{side}", "lower_leg", (dx, 0.25), parent=f"UpperLeg_{side}", joint=knee,
                          limits=(-110, 5), mass=2.2, order=order, back=back))
        shoulder = (dx, 1.55)
        a = math.radians(arms_forward)
        # An arm drawn upright hangs from the shoulder when turned by 180; forward turns it by -a more.
        rot = 180 - arms_forward
        up_c = (shoulder[0] + math.sin(a) * up_arm / 2, shoulder[1] - math.cos(a) * up_arm / 2)
        elbow = (shoulder[0] + math.sin(a) * (up_arm - 0.04), shoulder[1] - math.cos(a) * (up_arm - 0.04))
        low_c = (elbow[0] + math.sin(a) * low_arm / 2, elbow[1] - math.cos(a) * low_arm / 2)
        limbs.append(Limb(f"UpperArm_{side}", "upper_arm", up_c, rotation=rot, parent="Torso", joint=shoulder,
                          limits=(-120, 120), mass=2.0, order=order + 1, back=back))
        limbs.append(Limb(f"LowerArm_{side}", "lower_arm", low_c, rotation=rot, parent=f"UpperArm_{side}",
                          joint=elbow, limits=(-5, 140), mass=2.0, order=order + 1, back=back))
    return limbs


def seated_skeleton():
    """The driver, seated with the hip at the origin, facing +x, hands forward on the wheel. Legs are
    inside the car and not drawn. The driver is light (0.35 kg in all), so that it rides along without
    changing how the car drives, lands and tips over."""
    up_arm, low_arm = size_of("upper_arm")[1], size_of("lower_arm")[1]
    limbs = [
        Limb("Hip", "hip", (0, 0.0), mass=0.08, order=2),
        Limb("Torso", "torso", (-0.03, 0.36), rotation=8, parent="Hip", joint=(0, 0.08), limits=(-12, 12),
             mass=0.1, order=3),
        Limb("Head", "head", (-0.04, 0.84), parent="Torso", joint=(-0.05, 0.66), limits=(-25, 25), mass=0.05,
             order=4),
    ]
    for side, back in (("B", True), ("F", False)):
        dx = -0.02 if back else 0.02
        shoulder = (-0.06 + dx, 0.58)
        a = math.radians(70)
        rot = 180 - 70
        up_c = (shoulder[0] + math.sin(a) * up_arm / 2, shoulder[1] - math.cos(a) * up_arm / 2)
        elbow = (shoulder[0] + math.sin(a) * (up_arm - 0.04), shoulder[1] - math.cos(a) * (up_arm - 0.04))
        b = math.radians(110)
        low_c = (elbow[0] + math.sin(b) * low_arm / 2, elbow[1] - math.cos(b) * low_arm / 2)
        limbs.append(Limb(f"UpperArm_{side}", "upper_arm", up_c, rotation=rot, parent="Torso", joint=shoulder,
                          limits=(-30, 30), mass=0.03, order=(1 if back else 5), back=back))
        limbs.append(Limb(f"LowerArm_{side}", "lower_arm", low_c, rotation=180 - 110, parent=f"UpperArm_{side}",
                          joint=elbow, limits=(-20, 30), mass=0.03, order=(1 if back else 5), back=back))
    return limbs


def mirrored(limbs):
    """The same skeleton facing -x."""
    out = []
    for l in limbs:
        out.append(Limb(l.name, l.part, (-l.centre[0], l.centre[1]), -l.rotation, l.parent,
                        None if l.joint is None else (-l.joint[0], l.joint[1]),
                        (-l.limits[1], -l.limits[0]), l.mass, l.order, l.back))
        out[-1].flip = True
    return out


def local_point(limb, world):
    """A world point (at rest) in the limb's own frame."""
    dx, dy = world[0] - limb.centre[0], world[1] - limb.centre[1]
    a = math.radians(-limb.rotation)
    return (dx * math.cos(a) - dy * math.sin(a), dx * math.sin(a) + dy * math.cos(a))


def limb_object(limb, art, layer, tag, simulated, components, sorting_base, back_tint, sorting_layer=1):
    w, h = size_of(limb.part)
    comps = [{"type": "RigidBody", "mass": limb.mass, "angularDrag": 0.3, "simulated": simulated},
             {"type": "BoxCollider", "size": [r3(w * 0.8), r3(h * 0.86)], "edgeRadius": r3(min(w, h) * 0.08),
              "friction": 0.6}]
    sprite = {"type": "SpriteRenderer", "sprite": f"{art}_{limb.part}", "sortingLayer": sorting_layer,
              "sortingOrder": sorting_base + limb.order}
    if getattr(limb, "flip", False):
        sprite["flipX"] = True
    if limb.back:
        sprite["color"] = back_tint
    comps.append(sprite)
    if limb.parent is not None:
        a = local_point(limb, limb.joint)
        comps.append({"type": "RevoluteJoint", "connectedBody": {"path": limb.parent}, "anchor": [r3(a[0]), r3(a[1])],
                      "useLimits": True, "limits": {"min": limb.limits[0], "max": limb.limits[1]}})
    comps.extend(components)
    o = {"name": limb.name, "tag": tag, "layer": layer, "position": [r3(limb.centre[0]), r3(limb.centre[1])],
         "components": comps}
    if limb.rotation:
        o["rotation"] = r3(limb.rotation)
    return o


def rig(limbs, sway):
    """The IKs object: a pivot per joint (the hip's at its centre), nested as the limbs hang, each holding
    the PoseBone of its limb; and the Animator that sways the pivots named in `sway` ({limb name:
    (degrees, period in seconds, phase 0..1)})."""
    by_name = {l.name: l for l in limbs}
    pivot_at = {l.name: (l.joint if l.joint is not None else l.centre) for l in limbs}
    paths = {}

    def pivot(limb):
        origin = pivot_at[limb.name]
        base = pivot_at[limb.parent] if limb.parent else (0, 0)
        node = {"name": f"J_{limb.name}", "position": [r3(origin[0] - base[0]), r3(origin[1] - base[1])],
                "children": [{"name": f"Bone_{limb.name}",
                              "position": [r3(limb.centre[0] - origin[0]), r3(limb.centre[1] - origin[1])],
                              "components": [{"type": "PoseBone", "bone": {"path": limb.name}}]}]}
        if limb.rotation:
            node["children"][0]["rotation"] = r3(limb.rotation)
        for child in limbs:
            if child.parent == limb.name:
                paths[child.name] = paths[limb.name] + "/" + f"J_{child.name}"
                node["children"].append(pivot(child))
        return node

    roots = [l for l in limbs if l.parent is None]
    children = []
    for l in roots:
        paths[l.name] = f"J_{l.name}"
        children.append(pivot(l))
    tracks = []
    length = 0.0
    for name, (deg, period, phase) in sorted(sway.items()):
        if name not in by_name:
            continue
        length = max(length, period)
        keys = []
        for i in range(5):
            t = period * i / 4
            keys.append({"time": r3(t), "value": r3(deg * math.sin(2 * math.pi * (i / 4 + phase)))})
        tracks.append({"path": paths[name], "property": "rotation", "keys": keys})
    animator = {"type": "Animator", "defaultState": "Stand",
                "states": [{"name": "Stand", "loop": True, "length": r3(length), "tracks": tracks}]}
    return {"name": "IKs", "components": [animator], "children": children}


ZOMBIE_SWAY = {"Torso": (4, 2.4, 0.0), "Head": (7, 1.6, 0.25), "UpperArm_F": (9, 1.2, 0.0),
               "UpperArm_B": (9, 1.2, 0.5), "LowerArm_F": (6, 1.2, 0.1), "LowerArm_B": (6, 1.2, 0.6)}


def figure(name, art, enemy=None, limbs=None, facing=-1, root_layer=ENEMY_ROOT_LAYER, limb_layer=ENEMY_LIMB_LAYER,
           sway=None, trigger=(1.1, 2.0), screams=None, bloods=None, chance_slow_mo=3, extra_children=None,
           sorting_base=20, back_tint=(0.78, 0.78, 0.8, 1)):
    """An enemy figure template.

    name: the template's name. art: the sprite prefix ("zombie" draws zombie_head, zombie_torso, ...).
    enemy: the root's component type and its extra fields, {"type": "EnemyTrooper", ...}; default a plain
    Enemy. The Enemy fields rb2ds, colliders, IKs, screams, bloods and chanceSlowMo are filled in here.
    limbs: a skeleton (standing_skeleton() by default). facing: -1 faces -x, towards a car coming from
    the left. root_layer: 14 keeps limb_layer on every limb; any other layer lets the Enemy spread its
    limbs over 8..11 (the default, 15, is a layer the car gun aims at). sway: the standing animation (see rig()). trigger: the root's trigger area (w, h)
    from the feet up. extra_children: more objects under the root (a gun, a seat), after the limbs.
    """
    limbs = limbs or standing_skeleton()
    if facing < 0:
        limbs = mirrored(limbs)
    comp = dict(enemy or {"type": "Enemy"})
    comp.update({
        "rb2ds": [{"path": l.name} for l in limbs],
        "colliders": [{"path": l.name} for l in limbs],
        "IKs": {"path": "IKs"},
        "screams": list(SCREAMS if screams is None else screams),
        "bloods": [{"template": b} for b in (BLOODS if bloods is None else bloods)],
        "chanceSlowMo": chance_slow_mo,
    })
    limb_objs = [limb_object(l, art, limb_layer, MEAT_TAG, False, [], sorting_base, list(back_tint))
                 for l in limbs]
    root = {"name": name, "layer": root_layer, "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [trigger[0], trigger[1]], "offset": [0, trigger[1] / 2]},
        comp],
        "children": [rig(limbs, ZOMBIE_SWAY if sway is None else sway)] + limb_objs + list(extra_children or [])}
    return root


def driver(health=100):
    """The driver template: a Player over live limbs, each with a PlayerStickPart. The hip's weld holds
    to nothing until the car that places the driver points it at its body (see seat())."""
    limbs = seated_skeleton()
    objs = []
    for l in limbs:
        o = limb_object(l, "driver", DRIVER_LAYER, DRIVER_TAG, True, [{"type": "PlayerStickPart"}], 3,
                        [0.8, 0.8, 0.82, 1], sorting_layer=0)
        if l.parent is None:
            o["components"].insert(2, {"type": "FixedJoint", "connectedBody": None})
        objs.append(o)
    return {"name": "Driver", "tag": DRIVER_TAG, "layer": DRIVER_LAYER,
            "components": [{"type": "Player", "healthPoint": health}], "children": objs}


# Where the driver sits in each car (the hip's centre, in the car root's frame) and the body the hip is
# welded to.
SEATS = {"Car_1": ((-0.35, 0.2), "Body"), "Car_2": ((-0.2, 0.12), "Body"), "Car_3": ((-0.3, 0.3), "Body"),
         "Texto": ((0.0, 0.75), None)}


def seat(car_name, doc):
    """Places the driver into a car template (replacing an earlier placement), welded to the seat body."""
    at, body = SEATS[car_name]
    if body is None:
        body = doc["components"][[c["type"] for c in doc["components"]].index("Car")]["corpus"]["path"]
    placement = {"template": "Driver", "name": "Driver", "position": [at[0], at[1]],
                 "overrides": [{"path": "Hip", "components": {"FixedJoint": {"connectedBody": {"path": body}}}}]}
    children = [c for c in doc.get("children", []) if c.get("name") != "Driver"]
    children.append(placement)
    doc["children"] = children
    return doc


# The armor plates of each car, in the order the armor stages show them, around the driver's seat: the
# troopers aim a little above the driver's head, so the plates stand before and behind the head and
# chest and over the head. Each entry: (x, y) of the plate's centre from the hip, its rotation in
# degrees. A plate at PLATE_SCALE is 1.04 m long and 0.31 m thick.
PLATES = {"Car_1": (((0.62, 0.72), 90), ((-0.5, 0.72), 90), ((0.06, 1.42), 0)),
          "Car_2": (((0.62, 0.72), 90), ((-0.5, 0.72), 90)),
          "Car_3": (((0.62, 0.72), 90), ((-0.5, 0.72), 90))}
PLATE_SCALE = 0.9
PLATE_MASS = 0.5  # kg: light, so that plates up high keep the car's centre of mass low


def place_plates(car_name, doc):
    """Moves the car's armor plates (the objects its Car lists in "armors") to PLATES around the seat."""
    if car_name not in PLATES:
        return doc
    seat_at = SEATS[car_name][0]
    car = doc["components"][[c["type"] for c in doc["components"]].index("Car")]
    names = [ref["path"] for ref in car.get("armors") or []]
    if len(names) != len(PLATES[car_name]):
        raise SystemExit(f"{car_name}: {len(names)} armor plates, {len(PLATES[car_name])} places for them")
    by_name = {c.get("name"): c for c in doc.get("children", [])}
    for name, ((dx, dy), rotation) in zip(names, PLATES[car_name]):
        plate = by_name[name]
        plate["position"] = [round(seat_at[0] + dx, 4), round(seat_at[1] + dy, 4)]
        plate["rotation"] = rotation
        plate["scale"] = PLATE_SCALE
        body = next(c for c in plate["components"] if c["type"] == "RigidBody")
        body["mass"] = PLATE_MASS
    return doc


def write(doc):
    with open(os.path.join(OUT, doc["name"] + ".json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def car_names():
    with open(os.path.join(ROOT, "content", "project.json")) as f:
        count = json.load(f)["settings"]["progress"]["countCars"]
    return [f"Car_{i}" for i in range(1, count + 1)] + ["Texto"]


def seat_drivers():
    for car in car_names():
        path = os.path.join(OUT, car + ".json")
        with open(path) as f:
            text = f.read()
        # Keep each file's own indentation.
        indent = len(text.split("\n")[1]) - len(text.split("\n")[1].lstrip())
        doc = place_plates(car, seat(car, json.loads(text)))
        with open(path, "w") as f:
            json.dump(doc, f, indent=indent, ensure_ascii=False)
            f.write("\n")
        print(f"{car}: driver seated")


def main():
    for doc in (figure("Zombie", "zombie"), driver()):
        write(doc)
        print(f"{doc['name']}: {sum(1 for c in doc['children'] if 'components' in c and c['name'] != 'IKs')} limbs")
    seat_drivers()


if __name__ == "__main__":
    main()
