#!/usr/bin/env python3
"""Writes the destructible world's templates into content/templates: four obstacle kinds, two towers,
the level saw, the blood effects the pool serves and the pool itself (which serves the troopers' bullet too).

Run from the repository root: python3 tools/mapgen/world_templates.py
"""
import json
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "templates")
PPU = 128.0  # the art generator draws world sprites at 128 pixels a unit


def piece(name, pos, sprite, size, mass, rotation=0.0, shape="box", friction=0.6):
    """One loose piece: a frozen body with its collider, sprite and ObstaclePart.

    The push a piece gets (amountDestruct x the hitter's velocity, and 0.3 x the contact's relative
    velocity when the contact budget throws it) is an impulse, so a light piece leaves fast: a piece of
    0.12 kg left at 2.5 times the car's speed and shot into the sky. Pieces weigh 0.6 to 1.5 kg and the
    obstacles push by 0.08 to 0.12 of the hitter's velocity, so debris leaves at a few metres a second
    faster than what hit it and tumbles down."""
    if shape == "circle":
        collider = {"type": "CircleCollider", "radius": round(min(size) / 2, 3), "friction": friction}
    else:
        collider = {"type": "BoxCollider", "size": [round(size[0], 3), round(size[1], 3)], "friction": friction}
    o = {"name": name, "position": [round(pos[0], 3), round(pos[1], 3)], "components": [
        {"type": "RigidBody", "mass": mass, "simulated": False},
        collider,
        {"type": "SpriteRenderer", "sprite": sprite, "sortingLayer": 1, "sortingOrder": 4},
        {"type": "ObstaclePart"}]}
    if rotation:
        o["rotation"] = rotation
    return o


def block(name, pos, sprite, size, mass):
    """A tower block: as a piece, without the obstacle budget (towers do not keep one)."""
    o = piece(name, pos, sprite, size, mass)
    o["components"] = o["components"][:3]
    return o


def obstacle(name, pieces, area, sounds, rotates=(0,), use_delay=True, amount=0.05):
    return {"name": name, "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": list(area), "offset": [0, area[1] / 2]},
        {"type": "DestructabaleObstacle", "useDelay": use_delay, "amountDestruct": amount,
         "Rotates": list(rotates), "sounds": list(sounds)}],
        "children": pieces}


BREAK = ["obstacle_break_1", "obstacle_break_2", "obstacle_break_3"]
COLLAPSE = ["tower_collapse_1", "tower_collapse_2"]


def crate_stack():
    """A pyramid of crates, 5 + 4 + 3 + 2 + 1 = 15."""
    s = 104 / PPU
    pieces = []
    for row, count in enumerate([5, 4, 3, 2, 1]):
        for i in range(count):
            x = (i - (count - 1) / 2) * (s + 0.02)
            pieces.append(piece(f"Crate_{row}_{i}", (x, s / 2 + row * (s + 0.01)), "crate", (s, s), 1.0))
    return obstacle("Obstacle_Crates", pieces, (5.2, 4.6), BREAK, rotates=(0,), amount=0.1)


def plank_fence():
    """Upright planks between two rails: 12 + 2 = 14."""
    length, thick = 208 / PPU, 28 / PPU
    pieces = []
    for i in range(12):
        x = -2.2 + i * 0.4
        pieces.append(piece(f"Slat_{i}", (x, length / 2), "plank", (thick, length), 0.6, rotation=90))
    for j, y in enumerate((0.45, 1.25)):
        for k, x in enumerate((-1.2, 0.4)):
            pieces.append(piece(f"Rail_{j}_{k}", (x, y), "plank", (length, thick), 0.7))
    return obstacle("Obstacle_Fence", pieces, (5.4, 3.0), BREAK, use_delay=False, amount=0.08)


