#!/usr/bin/env python3
"""Writes content/scenes/Map_4.json: the fourth level, longer than the third: tower fields one after the
other, trooper nests on the plateaus above them, a pit, a staircase of drops and the big final jump.

Run from the repository root: python3 tools/mapgen/make_map_4.py
"""
import mapgen
import world

# Ground profile, left to right: (x, y, shape of the stretch that ends here: "s" smooth, "l" straight).
PROFILE = [
    (-30, 15, "l"), (-30, 0, "l"), (40, 0, "l"),
    # hills at once
    (60, 3, "s"), (85, 0, "s"), (110, 5, "s"), (135, 0, "s"),
    # a kicker into the first tower field
    (150, 0, "l"), (165, 4, "l"), (166, 4, "l"), (167, 0, "l"),
    (300, 0, "l"),
    # a climb to the first trooper nest, a plateau, and down into a valley
    (345, 10, "s"), (410, 10, "l"), (455, 0, "s"),
    (470, 0, "l"), (498, -6, "s"), (525, 0, "s"),
    # washboard
    (540, 1.5, "s"), (550, 0, "s"), (560, 1.5, "s"), (570, 0, "s"), (580, 1.5, "s"), (590, 0, "s"),
    # a ramp over a pit
    (640, 0, "l"), (660, 5, "l"), (662, 5, "l"), (663, -3, "l"), (690, -3, "l"), (705, 0, "s"),
    # the second tower field, on the flat
    (820, 0, "l"),
    # a mountain with the second trooper nest on its shoulder
    (870, 12, "s"), (905, 9, "s"), (950, 16, "s"), (1020, 16, "l"), (1110, 0, "s"),
    # a staircase of drops
    (1120, 0, "l"), (1121, -2, "l"), (1145, -2, "l"), (1146, -4, "l"), (1170, -4, "l"), (1195, 0, "s"),
    # the third tower field, then big hills
    (1270, 0, "l"), (1300, 6, "s"), (1330, 2, "s"), (1365, 8, "s"), (1400, 0, "s"),
    # run-up and the big jump
    (1470, 0, "l"), (1492, 7, "l"), (1494, 7, "l"), (1495, -6, "l"), (1526, -6, "l"), (1548, -1, "s"),
    (1558, 0, "s"),
    # the finish straight
    (1690, 0, "l"), (1690, 15, "l"),
]
JUMP_LIP_X = 1494
FINISH_X = 1640
START = (0, 1.6)
# The destructible world: obstacles (x, kind), towers (x, kind) and saws (x). Three tower fields: after
# the kicker, on the flat before the mountain and after the drops; each has its wall of obstacles.
OBSTACLES = [(20, 'C'), (35, 'F'), (180, 'B'), (195, 'C'), (255, 'F'), (275, 'S'), (600, 'S'), (720, 'B'),
             (745, 'C'), (780, 'F'), (1205, 'B'), (1225, 'C'), (1255, 'F'), (1440, 'S'), (1455, 'F')]
TOWERS = [(210, 'T'), (235, 'TT'), (265, 'T'), (730, 'TT'), (760, 'T'), (795, 'TT'), (1212, 'T'), (1240, 'TT'),
          (1610, 'T')]
SAWS = [243, 1425]
# Enemies: standing figures (x, "Z" zombie or "R" trooper), enemy vehicles (x, "V" or "VR" with a
# trooper riding), and the stretches over drops where flying zombies spawn (x0, x1). The trooper nests
# stand on the plateaus above the tower fields and at the finish, the zombies inside the fields: where
# the car comes slowly, so their limbs do not strike the driver hard.
ENEMIES = [(48, 'Z'), (200, 'Z'), (285, 'Z'), (375, 'R'), (390, 'R'), (750, 'Z'), (985, 'R'), (1000, 'R'),
           (1230, 'Z'), (1620, 'R')]
VEHICLES = [(-18, 'V'), (612, 'VR')]
FLY_AREAS = [(663, 705), (1495, 1548)]
# A sentry post past the crest of the hill at 1365 (x, its deck's top).
SENTRY_POSTS = [(1372.5, 11.0)]


def main():
    # The jump is Map_3's: the same wider shot.
    pts, objects = mapgen.level_objects(PROFILE, START, JUMP_LIP_X, FINISH_X, backdrop_end=1760,
                                        look_ahead=46.0, trigger_lens=(9.0, 19.0), look=4)
    world.place(objects, pts, OBSTACLES, TOWERS, SAWS, ENEMIES, VEHICLES, FLY_AREAS, SENTRY_POSTS)
    mapgen.write_scene("Map_4", pts, objects)


if __name__ == "__main__":
    main()
