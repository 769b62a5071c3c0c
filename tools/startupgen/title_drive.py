"""The title screen's test drive: a short strip of the scrapyard behind the title and the demo car
(template DemoCar) that the player may take for a spin before going to the garage.

The demo car is driven by CarScript, not by the garage's Car: it has no fuel, no upgrades and no
payout, so the scene holds nothing that looks a Car up (no obstacles, enemies, camera director or
progress bar); a plain virtual camera follows it. The drive ends when the car has stood for three
seconds (at the wall at the end of the strip, on its roof, or left alone): the result panel then
offers the drive again, and PLAY leads to the garage throughout.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "mapgen"))
import mapgen  # noqa: E402
import world  # noqa: E402

CAR = "DemoCar"
START = (0.0, 1.3)
# The strip, left to right: (x, y, shape of the stretch that ends here: "s" smooth, "l" straight).
PROFILE = [
    (-30, 15, "l"), (-30, 0, "l"), (25, 0, "l"),
    (40, 1.2, "s"), (55, 0, "s"), (70, 1.5, "s"), (85, 0, "s"),
    # a small kicker
    (100, 0, "l"), (108, 1.3, "l"), (109, 1.3, "l"), (110, 0, "l"),
    # the run-out to the wall that ends the strip
    (150, 0, "l"), (150, 15, "l"),
]
CAMERA_SIZE = 6.0
CAMERA_OFFSET = (4.0, 2.2)  # the car sits left of and below the screen's centre, under the title
PEDAL_SPOT = (7.2, -1.3)    # the pedals, from the camera's centre: in the sky over the ground line
PEDAL_LAYER = 5             # a layer that meets nothing: the pedals only take presses


def demo_car():
    """The demo car: the pickup's body on a root that carries the chassis, the body and both wheel
    joints; its children 0 and 1 are the front and back wheels. Joint 0 holds the front wheel, joint 1
    the driven back wheel."""
    wheel_y = -0.46875
    wheels = [("WheelFront", 1.09375), ("WheelBack", -1.0625)]
    body_points = [[-1.8125, -0.078125], [1.8125, -0.078125], [1.8125, 0.15625], [0.54375, 0.703125],
                   [-1.26875, 0.703125], [-1.8125, 0.15625]]
    joints = [{"type": "WheelJoint", "connectedBody": {"path": name}, "anchor": [x, wheel_y],
               "motor": {"motorSpeed": 0, "maxMotorTorque": 200}, "useMotor": True,
               "suspension": {"dampingRatio": 0.7, "frequency": 4.5, "angle": 90}} for name, x in wheels]
    children = [{"name": name, "layer": 13, "position": [x, wheel_y], "components": [
        {"type": "RigidBody", "mass": 1.5, "angularDrag": 0.05},
        {"type": "CircleCollider", "radius": 0.45, "friction": 1.6, "density": 1},
        {"type": "SpriteRenderer", "sprite": "wheel_0", "sortingOrder": 12}]} for name, x in wheels]
    return {"name": CAR, "layer": 12, "components": [
        {"type": "RigidBody", "mass": 37, "angularDrag": 0.5},
        {"type": "BoxCollider", "size": [3.08125, 0.546875], "offset": [0, -0.1875], "friction": 0.5},
        {"type": "PolygonCollider", "friction": 0.4, "points": body_points},
        {"type": "SpriteRenderer", "sprite": "car_body_1", "sortingOrder": 10},
        *joints,
        # The pickup's stock figures: a gentle gas and a top speed of about 19 units/s.
        {"type": "CarScript", "maxSpeed": -2600, "maxBackSpeed": 1500, "acceleration": 700},
    ], "children": children}


def pedal(name, x, sprite_id):
    return {"name": name, "layer": PEDAL_LAYER, "position": [x, PEDAL_SPOT[1], 10], "components": [
        {"type": "BoxCollider", "size": [1.7, 1.7], "isTrigger": True},
        {"type": "SpriteRenderer", "sprite": sprite_id, "sortingLayer": 5, "sortingOrder": 50,
         "color": "#ffffffe0"},
        {"type": "ClickScript"}]}


def camera():
    """The main camera, with the sky, an evening tint the sky switch turns on, the scrolling backdrop
    strips and the two pedals riding along."""
    return {"name": "Main Camera", "tag": "MainCamera", "position": [START[0] + CAMERA_OFFSET[0],
                                                                      START[1] + CAMERA_OFFSET[1], -10],
            "components": [
                {"type": "Camera", "orthographicSize": CAMERA_SIZE, "background": "#8cc4e8"},
                {"type": "CameraController", "defaultBlend": 0}],
            "children": [
                mapgen.sprite("Sky", (0, 0), "sky", 0, (14, 8), order=-100, layer=-10),
                {**mapgen.sprite("Dusk", (0, 0), "sky", 0, (14, 8), order=-99, layer=-10, color="#ff8a4c99"),
                 "active": False, "components": [
                     {"type": "SpriteRenderer", "sprite": "sky", "sortingLayer": -10, "sortingOrder": -99,
                      "color": "#ff8a4c99"},
                     {"type": "Panel"}]},
                *world.strips(),
                {"name": "Pedals", "active": False, "components": [{"type": "Panel"}], "children": [
                    pedal("Brake", -PEDAL_SPOT[0], "ui_brake"), pedal("Gas", PEDAL_SPOT[0], "ui_gas")]},
            ]}


def world_roots():
    """Every world root of the title scene: camera, follow camera, ground and the demo car."""
    pts = mapgen.ground_points(PROFILE)
    chain = list(reversed(pts))  # one-sided ground: vertices run right to left
    car = {"template": CAR, "name": CAR, "position": list(START), "overrides": [{"path": "", "components": {
        "CarScript": {"ControlCar": [{"path": "Main Camera/Pedals/Gas"}, {"path": "Main Camera/Pedals/Brake"}],
                      "p_HUD": {"path": "Canvas/DriveHUD"}, "p_LevelComplete": {"path": "Canvas/DriveOver"}}}}]}
    return [
        camera(),
        {"name": "FollowCamera", "components": [
            {"type": "VirtualCamera", "follow": {"path": CAR}, "orthographicSize": CAMERA_SIZE,
             "followDamping": 0.25, "offset": list(CAMERA_OFFSET)}]},
        {"name": "Ground", "tag": "GROUND", "components": [
            {"type": "ChainCollider", "points": [[x, y] for x, y in chain], "friction": 1.0}],
         "children": mapgen.ground_art(pts, (PROFILE[0][0], PROFILE[-1][0]))},
        car,
    ]


def describe():
    pts = mapgen.ground_points(PROFILE)
    steepest = max(abs(math.degrees(math.atan2(b[1] - a[1], b[0] - a[0])))
                   for a, b in zip(pts, pts[1:]) if b[0] > a[0])
    return f"title drive: {len(pts)} ground points from x={pts[0][0]} to x={pts[-1][0]}, steepest {steepest:.0f} deg"
