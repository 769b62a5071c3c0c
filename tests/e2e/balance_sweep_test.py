#!/usr/bin/env python3
"""A small grid of the balance tool's sweep through the real binary: drives that each run 300 s of game
time past their result, chosen among those where the level used to go on after the result (troopers,
ragdolls and enemy vehicles killing the driver of a finished car, the parked car shoved along). After
every result nothing changes: headline, payout, health, the map's completion, the car's place. And on
Map_4 the plates of Car_1 stop at least half the bullets that reach an unarmored driver up to the
finish. `./dev sweep` runs the whole grid.

    balance_sweep_test.py BINARY
"""
import concurrent.futures
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "balance"))
import balance  # noqa: E402

BINARY = None
JOBS = 4
# (car, map, preset, seed): drives where the level used to go on after the result: finished cars whose
# driver was killed or hurt and whose car was shoved along afterwards, an empty tank whose headline
# turned into a death, a dead driver whose health went on dropping while the car rolled on.
CASES = (("Car_1", "Map_4", "full", 1),
         ("Car_1", "Map_1", "stock", 1),
         ("Texto", "Map_1", "stock", 1),
         ("Car_1", "Map_2", "stock", 1),
         ("Car_2", "Map_5", "full", 4))
ARMOR_SEEDS = range(1, 9)


class SweepTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="balance-sweep-")
        cls.runner = balance.GameRunner(BINARY, workdir=cls.tmp.name)
        content = os.path.join(ROOT, "content")
        cls.facts = balance.read_facts(content, cls.runner.scenes())
        cls.cars = {c.name: (i, c) for i, c in balance.sweep_cars(cls.facts, content)}
        cls.pool = concurrent.futures.ThreadPoolExecutor(max_workers=JOBS)

    @classmethod
    def tearDownClass(cls):
        cls.pool.shutdown()
        cls.tmp.cleanup()

    def test_nothing_changes_after_the_result(self):
        def drive(case):
            car, name, preset, seed = case
            index, facts = self.cars[car]
            return balance.sweep_drive(self.runner, self.facts, index, facts, self.facts.maps.index(name), preset,
                                       seed)
        for case, row in zip(CASES, self.pool.map(drive, CASES)):
            with self.subTest(case=case):
                self.assertEqual(row["problems"], [])
                self.assertIsNotNone(row["resultTime"], "the drive reached no result")
                self.assertIsNone(row["blowUp"])
                self.assertEqual(row["changes"], [], "changed in the 300 s after the result")

    def test_armor_stops_half_the_bullets_that_reach_the_driver(self):
        check = balance.armor_check(self.runner, self.facts, self.pool, ARMOR_SEEDS)
        self.assertGreater(check["hitsArmor0"], 0, "no bullet reached the unarmored driver: nothing measured")
        self.assertLessEqual(2 * check["hitsArmorFull"], check["hitsArmor0"], check)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
