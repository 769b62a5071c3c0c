#!/usr/bin/env python3
"""Writes content/scenes/Map_3.json: the third level, the longest, with mountain climbs, a staircase of
drops, two kickers in a row, a long gap and the biggest final jump.

Run from the repository root: python3 tools/mapgen/make_map_3.py
"""
import mapgen
import world

# Ground profile, left to right: (x, y, shape of the stretch that ends here: "s" smooth, "l" straight).
PROFILE = [
    (-30, 15, "l"), (-30, 0, "l"), (40, 0, "l"),
    # hills at once
    (60, 4, "s"), (80, 0, "s"), (105, 6, "s"), (130, 0, "s"),
    # two kickers in a row
    (150, 0, "l"), (164, 3.5, "l"), (165, 3.5, "l"), (166, 0, "l"),
    (200, 0, "l"), (216, 4.5, "l"), (217, 4.5, "l"), (218, 0, "l"),
    # a mountain: a long climb, a plateau, a long way down
    (250, 0, "l"), (300, 12, "s"), (330, 10, "s"), (380, 15, "s"), (420, 14, "s"), (520, 0, "s"),
    # a staircase of drops
    (530, 0, "l"), (531, -2, "l"), (555, -2, "l"), (556, -4, "l"), (575, -4, "l"),
    (598, 0, "s"),
    # washboard
    (610, 1.5, "s"), (620, 0, "s"), (630, 1.5, "s"), (640, 0, "s"), (650, 1.5, "s"), (660, 0, "s"),
    (670, 1.5, "s"), (680, 0, "s"),
    # a long gap
    (720, 0, "l"), (740, 5, "l"), (742, 5, "l"), (743, -6, "l"), (775, -6, "l"), (790, 0, "s"),
    # deep valleys
    (810, 0, "l"), (845, -7, "s"), (880, 0, "s"), (915, -6, "s"), (955, 0, "s"),
    # a second mountain
    (980, 0, "l"), (1030, 14, "s"), (1060, 9, "s"), (1100, 15, "s"), (1200, 0, "s"),
    # run-up and the biggest jump
    (1250, 0, "l"), (1272, 7, "l"), (1274, 7, "l"), (1275, -6, "l"), (1306, -6, "l"), (1328, -1, "s"),
    (1338, 0, "s"),
    # the finish straight
    (1440, 0, "l"), (1440, 15, "l"),
]
JUMP_LIP_X = 1274
FINISH_X = 1390
START = (0, 1.6)
# The destructible world: obstacles (x, kind), towers (x, kind) and saws (x).
OBSTACLES = [(20, 'C'), (35, 'F'), (172, 'B'), (190, 'C'), (226, 'F'), (238, 'S'), (540, 'B'), (565, 'C'),
             (695, 'S'), (800, 'B'), (960, 'C'), (1215, 'S'), (1235, 'F')]
TOWERS = [(140, 'T'), (972, 'TT')]
SAWS = [196, 1225]
# Enemies: standing figures (x, "Z" zombie or "R" trooper), enemy vehicles (x, "V" or "VR" with a
# trooper riding), and the stretches over drops where flying zombies spawn (x0, x1).
ENEMIES = [(90, 'Z'), (92, 'Z'), (120, 'Z'), (180, 'R'), (260, 'Z'), (262, 'Z'), (350, 'Z'), (352, 'Z'),
           (420, 'R'), (600, 'Z'), (602, 'Z'), (604, 'Z'), (700, 'R'), (830, 'Z'), (832, 'Z'), (900, 'Z'),
           (1000, 'R'), (1150, 'Z'), (1152, 'Z'), (1350, 'R')]
VEHICLES = [(45, 'VR'), (640, 'V')]
FLY_AREAS = [(531, 598), (743, 790), (1275, 1328)]
# A sentry post past the crest of the hill at 1030 (x, its deck's top).
SENTRY_POSTS = [(1038.5, 17.0)]


def main():
    # The biggest jump: some 80 m from the lip to a second after the landing, so a wider shot.
    pts, objects = mapgen.level_objects(PROFILE, START, JUMP_LIP_X, FINISH_X, backdrop_end=1510,
                                        look_ahead=40.0, trigger_lens=(9.0, 19.0), look=3)
    world.place(objects, pts, OBSTACLES, TOWERS, SAWS, ENEMIES, VEHICLES, FLY_AREAS, SENTRY_POSTS)
    mapgen.write_scene("Map_3", pts, objects)


if __name__ == "__main__":
    main()
