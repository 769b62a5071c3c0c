#!/usr/bin/env python3
"""Writes content/scenes/Map_6.json: the last level, the longest: a long climb up a mountain range
that drinks fuel, enemy vehicles on and beyond it, towers and troopers on its ledges, a gap on the
ridge, saws and flying zombies on the way down by a staircase of drops, deep valleys and the big final
jump.

Run from the repository root: python3 tools/mapgen/make_map_6.py
"""
import mapgen
import world

# Ground profile, left to right: (x, y, shape of the stretch that ends here: "s" smooth, "l" straight).
PROFILE = [
    (-30, 15, "l"), (-30, 0, "l"), (40, 0, "l"),
    # rolling hills
    (60, 3, "s"), (85, 0, "s"), (110, 5, "s"), (135, 0, "s"),
    # a kicker
    (150, 0, "l"), (165, 4, "l"), (166, 4, "l"), (167, 0, "l"),
    (220, 0, "l"),
    # the long climb: smooth ramps up from ledge to ledge, each a little higher
    (280, 10, "s"), (330, 10, "l"), (400, 18, "s"), (450, 18, "l"), (530, 26, "s"), (600, 26, "l"),
    (670, 32, "s"), (730, 32, "l"), (820, 38, "s"), (960, 38, "l"),
    # a gap on the ridge
    (1000, 38, "l"), (1018, 42, "l"), (1020, 42, "l"), (1021, 33, "l"), (1050, 33, "l"), (1065, 36, "s"),
    (1120, 40, "s"), (1180, 40, "l"),
    # the way down: a staircase of drops and long slopes
    (1181, 37, "l"), (1205, 37, "l"), (1206, 34, "l"), (1230, 34, "l"), (1290, 24, "s"), (1330, 24, "l"),
    (1331, 20, "l"), (1355, 20, "l"), (1420, 10, "s"), (1470, 10, "l"), (1530, 0, "s"),
    # deep valleys
    (1550, 0, "l"), (1585, -7, "s"), (1620, 0, "s"), (1655, -6, "s"), (1695, 0, "s"),
    # big hills
    (1730, 6, "s"), (1765, 2, "s"), (1800, 9, "s"), (1845, 0, "s"),
    # run-up and the big jump
    (1920, 0, "l"), (1942, 7, "l"), (1944, 7, "l"), (1945, -6, "l"), (1976, -6, "l"), (1998, -1, "s"),
    (2008, 0, "s"),
    # the finish straight
    (2150, 0, "l"), (2150, 15, "l"),
]
JUMP_LIP_X = 1944
FINISH_X = 2100
START = (0, 1.6)
# The destructible world: obstacles (x, kind), towers (x, kind) and saws (x).
OBSTACLES = [(20, 'C'), (35, 'F'), (180, 'B'), (200, 'S'), (320, 'C'), (405, 'F'), (570, 'B'), (720, 'C'),
             (900, 'S'), (1130, 'F'), (1170, 'B'), (1320, 'C'), (1460, 'S'), (1545, 'F'), (1870, 'C'),
             (1900, 'B')]
TOWERS = [(205, 'T'), (412, 'T'), (715, 'T'), (1145, 'TT'), (1465, 'T'), (2070, 'T')]
SAWS = [1100, 1440, 1555]
# Enemies: standing figures (x, "Z" zombie or "R" trooper), enemy vehicles (x, "V" or "VR" with a
# trooper riding), and the stretches over drops where flying zombies spawn (x0, x1). The figures stand
# where the car comes slowly (behind obstacles, at the top of climbs), so their limbs do not strike the
# driver hard. The enemy vehicles drive from the start: the one with the trooper follows the car up the
# climb, the other waits beyond the ridge and rolls down the far side.
ENEMIES = [(48, 'Z'), (420, 'Z'), (560, 'R'), (710, 'Z'), (850, 'R'), (1155, 'Z'), (1450, 'R'), (1600, 'Z')]
VEHICLES = [(62, 'VR'), (1075, 'V')]
FLY_AREAS = [(1181, 1240), (1945, 1998)]


def main():
    # The jump is Map_3's: the same wider shot.
    pts, objects = mapgen.level_objects(PROFILE, START, JUMP_LIP_X, FINISH_X, backdrop_end=2220,
                                        look_ahead=40.0, trigger_lens=(9.0, 19.0), look=6)
    world.place(objects, pts, OBSTACLES, TOWERS, SAWS, ENEMIES, VEHICLES, FLY_AREAS)
    mapgen.write_scene("Map_6", pts, objects)


if __name__ == "__main__":
    main()