def barrel_pile():
    """Barrels stacked 4 + 3 + 2 + 1 = 10."""
    w, h = 80 / PPU, 112 / PPU
    pieces = []
    for row, count in enumerate([4, 3, 2, 1]):
        for i in range(count):
            x = (i - (count - 1) / 2) * (w + 0.04)
            pieces.append(piece(f"Barrel_{row}_{i}", (x, h / 2 + row * (h + 0.01)), "barrel", (w, h), 1.2))
    return obstacle("Obstacle_Barrels", pieces, (3.8, 4.0), BREAK, rotates=(0,), use_delay=False, amount=0.12)


def stone_heap():
    """A heap of round stones in three sizes: 7 + 5 + 3 + 1 = 16."""
    sizes = [(64 / PPU, 52 / PPU), (92 / PPU, 70 / PPU), (124 / PPU, 86 / PPU)]
    pieces = []
    n = 0
    for row, count in enumerate([7, 5, 3, 1]):
        for i in range(count):
            k = (i + row) % 3
            w, h = sizes[k]
            x = (i - (count - 1) / 2) * 0.62
            pieces.append(piece(f"Stone_{n}", (x, 0.3 + row * 0.5), f"stone_{k}", (w * 0.8, h * 0.8), 1.5,
                                shape="circle", friction=0.8))
            n += 1
    return obstacle("Obstacle_Stones", pieces, (5.0, 3.2), BREAK, rotates=(0,), use_delay=False, amount=0.12)


def tower(name, floors, width):
    """Floors of a post at each end and a slab across: 3 blocks a floor."""
    post_w, post_h = 128 / PPU / 2, 64 / PPU  # tower_block_0 stood on end: 0.5 x 1
    slab_w, slab_h = 256 / PPU, 32 / PPU
    blocks = []
    y = 0.0
    for f in range(floors):
        for side, x in (("L", -width / 2 + post_w / 2), ("R", width / 2 - post_w / 2)):
            b = block(f"Post_{f}{side}", (x, y + 0.5), "tower_block_0", (post_h, post_w * 2), 1.0)
            b["rotation"] = 90
            b["components"][1]["size"] = [1.0, 0.5]
            blocks.append(b)
        y += 1.0
        blocks.append(block(f"Slab_{f}", (0, y + slab_h / 2), "tower_block_1", (slab_w, slab_h), 0.8))
        y += slab_h + 0.01
    return {"name": name, "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [width + 1.0, y + 1.0], "offset": [0, (y + 1.0) / 2]},
        {"type": "Tower", "sounds": COLLAPSE}],
        "children": blocks}


def saw():
    """A level saw: a disc on a wheel joint from a fixed hub on a post."""
    r = 120 / PPU / 2
    return {"name": "Saw", "components": [
        {"type": "RigidBody", "bodyType": "static"},
        {"type": "WheelJoint", "connectedBody": {"path": "Saw/Disc"}, "motor": {"motorSpeed": -720, "maxMotorTorque": 400},
         "useMotor": True, "suspension": {"frequency": 30, "dampingRatio": 1, "angle": 90}}],
        "children": [
            {"name": "Post", "position": [0, -1.6], "components": [
                {"type": "SpriteRenderer", "sprite": "saw_post", "sortingLayer": 1, "sortingOrder": 3}]},
            {"name": "Disc", "scale": [2.2, 2.2], "layer": 16, "components": [
                {"type": "RigidBody", "mass": 6, "gravityScale": 0},
                {"type": "CircleCollider", "radius": round(r, 3), "friction": 0.2},
                {"type": "SpriteRenderer", "sprite": "saw", "sortingLayer": 1, "sortingOrder": 5},
                {"type": "Saw", "sounds": ["saw_cut_1", "saw_cut_2"]},
                {"type": "SawHandler", "inverse": False, "reducer": 1}]}]}


