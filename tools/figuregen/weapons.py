#!/usr/bin/env python3
"""Writes the armed and flying enemies into content/templates: the standing trooper "Trooper", the
trooper riding a vehicle "Trooper_OnCar", the flying zombie "FlyMeat" (figures from figures.py), the
trooper bullet the pool serves, its three spark effects, and the flying-zombie spawn area.

Run from the repository root: python3 tools/figuregen/weapons.py
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import figures  # noqa: E402

OUT = figures.OUT
PPU = figures.PPU

BULLET_LAYER = 16  # objects whose fast contact hurts the driver
RICOCHETS = ["ricochet_1", "ricochet_2", "ricochet_3"]
SHOTS = ["trooper_shot_1", "trooper_shot_2", "trooper_shot_3"]
FLY_SCREAMS = ["fly_scream_1", "fly_scream_2", "fly_scream_3"]


def bullet():
    """Pushed by a force of `bulletSpeed` (100) for one 0.02 s step, a 0.04 kg bullet leaves at 50 m/s.
    It flies straight (no gravity) with continuous collision; its collider is off in the template and
    the bullet switches it on one frame after it was fired."""
    return {"name": "Bullet", "tag": "BULLET", "layer": BULLET_LAYER, "components": [
        {"type": "RigidBody", "mass": 0.04, "gravityScale": 0, "continuous": True, "angularDrag": 0},
        {"type": "BoxCollider", "enabled": False, "size": [0.3, 0.06], "friction": 0, "bounciness": 0},
        {"type": "SpriteRenderer", "sprite": "trooper_bullet", "sortingLayer": 1, "sortingOrder": 7},
        {"type": "Bullet", "sparkMetall": {"template": "BulletSpark_Metal"},
         "sparkStickman": {"template": "BulletSpark_Meat"}, "sparkGround": {"template": "BulletSpark_Ground"},
         "metalKicks": RICOCHETS, "damage": 1}]}


def spark(name, sprite, count, speed, size, lifetime, colour_min, colour_max, gravity):
    """A one-shot burst that destroys itself when its particles are gone."""
    return {"name": name, "components": [{
        "type": "ParticleEmitter", "duration": 0.1, "looping": False, "startLifetime": list(lifetime),
        "startSpeed": list(speed), "startSize": list(size), "startColorMin": list(colour_min),
        "startColorMax": list(colour_max), "gravity": [0, gravity], "rateOverTime": 0,
        "bursts": [{"time": 0, "count": count}], "shape": "point", "maxParticles": count,
        "stopAction": "destroy", "sprite": sprite}]}


def sparks():
    return [spark("BulletSpark_Metal", "particle_spark", 12, (3, 8), (0.05, 0.1), (0.12, 0.3),
                  (1, 0.8, 0.35, 1), (1, 1, 0.75, 1), -9.8),
            spark("BulletSpark_Meat", "particle_blood", 10, (1.5, 4), (0.06, 0.12), (0.25, 0.5),
                  (0.7, 0.03, 0.02, 1), (0.45, 0, 0, 1), -9.8),
            spark("BulletSpark_Ground", "particle_dirt", 8, (1, 3.5), (0.08, 0.16), (0.3, 0.6),
                  (0.55, 0.4, 0.26, 1), (0.4, 0.28, 0.18, 1), -9.8)]


def gun(path, name="Gun", position=(0.0, 0.0), rotation=0.0, scale=(1, 1), sorting=28):
    """The trooper's gun as a child object whose path from the template root is `path` (ending in
    `name`): the sprite, the Gun, the muzzle (bullets appear there) and the muzzle splash under it."""
    # trooper_gun is 104 x 36 px with its grip at (0.32, 0.2); the muzzle's mouth is at (102, 14.5) px.
    muzzle = (round((102 - 0.32 * 104) / PPU, 3), round((36 * 0.8 - 14.5) / PPU, 3))
    splash = {"name": "Splash", "components": [
        {"type": "SpriteRenderer", "sprite": "trooper_splash_0", "sortingLayer": 1,
         "sortingOrder": sorting + 1},
        {"type": "Animator", "defaultState": "Idle", "states": [
            {"name": "Idle", "loop": True, "tracks": [
                {"path": "", "property": "color", "keys": [{"time": 0, "value": [1, 1, 1, 0]}]}]},
            {"name": "Splash", "loop": False, "length": 0.09, "next": "Idle", "tracks": [
                {"path": "", "property": "color", "keys": [{"time": 0, "value": [1, 1, 1, 1]},
                                                           {"time": 0.05, "value": [1, 1, 1, 0.85]},
                                                           {"time": 0.09, "value": [1, 1, 1, 0]}]},
                {"path": "", "property": "scale", "keys": [{"time": 0, "value": [1.0, 1.0]},
                                                           {"time": 0.09, "value": [1.6, 1.5]}]}]}]}]}
    o = {"name": name, "position": list(position), "components": [
        {"type": "SpriteRenderer", "sprite": "trooper_gun", "sortingLayer": 1, "sortingOrder": sorting},
        {"type": "Gun", "bullet": {"template": "Bullet"}, "bulletSpeed": 100,
         "spawnPoint": {"path": path + "/Muzzle"},
         # Near the driver the spread is wide, far away it narrows to a few degrees.
         "curveOffsetRotation": {"keys": [[0, -5], [30, -3], [60, -1]]},
         "splashes": ["trooper_splash_0", "trooper_splash_1", "trooper_splash_2"],
         "splashRender": {"path": path + "/Muzzle/Splash"}, "splashAnimator": {"path": path + "/Muzzle/Splash"}}],
         "children": [{"name": "Muzzle", "position": list(muzzle), "children": [splash]}]}
    if rotation:
        o["rotation"] = rotation
    if tuple(scale) != (1, 1):
        o["scale"] = list(scale)
    return o


# The gun hangs from the front hand: the far end of the lower arm from the elbow, its local -y.
HAND = (0.0, -0.17)
TROOPER_SWAY = {"Torso": (2, 2.8, 0.0), "Head": (4, 2.0, 0.3), "UpperArm_B": (3, 1.4, 0.5)}


def with_gun(doc, scale):
    """Hangs the gun from the figure's front lower arm; returns the gun's path from the root."""
    arm = next(c for c in doc["children"] if c.get("name") == "LowerArm_F")
    path = "LowerArm_F/Gun"
    arm.setdefault("children", []).append(gun(path, position=HAND, scale=scale))
    return path


def trooper():
    """A trooper standing in the level, facing the car that comes from the left. The trooper turns its
    gun to the bearing from the driver to the gun; the gun is mirrored (scale x -1), so it points and
    shoots back along that bearing, at the driver."""
    doc = figures.figure("Trooper", "trooper", enemy={"type": "EnemyTrooper", "rateOfFire": 1.5, "shots": SHOTS},
                         limbs=figures.standing_skeleton(arms_forward=85), sway=TROOPER_SWAY)
    comp = next(c for c in doc["components"] if c["type"] == "EnemyTrooper")
    comp["gun"] = {"path": with_gun(doc, (-1, 1))}
    return doc


def trooper_on_car():
    """A trooper riding on something that moves. It skips the general enemy set-up, so its limbs keep the
    template's layer whatever the root's, and the template gives it its trigger area and hip itself; the
    root stands on the car gun's target layer like every standing enemy's, so the gun fires at it. Its
    aim turns by 180 right of the world origin, towards the driver, so its gun is not mirrored in x (it is
    in y, so that the gun turned half round is drawn the right way up)."""
    doc = figures.figure("Trooper_OnCar", "trooper",
                         enemy={"type": "EnemyTrooperOnCar", "rateOfFire": 1.5, "shots": SHOTS},
                         limbs=figures.standing_skeleton(arms_forward=85), sway=TROOPER_SWAY)
    # The trigger area is a collider of the vehicle's body it rides: without weight, or it would lift
    # the vehicle's centre of mass by most of a metre and tip it over on its first climb.
    doc["components"][0]["density"] = 0
    comp = next(c for c in doc["components"] if c["type"] == "EnemyTrooperOnCar")
    comp["gun"] = {"path": with_gun(doc, (1, -1))}
    comp["collider"] = {"path": ""}
    comp["hip"] = {"path": "Hip"}
    return doc


# The flying zombie flails its limbs in flight.
FLY_SWAY = {"Torso": (10, 0.9, 0.0), "Head": (14, 0.7, 0.2), "UpperArm_F": (40, 0.5, 0.0),
            "UpperArm_B": (40, 0.5, 0.5), "LowerArm_F": (25, 0.5, 0.1), "LowerArm_B": (25, 0.5, 0.6),
            "UpperLeg_F": (25, 0.6, 0.3), "UpperLeg_B": (25, 0.6, 0.8), "LowerLeg_F": (20, 0.6, 0.4),
            "LowerLeg_B": (20, 0.6, 0.9)}


def fly_meat():
    """The flying body is the root's: a launch impulse of 50 x the distance to the car's aim point on a
    50 kg body flies it there at about that distance per second, in a flat arc (a third of gravity).
    The limbs stay out of the simulation until the zombie is downed and then take the root's motion."""
    doc = figures.figure("FlyMeat", "flymeat", enemy={"type": "EnemyFlyMeat", "animator": {"path": "IKs"},
                                                      "flyScreams": FLY_SCREAMS},
                         limbs=figures.standing_skeleton(arms_forward=150), sway=FLY_SWAY, facing=1,
                         trigger=(1.3, 2.0))
    doc["components"].insert(1, {"type": "RigidBody", "mass": 50, "gravityScale": 0.33, "angularDrag": 0.5,
                                 "continuous": True})
    return doc


def spawn_area(size=(30.0, 40.0)):
    """A spawn area over a drop; the map places it with its own size."""
    return {"name": "AreaSpawnFlyMeat", "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": list(size)},
        {"type": "AreaSpawnFlyMeat", "enemyFlyMeat": [{"template": "FlyMeat"}]}]}


def vehicle_with_trooper():
    """The enemy vehicle (content/templates/EnemyVehicle.json, drawn by hand) with a trooper riding on
    its seat. The trooper's limbs stay out of the simulation while it stands, so they follow the seat."""
    with open(os.path.join(OUT, "EnemyVehicle.json")) as f:
        doc = json.load(f)
    doc["name"] = "EnemyVehicle_Trooper"
    seat = next(c for c in doc["children"] if c["name"] == "Seat")
    seat.setdefault("children", []).append({"template": "Trooper_OnCar", "name": "Trooper"})
    return doc


def main():
    for d in [bullet(), *sparks(), spawn_area(), trooper(), trooper_on_car(), fly_meat(), vehicle_with_trooper()]:
        figures.write(d)
        print(d["name"])


if __name__ == "__main__":
    main()
