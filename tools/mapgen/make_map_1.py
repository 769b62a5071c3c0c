#!/usr/bin/env python3
"""Writes content/scenes/Map_1.json: the first level, laid out from the ground profile below.

Run from the repository root: python3 tools/mapgen/make_map_1.py
The scene file is the content; this script is how it was authored (edit the profile, run it again).
"""
import mapgen
import world

# Ground profile, left to right: (x, y, shape of the stretch that ends here: "s" smooth, "l" straight).
PROFILE = [
    (-30, 15, "l"), (-30, 0, "l"), (40, 0, "l"),
    # rolling hills
    (55, 2, "s"), (70, 0, "s"), (85, 3, "s"), (100, 0, "s"), (115, 2.5, "s"), (135, 0, "s"),
    # a small kicker
    (150, 0, "l"), (166, 3.5, "l"), (167, 3.5, "l"), (168, 0, "l"),
    (200, 0, "l"),
    # big hills
    (230, 6, "s"), (260, 2, "s"), (290, 8, "s"), (320, 3, "s"), (345, 0, "s"),
    # a valley
    (360, 0, "l"), (380, -4, "s"), (400, 0, "s"),
    # a ramp over a dip
    (420, 0, "l"), (438, 4, "l"), (440, 4, "l"), (441, -2, "l"), (462, -2, "l"), (476, 0, "s"),
    # run-up and the big jump (the cinematic moment)
    (540, 0, "l"), (558, 5, "l"), (560, 5, "l"), (561, -4, "l"), (584, -4, "l"), (604, -1, "s"), (614, 0, "s"),
    # the finish straight
    (690, 0, "l"), (690, 15, "l"),
]
JUMP_LIP_X = 560
FINISH_X = 640
START = (0, 1.6)
# The destructible world: obstacles (x, kind), towers (x, kind) and saws (x).
OBSTACLES = [(25, 'C'), (140, 'F'), (185, 'F'), (352, 'C'), (410, 'C'), (500, 'F')]
TOWERS = [(622, 'T')]
SAWS = []
# Enemies: standing figures (x, "Z" zombie or "R" trooper), enemy vehicles (x, "V" or "VR" with a
# trooper riding), and the stretches over drops where flying zombies spawn (x0, x1). A stock car
# finishes this level with a few litres to spare, and every figure or vehicle it must push costs some:
# the figures stand on flat or falling ground, never at the foot of a climb (the hill at 290, the
# run-up to the jump); the enemy vehicle starts behind the car (it drives the same way, slower, after
# the opening shot has shown it), the tower stands on the finish straight, the obstacles are light ones.
ENEMIES = [(90, 'Z'), (120, 'Z'), (305, 'Z'), (335, 'R'), (630, 'R')]
VEHICLES = [(-18, 'V')]
FLY_AREAS = [(360, 400)]
# A sentry post past the crest of the hill at 290 (x, its deck's top).
SENTRY_POSTS = [(297, 11.3)]


def main():
    pts, objects = mapgen.level_objects(PROFILE, START, JUMP_LIP_X, FINISH_X, backdrop_end=760, look_ahead=36.0, look=1)
    world.place(objects, pts, OBSTACLES, TOWERS, SAWS, ENEMIES, VEHICLES, FLY_AREAS, SENTRY_POSTS)
    mapgen.write_scene("Map_1", pts, objects)


if __name__ == "__main__":
    main()
