#!/usr/bin/env python3
"""Writes content/scenes/Map_5.json: the fifth level, longer than the fourth: cliffs and gaps one after
the other, with flying zombies over every drop and saws hanging over the landings, two staircases, a
long washboard and the big final jump.

Run from the repository root: python3 tools/mapgen/make_map_5.py
"""
import mapgen
import world

# Ground profile, left to right: (x, y, shape of the stretch that ends here: "s" smooth, "l" straight).
PROFILE = [
    (-30, 15, "l"), (-30, 0, "l"), (40, 0, "l"),
    # rolling hills
    (60, 4, "s"), (85, 0, "s"), (110, 5, "s"), (135, 0, "s"),
    # a climb to the first cliff, and off it onto a long slope down
    (160, 0, "l"), (210, 9, "s"), (250, 9, "l"), (251, 6, "l"), (300, 0, "s"),
    # a deep valley
    (330, 0, "l"), (365, -8, "s"), (405, 0, "s"),
    # a kicker over a ditch
    (440, 0, "l"), (458, 5, "l"), (460, 5, "l"), (461, -5, "l"), (490, -5, "l"), (510, -1, "s"), (520, 0, "s"),
    # hills, then a second, higher cliff
    (550, 5, "s"), (580, 0, "s"), (620, 0, "l"), (670, 11, "s"), (715, 11, "l"), (716, 7, "l"), (780, 0, "s"),
    # a long washboard
    (795, 0, "l"), (805, 1, "s"), (815, 0, "s"), (825, 1, "s"), (835, 0, "s"), (845, 1, "s"),
    (855, 0, "s"), (865, 1, "s"), (875, 0, "s"),
    # deep valleys
    (900, 0, "l"), (935, -7, "s"), (970, 0, "s"), (1005, -6, "s"), (1045, 0, "s"),
    # a kicker over a long gap
    (1080, 0, "l"), (1100, 5, "l"), (1102, 5, "l"), (1103, -6, "l"), (1134, -6, "l"), (1156, -1, "s"),
    (1166, 0, "s"),
    # a mountain and the third cliff off its far side
    (1190, 0, "l"), (1240, 13, "s"), (1270, 10, "s"), (1310, 15, "s"), (1355, 15, "l"), (1356, 12, "l"),
    (1440, 0, "s"),
    # a staircase of low steps
    (1460, 0, "l"), (1461, -1.5, "l"), (1490, -1.5, "l"), (1491, -3, "l"), (1520, -3, "l"), (1550, 0, "s"),
    # hills
    (1580, 5, "s"), (1610, 0, "s"), (1640, 6, "s"), (1670, 0, "s"),
    # run-up and the big jump
    (1710, 0, "l"), (1732, 7, "l"), (1734, 7, "l"), (1735, -6, "l"), (1766, -6, "l"), (1788, -1, "s"),
    (1798, 0, "s"),
    # the finish straight
    (1930, 0, "l"), (1930, 15, "l"),
]
JUMP_LIP_X = 1734
FINISH_X = 1880
START = (0, 1.6)
# The destructible world: obstacles (x, kind), towers (x, kind) and saws (x). The saws hang over climbs
# and flats, where the car keeps its wheels on the ground and passes under them; what it knocks up flies
# into them.
OBSTACLES = [(20, 'C'), (35, 'S'), (150, 'F'), (310, 'B'), (585, 'C'), (890, 'F'), (1070, 'C'), (1180, 'B'),
             (1450, 'F'), (1690, 'S'), (1700, 'B')]
TOWERS = [(320, 'T'), (592, 'TT'), (1182, 'T'), (1850, 'TT')]
SAWS = [385, 640, 1210, 1455]
# Enemies: standing figures (x, "Z" zombie or "R" trooper), enemy vehicles (x, "V" or "VR" with a
# trooper riding), and the stretches over drops where flying zombies spawn (x0, x1). The figures stand
# where the car comes slowly (behind obstacles, at the top of climbs), so their limbs do not strike the
# driver hard.
ENEMIES = [(48, 'Z'), (230, 'R'), (345, 'Z'), (598, 'Z'), (700, 'R'), (860, 'Z'), (1000, 'Z'), (1330, 'Z'),
           (1860, 'R')]
VEHICLES = [(62, 'VR'), (1080, 'V')]
FLY_AREAS = [(251, 300), (716, 780), (1356, 1440), (1735, 1788)]
# A sentry post past the crest of the hill at 1640 (x, its deck's top).
SENTRY_POSTS = [(1647.5, 9.2)]


def main():
    # The jump is Map_3's: the same wider shot.
    pts, objects = mapgen.level_objects(PROFILE, START, JUMP_LIP_X, FINISH_X, backdrop_end=2000,
                                        look_ahead=40.0, trigger_lens=(9.0, 19.0), look=5)
    world.place(objects, pts, OBSTACLES, TOWERS, SAWS, ENEMIES, VEHICLES, FLY_AREAS, SENTRY_POSTS)
    mapgen.write_scene("Map_5", pts, objects)


if __name__ == "__main__":
    main()
