#!/usr/bin/env python3
"""The balance tool's campaign, shortened to the first two maps: from an empty save, the player model
buys through the garage's real buttons and the autopilot drives, until Map_2 is completed. Every drive's
coins, stages and maps must have moved exactly by the rules, and the saved progress at the end must be
what the purchases and payouts add up to.

    balance_campaign_test.py BINARY
"""
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "balance"))
import balance  # noqa: E402

BINARY = None
MAPS = 2
# Long enough for a stock car to reach Map_2's finish or to run dry.
LEVEL_SECONDS = 160


class CampaignTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="balance-campaign-")
        runner = balance.GameRunner(BINARY, workdir=cls.tmp.name)
        cls.facts = balance.read_facts(os.path.join(ROOT, "content"), runner.scenes())
        campaign = balance.Campaign(runner, cls.facts, maps=MAPS, max_drives=40, level_seconds=LEVEL_SECONDS,
                                    log=lambda line: print(line, flush=True))
        cls.result = campaign.play()
        cls.final = campaign.progress()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_the_first_two_maps_are_completed_by_the_rules(self):
        r = self.result
        self.assertEqual(r["problems"], [])
        self.assertTrue(r["complete"], r["stuck"])
        self.assertEqual(self.final.completed[:MAPS], [True] * MAPS)
        self.assertEqual(r["steps"][-1]["map"], "Map_%d" % MAPS)
        self.assertEqual(r["steps"][-1]["end"], "finished")

    def test_coins_and_stages_add_up_from_an_empty_save(self):
        steps, car = self.result["steps"], self.facts.cars[0]
        coins, stages, bought_maps = 0, [0] * len(balance.PARTS), []
        words = [w for _, w in balance.PARTS]
        for s in steps:
            with self.subTest(drive=s["drive"]):
                self.assertEqual(s["coinsBefore"], coins)
                if s["boughtMap"]:
                    index = self.facts.maps.index(s["boughtMap"])
                    self.assertEqual(s["mapPrice"], self.facts.map_prices[index])
                    bought_maps.append(s["boughtMap"])
                    coins -= s["mapPrice"]
                for word, price in s["upgrades"]:
                    part = words.index(word)
                    self.assertEqual(price, car.price(part, stages[part]))
                    stages[part] += 1
                    coins -= price
                self.assertGreaterEqual(coins, 0)
                if s["end"] != "timeout":
                    self.assertEqual(s["payout"], 8 * s["downed"] + s["damaged"])
                coins += s["payout"]
                self.assertEqual(s["coinsAfter"], coins)
                self.assertEqual([s["stages"][w] for w in words], stages)
        self.assertEqual(bought_maps, ["Map_2"])
        self.assertEqual((self.final.coins, self.final.stages), (coins, stages))
        self.assertEqual(self.final.unlocks[:MAPS], [True] * MAPS)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
