#!/usr/bin/env python3
"""Writes content/scenes/Map_2.json: the second level, longer than the first, with steeper hills, a
double valley, a ramp over a pit, a washboard and a bigger final jump.

Run from the repository root: python3 tools/mapgen/make_map_2.py
"""
import mapgen
import world

# Ground profile, left to right: (x, y, shape of the stretch that ends here: "s" smooth, "l" straight).
PROFILE = [
    (-30, 15, "l"), (-30, 0, "l"), (40, 0, "l"),
    # rolling hills, taller than the first level's
    (60, 3, "s"), (80, 0, "s"), (100, 4, "s"), (120, 0, "s"), (140, 5, "s"), (165, 0, "s"),
    # a kicker
    (180, 0, "l"), (196, 4, "l"), (197, 4, "l"), (198, 0, "l"),
    # a steep climb over two crests
    (230, 0, "l"), (270, 10, "s"), (300, 6, "s"), (330, 12, "s"), (370, 2, "s"), (400, 0, "s"),
    # a double valley
    (420, 0, "l"), (440, -5, "s"), (460, 0, "s"), (482, -5, "s"), (510, 0, "s"),
    # a ramp over a pit
    (530, 0, "l"), (550, 5, "l"), (552, 5, "l"), (553, -3, "l"), (580, -3, "l"), (595, 0, "s"),
    # washboard
    (610, 1.2, "s"), (620, 0, "s"), (630, 1.2, "s"), (640, 0, "s"), (650, 1.2, "s"), (660, 0, "s"),
    # big hills
    (700, 9, "s"), (740, 3, "s"), (780, 11, "s"), (830, 0, "s"),
    # run-up and the big jump
    (880, 0, "l"), (900, 6, "l"), (902, 6, "l"), (903, -5, "l"), (930, -5, "l"), (950, -1, "s"), (960, 0, "s"),
    # the finish straight
    (1060, 0, "l"), (1060, 15, "l"),
]
JUMP_LIP_X = 902
FINISH_X = 1010
START = (0, 1.6)
# The destructible world: obstacles (x, kind), towers (x, kind) and saws (x).
OBSTACLES = [(18, 'C'), (34, 'F'), (170, 'S'), (205, 'B'), (222, 'C'), (405, 'F'), (840, 'B'), (852, 'C'), (866, 'S'),
             (960, 'B'), (990, 'S')]
TOWERS = [(415, 'T'), (522, 'TT')]
SAWS = [228, 975]
# Enemies: standing figures (x, "Z" zombie or "R" trooper), enemy vehicles (x, "V" or "VR" with a
# trooper riding), and the stretches over drops where flying zombies spawn (x0, x1).
ENEMIES = [(90, 'Z'), (92, 'Z'), (150, 'Z'), (152, 'Z'), (154, 'Z'), (240, 'R'), (310, 'Z'), (312, 'Z'),
           (350, 'Z'), (430, 'R'), (470, 'Z'), (472, 'Z'), (600, 'Z'), (602, 'Z'), (690, 'R'), (800, 'Z'),
           (802, 'Z'), (1000, 'R')]
VEHICLES = [(-18, 'VR')]
FLY_AREAS = [(553, 595), (903, 950)]
# A sentry post past the crest of the hill at 330 (x, its deck's top).
SENTRY_POSTS = [(337.5, 15.2)]


def main():
    pts, objects = mapgen.level_objects(PROFILE, START, JUMP_LIP_X, FINISH_X, backdrop_end=1130, look=2)
    world.place(objects, pts, OBSTACLES, TOWERS, SAWS, ENEMIES, VEHICLES, FLY_AREAS, SENTRY_POSTS)
    mapgen.write_scene("Map_2", pts, objects)


if __name__ == "__main__":
    main()
