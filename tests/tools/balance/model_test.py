#!/usr/bin/env python3
"""The balance tool's player model and drive check: what the model buys, when it saves for a map, the
garage's price rule, and that a drive which moved coins, stages or maps against the rules is caught."""
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools", "balance"))
import balance  # noqa: E402

ENGINE, STABS, TRANSMISSION, FUEL, ARMOR, WEAPON, WHEEL = range(7)
MAPS = ["Map_1", "Map_2", "Map_3"]


def car(counts=(4, 4, 5, 8, 3, 1, 5), bases=(50, 60, 88, 50, 110, 300, 100)):
    return balance.CarFacts("Car_1", counts, bases, [1.3] * 7)


def progress(coins=0, stages=(0,) * 7, unlocks=(True, False, False), completed=(False,) * 3, current=0):
    return balance.Progress(coins, stages, unlocks, completed, current)


class PriceTest(unittest.TestCase):
    def test_factors_of_the_default_multiplier(self):
        self.assertEqual([balance.stage_price(1.3, s, 1) for s in range(10)], [1, 2, 3, 5, 6, 7, 9, 10, 11, 13])
        self.assertEqual([car().price(ENGINE, s) for s in range(4)], [50, 100, 150, 250])


class NextPurchaseTest(unittest.TestCase):
    def test_the_part_lacking_most_stages_then_the_cheapest(self):
        cases = [  # stages, budget, part bought (None: nothing)
            ((0,) * 7, 1000, FUEL),  # eight stages to buy, more than any other part
            ((0, 0, 0, 3, 0, 0, 0), 1000, TRANSMISSION),  # five each: transmission 88 before fuel 250, wheels 100
            ((0, 0, 1, 3, 0, 0, 0), 1000, WHEEL),
            ((0, 0, 0, 0, 0, 0, 0), 49, None),  # fuel costs 50: it saves rather than buy something else
            ((0, 0, 0, 0, 0, 0, 0), 50, FUEL),  # exactly the price
            ((4, 4, 5, 8, 3, 1, 5), 10**6, None),  # everything bought
            ((4, 4, 5, 8, 3, 0, 5), 299, None),
            ((4, 4, 5, 8, 3, 0, 5), 300, WEAPON),
        ]
        for stages, budget, want in cases:
            with self.subTest(stages=stages, budget=budget):
                self.assertEqual(balance.next_purchase(car(), list(stages), budget), want)

    def test_a_part_without_stages_is_never_bought(self):
        unarmed = car(counts=(1, 1, 1, 1, 1, 0, 1))
        self.assertIsNone(balance.next_purchase(unarmed, [1, 1, 1, 1, 1, 0, 1], 10**6))


class PlanTest(unittest.TestCase):
    def test_garage_visits(self):
        prices = [0, 200, 400]
        cases = [  # name, progress, map bought, map chosen, stages bought, coins left, saving for
            ("first drive: nothing to buy", progress(), None, 0, [], 0, None),
            ("map 1 not finished: every coin to upgrades", progress(coins=160), None, 0, [FUEL, FUEL], 10, None),
            ("map 1 finished, map 2 out of reach: saves", progress(coins=150, completed=(True, False, False)),
             None, 0, [], 150, 1),
            ("map 2 bought, the rest to upgrades", progress(coins=260, completed=(True, False, False)),
             1, 1, [FUEL], 10, None),
            ("map 2 open but not chosen: chosen", progress(coins=0, unlocks=(True, True, False),
                                                         completed=(True, False, False)), None, 1, [], 0, None),
            ("last map finished: upgrades only", progress(coins=50, unlocks=(True,) * 3, completed=(True,) * 3,
                                                          current=2), None, 2, [FUEL], 0, None),
        ]
        for name, p, buy, choose, bought, left, saving in cases:
            with self.subTest(name):
                plan = balance.plan_visit(p, car(), prices)
                self.assertEqual((plan.buy_map, plan.choose_map, [part for part, _ in plan.upgrades],
                                  plan.coins_left, plan.saving_for), (buy, choose, bought, left, saving))
                self.assertEqual(plan.spent(), p.coins - left)


class CheckDriveTest(unittest.TestCase):
    def drive(self, after_coins=110, after_stages=(0, 0, 0, 1, 0, 0, 0), unlocks=(True, True, False),
              completed=(True, True, False), scene="Map_2", finish=50.0, paid=(10, 20), earned=100):
        before = progress(coins=260, completed=(True, False, False))
        plan = balance.plan_visit(before, car(), [0, 200, 400])  # buys map 2 (200) and a fuel stage (50)
        level = {"finishTime": finish, "resultShown": True, "message": "Completed!" if finish else "",
                 "earned": earned, "paid": {"countShotDown": paid[0], "countDamagedPart": paid[1]}}
        report = {"scene": scene, "level": level}
        after = progress(after_coins, after_stages, unlocks, completed, current=1)
        return balance.check_drive(before, plan, MAPS, report, after, 3)

    def test_a_drive_by_the_rules_passes(self):
        self.assertEqual(self.drive(), [])
        self.assertEqual(self.drive(completed=(True, False, False), finish=None), [])

    def test_each_broken_rule_is_caught(self):
        cases = [
            ("coins", dict(after_coins=111)),
            ("payout", dict(earned=99, after_coins=109)),  # not 8 x 10 + 20
            ("stages", dict(after_stages=(0, 0, 0, 2, 0, 0, 0))),
            ("stages", dict(after_stages=(0,) * 7)),
            ("bought but not open", dict(unlocks=(True, False, False))),
            ("completed", dict(completed=(True, False, False))),
            ("completed", dict(finish=None)),
            ("ended in", dict(scene="Garage")),
        ]
        for words, fault in cases:
            with self.subTest(fault=fault):
                problems = self.drive(**fault)
                self.assertTrue(any(words in p for p in problems), problems)


class MapsKeyTest(unittest.TestCase):
    def test_decode(self):
        self.assertEqual(balance.decode_maps(None, 3), ([True, False, False], [False] * 3))
        self.assertEqual(balance.decode_maps("0*True*True;0*True*False;", 3),
                         ([True, True, False], [True, False, False]))


if __name__ == "__main__":
    unittest.main()