def sentry_post():
    """A lookout of lashed planks for troopers to stand on, high over the road past a hill's crest: only
    a car gun, pointing up the climb, reaches them. Decoration only, without colliders: the car passes
    under the platform, and downed sentries fall to the ground. The root is the platform's top; the legs
    reach 12 below it, behind the ground, which hides whatever of them the slope leaves below it."""
    plank_w, plank_h = 208 / PPU, 28 / PPU
    parts = []

    def plank(name, pos, rotation=0.0, order=-4):
        o = {"name": name, "position": [round(pos[0], 3), round(pos[1], 3)], "components": [
            {"type": "SpriteRenderer", "sprite": "plank", "sortingLayer": 0, "sortingOrder": order}]}
        if rotation:
            o["rotation"] = rotation
        return o

    legs = 7  # planks end to end in each leg
    for side, x in (("L", -2.1), ("R", 2.1)):
        for i in range(legs):
            parts.append(plank(f"Leg{side}_{i}", (x, -plank_h - plank_w * (i + 0.5)), rotation=90))
    bay = 2.4  # cross braces from leg to leg, one a bay, zigzagging down
    brace = math.hypot(4.2, bay)
    for i in range(4):
        b = plank(f"Brace_{i}", (0, -0.3 - bay * (i + 0.5)), rotation=round(math.degrees(math.atan2(bay, 4.2)), 2) * (-1 if i % 2 else 1), order=-5)
        b["scale"] = [round(brace / plank_w, 3), 1]
        parts.append(b)
    for i in range(3):  # the deck, and a rail at hip height
        x = (i - 1) * plank_w
        parts.append(plank(f"Deck_{i}", (x, -plank_h / 2), order=-3))
        parts.append(plank(f"Rail_{i}", (x, 1.0), order=-3))
    for i, x in enumerate((-2.1, 0.0, 2.1)):
        parts.append(plank(f"RailPost_{i}", (x, 0.5), rotation=90, order=-3))
    return {"name": "SentryPost", "children": parts}


def blood(name, count, speed, size, lifetime, wave=False):
    emitter = {"type": "ParticleEmitter", "duration": 0.25, "looping": False, "startLifetime": list(lifetime),
               "startSpeed": list(speed), "startSize": list(size),
               "startColorMin": [0.75, 0.02, 0.02, 1], "startColorMax": [0.45, 0.0, 0.0, 1],
               "gravity": [0, -9.8], "rateOverTime": 0, "bursts": [{"time": 0, "count": count}],
               "shape": "circle" if wave else "cone", "radius": 0.15, "coneAngle": 40,
               "maxParticles": count, "sprite": "particle_blood"}
    return {"name": name, "components": [emitter, {
        "type": "Blood", "blackColor": [[0.06, 0.05, 0.05, 1], [0.2, 0.2, 0.2, 1]],
        "redColor": [[0, 0, 0, 0], [0, 0, 0, 0]]}]}


def blood_effects():
    return [blood("SplashHit_1", 14, (2, 5), (0.06, 0.12), (0.4, 0.8)),
            blood("SplashHit_2", 20, (3, 7), (0.05, 0.1), (0.3, 0.7)),
            blood("SplashHit_3", 10, (1, 3), (0.1, 0.18), (0.5, 0.9)),
            blood("SplashHit_4", 26, (2, 6), (0.04, 0.09), (0.3, 0.6)),
            blood("SplashHit_5", 16, (4, 8), (0.05, 0.12), (0.2, 0.5)),
            blood("SplashHitWave", 36, (3, 6), (0.06, 0.12), (0.3, 0.6), wave=True)]


def pool():
    # The blood effects, and the troopers' bullet (tools/figuregen/weapons.py writes it).
    names = ["SplashHit_1", "SplashHit_2", "SplashHit_3", "SplashHit_4", "SplashHit_5", "SplashHitWave", "Bullet"]
    return {"name": "PoolObjects", "components": [
        {"type": "PoolObjects", "initCount": 8, "prefabs": [{"template": n} for n in names]}]}


def write(doc):
    with open(os.path.join(OUT, doc["name"] + ".json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    docs = [crate_stack(), plank_fence(), barrel_pile(), stone_heap(), tower("Tower_Small", 7, 2.4),
            tower("Tower_Tall", 11, 2.8), saw(), sentry_post(), *blood_effects(), pool()]
    for d in docs:
        write(d)
        n = len(d.get("children", []))
        print(f"{d['name']}: {n} pieces" if n else d["name"])


if __name__ == "__main__":
    main()
