#!/usr/bin/env python3
"""Balance tool: plays Scrapdrive headless through the real game binary, in parallel processes, and
tabulates what the levels ask of a car and what they pay.

Drives: every map (Map_1 .. Map_N of the scene list) x car (the garage's cars) x upgrade preset (stock:
every stage 0; half: every stage at half its count, rounded down; full: every stage bought), set in the
save before the drive and driven by the autopilot: finished or not and how it ended, the level's time,
fuel left, downed enemies, damaged parts, payout, and the flips with the autopilot's tilt and without it
(pedals only) where the game reports them.

Campaign: a whole campaign from an empty save, played by a simple player model through the game's own
buttons. Each drive is one run of the game from the garage with scripted clicks: the model buys upgrade
stages (next_purchase: the part it lacks most, the cheapest of those; while the next map is purchasable
and not yet affordable it saves for it and buys nothing else), opens the map panel and buys or chooses
the next map when it can, presses start and lets the autopilot drive; the payout is the game's own. Every
drive is checked against the rules: coins after = coins before - the prices paid + 8 x downed + damaged
parts; every bought stage raised by one; the map bought opened and chosen, the map finished marked
completed. The campaign ends when the last map is completed, or at a cap on drives (the player is stuck).

Sweep (--only sweep, `./dev sweep`): every car, the inscription car too, x map x seed (1-8) at stock and
at full stages, each drive run AFTER_RESULT s of game time past its result: per car x map the finishes
and the count of each ending (finished, fuel: ran dry while moving, stood: STAND_LIMIT s or more with the
gas held and fuel left, died, timeout), the drives where anything changed after the result (headline,
payout, health, the map's completion, the car's place), blow-ups; the frame-time p99 of the busiest map;
and the bullets that struck Car_1's driver on Map_4 up to the result without armor and with every plate.

    tools/balance/balance.py --binary build/release/app/scrapdrive [--jobs N] [--out DIR]
        [--only drives|campaign|sweep] [--maps N] [--max-drives N] [--seed N]
        [--cars A,B] [--sweep-maps M,N] [--seeds 1-8] [--presets stock,full] [--no-armor-check]

Writes drives.csv/json, campaign.csv/json, campaign_maps.csv and, where matplotlib is importable,
campaign.png to the output folder (the sweep: sweep.csv/json). Exit status 1 when a drive broke a rule or failed to run, or (with
--require-complete) when the campaign did not complete.
"""
import argparse
import concurrent.futures
import csv
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "soak"))
import soak  # noqa: E402  (the store file's schema, its reader and writer, the sanitizer marks)

# Part kinds in PartName order (the upgrade buttons' click argument), with the word of their stage key.
PARTS = (("Engine", "engine"), ("Stabs", "stabs"), ("Transmission", "transmission"), ("FuelTank", "fuel"),
         ("Armor", "armor"), ("Weapon", "weapon"), ("Wheel", "wheels"))
# Field defaults of the components a template may leave out (game/vehicle/parts.h, car.h and
# game/progress/btn_upgrade_car.h). Each garage visit of the campaign checks the prices they give
# against the prices the garage shows.
DEFAULTS = {"Engine": {"countStage": 4, "price": 50}, "Transmission": {"countStage": 5, "price": 88},
            "FuelTank": {"countStage": 8, "price": 50}, "Stabs": {"countStage": 0, "price": 60},
            "Wheel": {"price": 100}, "Car": {"priceArmor": 110, "priceWeapon": 300},
            "BtnUpgradeCar": {"priceMultiplier": 1.3}}
PRESETS = ("stock", "half", "full")
PAY_PER_DOWNED = 8
COMPLETED = "Completed!"
DIED = "You have died"
# Game time of a drive from the level's load: enough for the longest map, or for the tank to run dry.
LEVEL_SECONDS = 300
# The garage part of a campaign drive: the first click after the opening parade has begun and the upgrade
# buttons have filled, then one click every CLICK_GAP seconds.
FIRST_CLICK = 1.0
CLICK_GAP = 0.25
# Pages the map panel may have before the tool gives up looking for a map's button.
MAX_PAGES = 12


# ----- content facts -----

def load_json(path):
    with open(path) as f:
        return json.load(f)


def component(obj, kind):
    for c in obj.get("components") or []:
        if c.get("type") == kind:
            return c
    return None


def with_defaults(comp, kind):
    merged = dict(DEFAULTS.get(kind, {}))
    merged.update(comp or {})
    return merged


def descendants(obj, active_only=False):
    """The object and its descendants, depth first, in order."""
    yield obj
    for child in obj.get("children") or []:
        if active_only and child.get("active") is False:
            continue
        yield from descendants(child, active_only)


def child_at(obj, path):
    for name in [p for p in path.split("/") if p]:
        obj = next((c for c in obj.get("children") or [] if c.get("name") == name), None)
        if obj is None:
            return None
    return obj


def placed(obj, templates_dir):
    """An object of a scene as placed: a template instance is its template with the overrides of its
    root applied (overrides of its children are not needed here)."""
    if "template" not in obj:
        return obj
    root = json.loads(json.dumps(load_json(os.path.join(templates_dir, obj["template"] + ".json"))))
    for o in obj.get("overrides") or []:
        if o.get("path") in (None, ""):
            for kind, fields in (o.get("components") or {}).items():
                c = component(root, kind)
                if c is not None:
                    c.update(fields)
    for key in ("name", "active"):
        if key in obj:
            root[key] = obj[key]
    return root


class CarFacts:
    """A garage car: its template name (the car key of its stage keys), and per part kind in PartName
    order the stage count and base price."""

    def __init__(self, name, counts, bases, multipliers):
        self.name, self.counts, self.bases, self.multipliers = name, list(counts), list(bases), list(multipliers)

    def price(self, part, stage):
        """The price of buying stage + 1 of a part."""
        return stage_price(self.multipliers[part], stage, self.bases[part])

    def preset(self, name):
        if name == "stock":
            return [0] * len(PARTS)
        if name == "half":
            return [c // 2 for c in self.counts]
        return list(self.counts)

    def to_json(self):
        return {"name": self.name, "parts": {
            word: {"stages": self.counts[i], "prices": [self.price(i, s) for s in range(self.counts[i])]}
            for i, (_, word) in enumerate(PARTS)}}


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def stage_price(multiplier, stage, base):
    """The garage's price of the next stage: truncate(multiplier x (stage + 1)) x base, the product formed
    in single precision."""
    return int(f32(f32(multiplier) * (stage + 1))) * base


def car_facts(template, name, multipliers):
    car = with_defaults(component(template, "Car"), "Car")

    def part(kind, field):
        ref = car.get(field)
        obj = child_at(template, ref["path"]) if isinstance(ref, dict) and "path" in ref else None
        comp = component(obj, kind) if obj else None
        if comp is None:  # no reference: the first such component of the car
            comp = next((component(o, kind) for o in descendants(template) if component(o, kind)), None)
        return with_defaults(comp, kind) if comp is not None else {"countStage": 0, "price": 0}

    engine, stabs = part("Engine", "engine"), part("Stabs", "stabs")
    transmission, fuel = part("Transmission", "transmission"), part("FuelTank", "fuelTank")
    wheel = next((component(o, "Wheel") for o in descendants(template, active_only=True) if component(o, "Wheel")),
                 None)
    wheel = with_defaults(wheel, "Wheel") if wheel is not None else None
    counts = [engine["countStage"], stabs["countStage"], transmission["countStage"], fuel["countStage"],
              len(car.get("armors") or []), len(car.get("weapons") or []),
              max(0, len(wheel.get("wheelSprites") or []) - 1) if wheel else 0]
    bases = [engine["price"], stabs["price"], transmission["price"], fuel["price"], car["priceArmor"],
             car["priceWeapon"], wheel["price"] if wheel else 0]
    return CarFacts(name, counts, bases, multipliers)


class GameFacts:
    """What the content says about the economy: the maps, the garage's cars and the prices."""

    def __init__(self, maps, cars, map_prices):
        self.maps, self.cars, self.map_prices = list(maps), list(cars), list(map_prices)

    def to_json(self):
        return {"maps": self.maps, "mapPrices": self.map_prices, "cars": [c.to_json() for c in self.cars]}


def read_facts(content, scenes):
    """The maps of the scene list (Map_1 .. Map_N, checked to be numbered without a gap), and from the
    garage scene its cars, the upgrade buttons' multipliers and the map prices."""
    numbered = sorted((int(m.group(1)), s) for s in scenes for m in [re.fullmatch(r"Map_([1-9][0-9]*)", s)] if m)
    maps = [s for _, s in numbered]
    if [n for n, _ in numbered] != list(range(1, len(maps) + 1)):
        raise SystemExit("balance: the scene list's maps are not Map_1 .. Map_N: %s" % maps)
    templates = os.path.join(content, "templates")
    garage = load_json(os.path.join(content, "scenes", "Garage.json"))
    # Every object of the scene, a template instance as its template's root (one level deep is enough).
    objects = [placed(o, templates) for top in garage.get("objects") or []
               for o in descendants(placed(top, templates))]
    garage_comp = next((component(o, "Garage") for o in objects if component(o, "Garage")), None)
    maps_comp = next((component(o, "Maps") for o in objects if component(o, "Maps")), None)
    if garage_comp is None or maps_comp is None:
        raise SystemExit("balance: the garage scene has no Garage or no Maps component")
    multipliers = [DEFAULTS["BtnUpgradeCar"]["priceMultiplier"]] * len(PARTS)
    kinds = [k for k, _ in PARTS]
    for o in objects:
        b = component(o, "BtnUpgradeCar")
        if b is not None and b.get("name", "Engine") in kinds:
            multipliers[kinds.index(b.get("name", "Engine"))] = with_defaults(b, "BtnUpgradeCar")["priceMultiplier"]
    cars = []
    for ref in garage_comp.get("cars") or []:
        name = ref["template"]
        cars.append(car_facts(load_json(os.path.join(templates, name + ".json")), name, multipliers))
    prices = list(maps_comp.get("priceMaps") or [])
    if len(prices) < len(maps):
        raise SystemExit("balance: priceMaps lists %d prices for %d maps" % (len(prices), len(maps)))
    return GameFacts(maps, cars, prices[:len(maps)])


# ----- the saved progress -----

def decode_maps(text, count):
    """The "maps" key: per map (record, open, completed); map 0 open when the key says nothing."""
    unlocks, completed = [i == 0 for i in range(count)], [False] * count
    for i, entry in enumerate(p for p in (text or "").split(";") if p):
        fields = [f for f in entry.split("*") if f]
        if i < count and len(fields) >= 3:
            unlocks[i] = fields[1].strip().lower() == "true" or i == 0
            completed[i] = fields[2].strip().lower() == "true"
    return unlocks, completed


class Progress:
    """The player's progress as the store holds it, for one car."""

    def __init__(self, coins, stages, unlocks, completed, current_map):
        self.coins, self.stages = coins, list(stages)
        self.unlocks, self.completed, self.current_map = list(unlocks), list(completed), current_map

    @staticmethod
    def from_store(store, car, map_count):
        def num(key):
            v = store.get(key) or {}
            return v.get("int", 0) if isinstance(v.get("int", 0), int) else 0
        unlocks, completed = decode_maps((store.get("maps") or {}).get("string"), map_count)
        current = num("curMap")
        if not (0 <= current < map_count and unlocks[current]):
            current = 0
        return Progress(num("coins"), [max(0, num(car.name + w)) for _, w in PARTS], unlocks, completed, current)

    def to_json(self):
        return {"coins": self.coins, "stages": {w: s for (_, w), s in zip(PARTS, self.stages)},
                "open": self.unlocks, "completed": self.completed, "currentMap": self.current_map}


# ----- the player model -----

def next_purchase(car, stages, budget):
    """The stage the player model buys next: of the parts it lacks most (the most stages still to buy),
    the cheapest next stage (ties in PartName order). None when every part is bought or that stage costs
    more than the budget."""
    missing = [car.counts[i] - stages[i] for i in range(len(PARTS))]
    if max(missing) <= 0:
        return None
    part = min((i for i in range(len(PARTS)) if missing[i] == max(missing)), key=lambda i: (car.price(i, stages[i]), i))
    return part if car.price(part, stages[part]) <= budget else None


class Plan:
    """One garage visit of the player model: the map bought (or None), the map chosen, the stages bought
    as (part, price) in order, and the coins left."""

    def __init__(self, buy_map, map_price, choose_map, upgrades, coins_left, saving_for):
        self.buy_map, self.map_price, self.choose_map, self.upgrades = buy_map, map_price, choose_map, upgrades
        self.coins_left, self.saving_for = coins_left, saving_for

    def spent(self):
        return self.map_price + sum(p for _, p in self.upgrades)


def plan_visit(progress, car, map_prices):
    """The player model's garage visit. It drives the furthest open map. When that one is completed and
    the next can be bought, it buys the next map if the coins suffice, else saves for it; the coins it
    need not save go to upgrade stages (next_purchase)."""
    coins, stages = progress.coins, list(progress.stages)
    top = max(i for i, u in enumerate(progress.unlocks) if u)
    buy, price, reserve, saving = None, 0, 0, None
    nxt = top + 1
    if nxt < len(map_prices) and progress.completed[top] and not progress.unlocks[nxt]:
        if coins >= map_prices[nxt]:
            buy, price, top = nxt, map_prices[nxt], nxt
            coins -= price
        else:
            reserve, saving = map_prices[nxt], nxt
    upgrades = []
    while True:
        part = next_purchase(car, stages, coins - reserve)
        if part is None:
            break
        upgrades.append((part, car.price(part, stages[part])))
        coins -= upgrades[-1][1]
        stages[part] += 1
    return Plan(buy, price, top, upgrades, coins, saving)


# ----- running the game -----

class GameRunner:
    def __init__(self, binary, content=None, workdir=None):
        self.binary = binary
        self.content = content
        self.workdir = workdir or tempfile.mkdtemp(prefix="scrapdrive-balance-")

    def scenes(self):
        out = subprocess.run([self.binary, "--list-scenes"] + self._content_args(), capture_output=True,
                             text=True, check=True).stdout
        return [line.strip() for line in out.splitlines() if line.strip()]

    def _content_args(self):
        return ["--content", self.content] if self.content else []

    def run(self, tag, save, seconds, seed, scene=None, clicks=(), autopilot=True, extra=(), timeout=None):
        """One run of the game; returns (report, problems). The save file is used in place. Raises
        subprocess.TimeoutExpired (the game killed) after `timeout` seconds of wall time."""
        d = tempfile.mkdtemp(dir=self.workdir, prefix=tag + "_")
        report = os.path.join(d, "report.json")
        cmd = [self.binary, "--headless", "--mute", "--host", "none", "--seed", str(seed), "--seconds",
               "%.2f" % seconds, "--save", save, "--report", report] + self._content_args() + list(extra)
        if scene:
            cmd += ["--scene", scene]
        if autopilot:
            cmd.append("--autopilot")
        if clicks:
            script = os.path.join(d, "input.txt")
            with open(script, "w") as f:
                f.write("".join("%.2f click %s\n" % (t, path) for t, path in clicks))
            cmd += ["--input", script]
        p = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=timeout)
        problems = []
        if p.returncode != 0:
            problems.append("exit status %d: %s" % (p.returncode, p.stderr.strip()[-400:]))
        if any(m in p.stderr for m in soak.SANITIZER_MARKS):
            problems.append("sanitizer report: " + p.stderr[-600:])
        try:
            rep = load_json(report)
        except (OSError, ValueError) as e:
            return None, problems + ["no report (%s): %s" % (" ".join(cmd), e)]
        if not problems:
            shutil.rmtree(d, ignore_errors=True)
        return rep, problems


def outcome(report):
    """How a level drive ended: finished (the car reached the finish, whatever befell the driver after),
    died, fuel (the tank ran dry and the car came to rest), or timeout (still going at the end of the run)."""
    level = (report or {}).get("level") or {}
    if level.get("finishTime") is not None or level.get("message") == COMPLETED:
        return "finished"
    if level.get("driverDead") or level.get("message") == DIED:
        return "died"
    return "fuel" if level.get("resultShown") else "timeout"


def payout_counts(level):
    """Downed enemies and damaged parts as paid out (the counts at the result), else as at exit."""
    paid = level.get("paid") or {}
    return (paid.get("countShotDown", level.get("countShotDown", 0)),
            paid.get("countDamagedPart", level.get("countDamagedPart", 0)))


# ----- drives: map x car x preset -----

# The two ways the autopilot drives: working the tilt buttons to keep the car upright, and the pedals only.
AUTOPILOTS = (("tilt", []), ("pedals", ["--autopilot-tilt", "off"]))


def drive_row(runner, facts, map_index, car_index, preset, seed, level_seconds):
    car = facts.cars[car_index]
    stages = car.preset(preset)
    row = {"map": facts.maps[map_index], "car": car.name, "preset": preset, "problems": []}
    for variant, extra in AUTOPILOTS:
        d = tempfile.mkdtemp(dir=runner.workdir, prefix="save_")
        save = os.path.join(d, "save.db")
        rows = [("result_gdpr", "int", 1), ("curCar", "int", car_index)]
        rows += [(car.name + w, "int", s) for (_, w), s in zip(PARTS, stages)]
        soak.write_store(save, rows)
        rep, problems = runner.run("drive", save, level_seconds, seed, scene=facts.maps[map_index], extra=extra)
        shutil.rmtree(d, ignore_errors=True)
        row["problems"] += ["%s: %s" % (variant, p) for p in problems]
        if rep is None:  # the game failed: the problems say how
            row.update({"finished": False, "end": "error"} if variant == "tilt" else {"finished_" + variant: False})
            continue
        level = rep.get("level") or {}
        flips = level.get("flips")
        row["flips_" + variant] = flips if isinstance(flips, int) else None
        if variant != "tilt":
            row["finished_" + variant] = outcome(rep) == "finished"
            continue
        shown = (rep.get("car") or {}).get("stages") or {}
        want = {w: s for (_, w), s in zip(PARTS, stages)}
        if shown and shown != want:
            row["problems"].append("the car drove with stages %s, the save held %s" % (shown, want))
        downed, damaged = payout_counts(level)
        row.update({"finished": outcome(rep) == "finished", "end": outcome(rep),
                    "time": round(level["finishTime"], 2) if isinstance(level.get("finishTime"), (int, float)) else None,
                    "fuel": round((rep.get("car") or {}).get("fuelAmount", 0.0), 1), "downed": downed,
                    "damaged": damaged, "payout": level.get("earned"), "health": level.get("driverHealth"),
                    "maxAwakeBodies": (rep.get("perf") or {}).get("maxAwakeBodies"),
                    "speedup": round(rep.get("gameTime", 0) / rep["realTime"], 1) if rep.get("realTime") else None})
    return row


DRIVE_COLUMNS = ("map", "car", "preset", "finished", "end", "time", "fuel", "downed", "damaged", "payout",
                 "flips_tilt", "flips_pedals", "finished_pedals", "health", "maxAwakeBodies", "speedup")


# ----- sweep: every car x map x seed at stock and at full, each run long past its result -----

SWEEP_PRESETS = ("stock", "full")
SWEEP_SEEDS = tuple(range(1, 9))
# Game time a sweep drive runs past its result, and the drive's game time when no result comes.
AFTER_RESULT = 300
# A car that stands this long with the gas held and fuel left is stuck.
STAND_LIMIT = 20
# How far the car may move after the result.
PLACE_TOLERANCE = 2.0
# Wall time a sweep drive may take before it counts as frozen.
DRIVE_WALL_SECONDS = 300
# Log lines of a world that lost a body to non-finite numbers or to the world's bounds.
BLOW_UP_MARKS = ("left out of the physics world", "out of the world's bounds")
ENDINGS = ("finished", "fuel", "stood", "died", "timeout")


def sweep_cars(facts, content):
    """The garage's cars and, after them, the inscription car (garage index countCars)."""
    cars = [(i, c) for i, c in enumerate(facts.cars)]
    path = os.path.join(content, "templates", "Texto.json")
    if os.path.exists(path):
        cars.append((len(facts.cars), car_facts(load_json(path), "Texto", facts.cars[0].multipliers)))
    return cars


def after_result_changes(rep):
    """What differs at the end of the run from what the result panel showed as it opened: the headline,
    the payout, the driver's health, the map's completion, and the car's place (from where the car was
    parked after the result, else from where it stood at the result)."""
    level = rep.get("level") or {}
    result = level.get("result")
    if not result:
        return []
    changes = []
    for key, what in (("message", "headline"), ("earned", "payout"), ("driverHealth", "health")):
        if level.get(key) != result.get(key):
            changes.append("%s %s -> %s" % (what, result.get(key), level.get(key)))
    scene = rep.get("scene") or ""
    index = int(scene.split("_")[1]) - 1 if re.fullmatch(r"Map_[1-9][0-9]*", scene) else None
    if index is not None:
        _, completed = decode_maps(((rep.get("store") or {}).get("maps") or {}).get("string"), index + 1)
        if completed[index] != (result.get("message") == COMPLETED):
            changes.append("map completed %s under the headline %r" % (completed[index], result.get("message")))
    car = rep.get("car") or {}
    parked = level.get("parked") or {}
    ref = (parked.get("x"), parked.get("y")) if parked.get("x") is not None else (result.get("carX"),
                                                                                   result.get("carY"))
    if None not in ref and isinstance(car.get("x"), (int, float)) and isinstance(car.get("y"), (int, float)):
        moved = ((car["x"] - ref[0]) ** 2 + (car["y"] - ref[1]) ** 2) ** 0.5
        if moved > PLACE_TOLERANCE:
            changes.append("car moved %.1f m" % moved)
    return changes


def blow_up(rep, frozen):
    """Why the run's world blew up, or None."""
    if frozen:
        return "froze (more than %d s of wall time)" % DRIVE_WALL_SECONDS
    car = rep.get("car") or {}
    for key in ("x", "y"):
        v = car.get(key)
        if not isinstance(v, (int, float)) or v != v or abs(v) > 1e6:
            return "car %s = %s" % (key, v)
    lost = [line for line in rep.get("log") or [] if any(m in line for m in BLOW_UP_MARKS)]
    if lost:
        return "%d bodies lost: %s" % (len(lost), lost[0][:120])
    return None


def sweep_ending(rep):
    """finished, died (while driving), stood (stood STAND_LIMIT s or more with the gas held and fuel
    left), fuel (ran dry while moving), or timeout (no result, never stuck that long)."""
    level = rep.get("level") or {}
    message = (level.get("result") or {}).get("message", level.get("message"))
    if level.get("resultShown") and message == COMPLETED:
        return "finished"
    if level.get("resultShown") and message == DIED:
        return "died"
    if (level.get("longestStand") or 0) >= STAND_LIMIT:
        return "stood"
    return "fuel" if level.get("resultShown") else "timeout"


def sweep_drive(runner, facts, car_index, car, map_index, preset, seed, stages=None, after=AFTER_RESULT,
                seconds=LEVEL_SECONDS + AFTER_RESULT):
    """One sweep drive: until the result and `after` s of game time past it (first `seconds` of game
    time, then once more as long as needed when the result came late)."""
    stages = car.preset(preset) if stages is None else stages
    name = facts.maps[map_index]
    row = {"map": name, "car": car.name, "preset": preset, "seed": seed, "problems": []}
    d = tempfile.mkdtemp(dir=runner.workdir, prefix="sweep_")
    rep, frozen = None, False
    for _ in range(2):  # once more, longer, when the result came late
        save = os.path.join(d, "save.db")
        if os.path.exists(save):
            os.remove(save)
        rows = [("result_gdpr", "int", 1), ("curCar", "int", car_index)]
        rows += [(car.name + w, "int", s) for (_, w), s in zip(PARTS, stages)]
        soak.write_store(save, rows)
        try:
            rep, problems = runner.run("sweep", save, seconds, seed, scene=name, timeout=DRIVE_WALL_SECONDS)
        except subprocess.TimeoutExpired:
            rep, problems, frozen = {}, [], True
            break
        row["problems"] = problems
        if rep is None:
            break
        result = (rep.get("level") or {}).get("result") or {}
        if result.get("time") is None or rep.get("gameTime", 0) - result["time"] >= after:
            break
        seconds = result["time"] + after + 1
    shutil.rmtree(d, ignore_errors=True)
    if rep is None:
        row.update({"end": "error", "changes": [], "blowUp": None})
        return row
    level = rep.get("level") or {}
    result = level.get("result") or {}
    row.update({"end": "blow-up" if frozen else sweep_ending(rep), "changes": [] if frozen else after_result_changes(rep),
                "blowUp": blow_up(rep, frozen), "resultTime": result.get("time"),
                "finishTime": level.get("finishTime"),
                "bulletHits": result.get("bulletHits", level.get("bulletHits")),
                "longestStand": level.get("longestStand"),
                "standX": level.get("longestStandX"),
                "frameP99": ((rep.get("perf") or {}).get("frameMs") or {}).get("p99"),
                "maxAwakeBodies": (rep.get("perf") or {}).get("maxAwakeBodies"),
                "maxPieceSpeed": (rep.get("world") or {}).get("maxPieceSpeed")})
    return row


def sweep_table(rows):
    """Per car x map: finishes out of the seeds at stock and at full, and the count of each ending, of
    drives changed after the result and of blow-ups; a line of totals under it."""
    groups = {}
    for r in rows:
        groups.setdefault((r["car"], r["map"]), []).append(r)
    out = []
    for (car, name), rs in list(groups.items()) + [(("all", "all"), rows)]:
        line = {"car": car, "map": name}
        for preset in SWEEP_PRESETS:
            of = [r for r in rs if r["preset"] == preset]
            line[preset] = "%d/%d" % (sum(r["end"] == "finished" for r in of), len(of))
        for e in ENDINGS:
            line[e] = sum(r["end"] == e for r in rs)
        line["changed"] = sum(bool(r["changes"]) for r in rs)
        line["blowUp"] = sum(bool(r["blowUp"]) for r in rs)
        out.append(line)
    return out


SWEEP_COLUMNS = ("car", "map") + SWEEP_PRESETS + ENDINGS + ("changed", "blowUp")


# The drives of the armor check: long enough for a car at full stages to finish the map.
ARMOR_CHECK_SECONDS = 200


def armor_check(runner, facts, pool, seeds, car_index=0, map_name="Map_4"):
    """The bullets that struck the driver up to the result on one map, for one car at full stages with
    armor 0 and with every plate, over the seeds."""
    if map_name not in facts.maps:
        return None
    car = facts.cars[car_index]
    armor = [w for _, w in PARTS].index("armor")
    bare = car.preset("full")
    bare[armor] = 0
    runs = [(seed, stages) for seed in seeds for stages in (bare, car.preset("full"))]
    rows = list(pool.map(lambda t: sweep_drive(runner, facts, car_index, car, facts.maps.index(map_name),
                                               "full", t[0], t[1], after=0, seconds=ARMOR_CHECK_SECONDS),
                         runs))
    hits = [sum(r.get("bulletHits") or 0 for r in rows[k::2]) for k in (0, 1)]
    return {"car": car.name, "map": map_name, "seeds": list(seeds), "hitsArmor0": hits[0],
            "hitsArmorFull": hits[1], "finished": [r["end"] == "finished" for r in rows]}


def parse_list(text, names=None):
    """"1-8" or "1,3,5" as integers; with names, a comma list of names (all of them when empty)."""
    if names is not None:
        want = [t for t in (text or "").split(",") if t]
        bad = [t for t in want if t not in names]
        if bad:
            raise SystemExit("balance: unknown %s (known: %s)" % (", ".join(bad), ", ".join(names)))
        return want or list(names)
    values = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        values += list(range(int(a), int(b or a) + 1))
    return values


def run_sweep(runner, facts, content, args):
    cars = sweep_cars(facts, content)
    car_names = [c.name for _, c in cars]
    wanted_cars = parse_list(args.cars, car_names)
    maps = parse_list(args.sweep_maps, facts.maps)
    seeds = parse_list(args.seeds)
    presets = parse_list(args.presets, SWEEP_PRESETS)
    tasks = [(i, c, facts.maps.index(m), p, seed) for i, c in cars if c.name in wanted_cars for m in maps
             for p in presets for seed in seeds]
    # A car without upgrades drives the same at every preset: each such drive runs once.
    def key(t):
        return t[0], t[2], tuple(t[1].preset(t[3])), t[4]
    unique = list({key(t): t for t in tasks}.values())
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        driven = dict(zip(map(key, unique), pool.map(lambda t: sweep_drive(runner, facts, *t), unique)))
        rows = [dict(driven[key(t)], preset=t[3]) for t in tasks]
        armor = armor_check(runner, facts, pool, seeds) if args.armor_check else None
    print(table(sweep_table(rows), SWEEP_COLUMNS))
    for r in rows:
        notes = r["problems"] + r["changes"] + ([r["blowUp"]] if r["blowUp"] else [])
        if r["end"] == "stood":
            notes.append("stood %.0f s at x %.0f" % (r["longestStand"], r["standX"]))
        if notes:
            print("balance: %s %s %s seed %d (%s): %s" % (r["map"], r["car"], r["preset"], r["seed"], r["end"],
                                                          "; ".join(notes)))
    p99 = {}
    for r in rows:
        if r.get("frameP99") is not None:
            p99.setdefault(r["map"], []).append(r)
    if p99:
        busiest = max(p99, key=lambda m: sum(r["maxAwakeBodies"] or 0 for r in p99[m]) / len(p99[m]))
        values = sorted(r["frameP99"] for r in p99[busiest])
        print("balance: busiest map %s (most awake bodies): frame time p99 median %.3f ms, max %.3f ms" %
              (busiest, values[len(values) // 2], values[-1]))
    if armor:
        print("balance: %s %s full stages, seeds %s: bullets that struck the driver up to the result: %d "
              "without armor, %d with every plate" % (armor["map"], armor["car"], args.seeds, armor["hitsArmor0"],
                                                      armor["hitsArmorFull"]))
    write_json(os.path.join(args.out, "sweep.json"), {"drives": rows, "table": sweep_table(rows), "armor": armor})
    write_csv(os.path.join(args.out, "sweep.csv"), rows, ("map", "car", "preset", "seed", "end", "resultTime",
                                                          "bulletHits", "longestStand", "frameP99", "changes",
                                                          "blowUp"))
    print("balance: %d sweep drives in %.0f s; sweep.json in %s" % (len(rows), time.monotonic() - started,
                                                                    args.out))
    return 1 if any(r["problems"] for r in rows) else 0


# ----- campaign -----

def find(buttons, operation=None, kind=None, argument=None, name=None):
    """The first button with the operation, component kind, bound argument or last path segment given."""
    for b in buttons:
        if operation and operation not in (b.get("operations") or []):
            continue
        if kind and kind not in (b.get("components") or []):
            continue
        if argument is not None and argument not in [x.get("argument") for x in b.get("bindings") or []]:
            continue
        if name and b["path"].rsplit("/", 1)[-1] != name:
            continue
        return b
    return None


class Campaign:
    def __init__(self, runner, facts, car_index=0, maps=None, max_drives=60, seed=1, level_seconds=LEVEL_SECONDS,
                 log=print):
        self.runner, self.facts, self.car = runner, facts, facts.cars[car_index]
        self.car_index = car_index
        self.map_count = min(maps or len(facts.maps), len(facts.maps))
        self.max_drives, self.seed, self.level_seconds, self.log = max_drives, seed, level_seconds, log
        self.dir = tempfile.mkdtemp(dir=runner.workdir, prefix="campaign_")
        self.save = os.path.join(self.dir, "save.db")
        self.steps, self.problems = [], []

    def progress(self):
        store = soak.read_store(self.save) if os.path.exists(self.save) else {}
        return Progress.from_store(store, self.car, len(self.facts.maps))

    def look(self, clicks, seed):
        """The garage after the clicks, on a copy of the save (nothing of it is kept)."""
        d = tempfile.mkdtemp(dir=self.dir, prefix="look_")
        copy = os.path.join(d, "save.db")
        if os.path.exists(self.save):
            shutil.copy(self.save, copy)
        t_end = (clicks[-1][0] if clicks else FIRST_CLICK) + CLICK_GAP * 2
        rep, problems = self.runner.run("look", copy, t_end, seed, scene="Garage", clicks=clicks, autopilot=False)
        shutil.rmtree(d, ignore_errors=True)
        if rep is None or problems:
            raise RuntimeError("garage look failed: %s" % "; ".join(problems))
        return rep

    def map_clicks(self, garage, index, seed):
        """The clicks from the garage to map `index`'s button: open the map panel and turn its pages until
        the button named after the map's scene shows."""
        open_maps = find(garage["buttons"], operation="OpenMaps")
        if not open_maps:
            raise RuntimeError("the garage shows no button that opens the map panel")
        t = FIRST_CLICK
        clicks = [(t, open_maps["path"])]
        for _ in range(MAX_PAGES):
            rep = self.look(clicks, seed)
            button = find(rep["buttons"], kind="BtnMap", name=self.facts.maps[index])
            if button:
                return clicks + [(clicks[-1][0] + CLICK_GAP, button["path"])]
            nxt = next((b for b in rep["buttons"] if "next" in b["path"].rsplit("/", 1)[-1].lower()), None)
            if not nxt:
                break
            clicks.append((clicks[-1][0] + CLICK_GAP, nxt["path"]))
        raise RuntimeError("the map panel shows no button for %s" % self.facts.maps[index])

    def check_prices(self, garage, progress):
        """The garage's price texts against the model's prices."""
        problems = []
        texts = {t["path"]: t.get("text") for t in garage.get("texts") or []}
        for i, (kind, _) in enumerate(PARTS):
            b = find(garage["buttons"], kind="BtnUpgradeCar", argument=str(i))
            if not b:
                problems.append("no upgrade button for %s" % kind)
                continue
            shown = [v for p, v in texts.items() if p.startswith(b["path"] + "/")]
            want = "MAX" if progress.stages[i] >= self.car.counts[i] else str(self.car.price(i, progress.stages[i]))
            if want not in shown:
                problems.append("%s: the garage shows %s, the model's price is %s" % (kind, shown, want))
        return problems

    def drive(self, n):
        before = self.progress()
        plan = plan_visit(before, self.car, self.facts.map_prices[:self.map_count])
        seed = self.seed + n
        garage = self.look([], seed)
        problems = self.check_prices(garage, before)
        clicks = []
        if plan.choose_map != before.current_map:
            clicks += self.map_clicks(garage, plan.choose_map, seed)
            back = find(garage["buttons"], operation="OpenGarage")
            clicks.append((clicks[-1][0] + CLICK_GAP, back["path"]))
        t = clicks[-1][0] if clicks else FIRST_CLICK - CLICK_GAP
        for part, _ in plan.upgrades:
            t += CLICK_GAP
            clicks.append((t, find(garage["buttons"], kind="BtnUpgradeCar", argument=str(part))["path"]))
        start = find(garage["buttons"], operation="GOOO")
        t += CLICK_GAP
        clicks.append((t, start["path"]))
        rep, run_problems = self.runner.run("campaign", self.save, t + self.level_seconds, seed, scene="Garage",
                                            clicks=clicks)
        problems += run_problems
        after = self.progress()
        step = {"drive": n, "map": self.facts.maps[plan.choose_map], "coinsBefore": before.coins,
                "boughtMap": self.facts.maps[plan.buy_map] if plan.buy_map is not None else None,
                "mapPrice": self.facts.map_prices[plan.buy_map] if plan.buy_map is not None else 0,
                "upgrades": [[PARTS[p][1], price] for p, price in plan.upgrades],
                "savingFor": self.facts.maps[plan.saving_for] if plan.saving_for is not None else None,
                "coinsAfterPurchases": plan.coins_left, "stages": after.to_json()["stages"],
                "end": outcome(rep), "downed": 0, "damaged": 0, "payout": 0, "coinsAfter": after.coins}
        if rep is not None:
            level = rep.get("level") or {}
            step["downed"], step["damaged"] = payout_counts(level)
            step["payout"] = level.get("earned") or 0
            problems += soak.check_store(self.save, rep.get("store") or {})
            problems += check_drive(before, plan, self.facts.maps, rep, after, self.map_count)
        step["problems"] = problems
        self.steps.append(step)
        self.log("campaign: drive %d %s, coins %d -> %d (bought %s%s), %s, payout %d" % (
            n, step["map"], before.coins, after.coins,
            ", ".join("%s %d" % (w, p) for w, p in step["upgrades"]) or "nothing",
            ", %s %d" % (step["boughtMap"], step["mapPrice"]) if step["boughtMap"] else "", step["end"],
            step["payout"]) + ("  PROBLEMS: " + "; ".join(problems) if problems else ""))
        return after

    def play(self):
        for n in range(1, self.max_drives + 1):
            after = self.drive(n)
            if self.steps[-1]["problems"]:
                self.problems += ["drive %d: %s" % (n, p) for p in self.steps[-1]["problems"]]
                break
            if all(after.completed[:self.map_count]):
                break
        return self.summary()

    def summary(self):
        last = self.progress()
        complete = all(last.completed[:self.map_count])
        per_map = []
        for i in range(self.map_count):
            name = self.facts.maps[i]
            drives = [s for s in self.steps if s["map"] == name]
            first_finish = next((k for k, s in enumerate(drives) if s["end"] == "finished"), None)
            per_map.append({"map": name, "price": self.facts.map_prices[i], "drives": len(drives),
                            "drivesToPass": first_finish + 1 if first_finish is not None else None,
                            "firstDrive": drives[0]["drive"] if drives else None,
                            "payouts": [s["payout"] for s in drives]})
        stuck = None
        if not complete:
            playing = self.steps[-1]["map"] if self.steps else self.facts.maps[0]
            stuck = {"map": playing, "drives": len(self.steps), "coins": last.coins,
                     "savingFor": self.steps[-1]["savingFor"] if self.steps else None,
                     "stages": last.to_json()["stages"], "rulesBroken": bool(self.problems)}
        return {"car": self.car.name, "maps": self.map_count, "complete": complete, "drives": len(self.steps),
                "stuck": stuck, "perMap": per_map, "steps": self.steps, "problems": self.problems,
                "final": last.to_json()}


def check_drive(before, plan, maps, report, after, map_count):
    """A campaign drive against the rules: what the store holds after it, from what it held before, the
    purchases planned and the level's result."""
    problems = []
    level = report.get("level") or {}
    scene = maps[plan.choose_map]
    if report.get("scene") != scene:
        problems.append("the drive ended in %s, not in %s" % (report.get("scene"), scene))
    downed, damaged = payout_counts(level)
    earned = level.get("earned") or 0
    if level.get("resultShown") and earned != PAY_PER_DOWNED * downed + damaged:
        problems.append("payout %d for %d downed and %d damaged parts" % (earned, downed, damaged))
    spent = plan.spent()
    want = before.coins - spent + earned
    if after.coins != want:
        problems.append("coins %d after the drive, by the rules %d (%d - %d + %d)" %
                        (after.coins, want, before.coins, spent, earned))
    stages = list(before.stages)
    for part, _ in plan.upgrades:
        stages[part] += 1
    if after.stages != stages:
        problems.append("stages %s after the drive, by the purchases %s" % (after.stages, stages))
    if plan.buy_map is not None and not after.unlocks[plan.buy_map]:
        problems.append("%s bought but not open" % maps[plan.buy_map])
    if after.current_map != plan.choose_map:
        problems.append("the chosen map is %s, not %s" % (maps[after.current_map], scene))
    for i in range(len(maps)):
        want_done = before.completed[i] or (i == plan.choose_map and outcome(report) == "finished")
        if after.completed[i] != want_done:
            problems.append("%s: completed is %s after a drive of %s that ended %s" %
                            (maps[i], after.completed[i], scene, outcome(report)))
    opened = [i for i in range(len(maps)) if after.unlocks[i] and not before.unlocks[i]]
    if opened != ([] if plan.buy_map is None else [plan.buy_map]):
        problems.append("maps opened: %s" % [maps[i] for i in opened])
    return problems


CAMPAIGN_COLUMNS = ("drive", "map", "coinsBefore", "boughtMap", "mapPrice", "upgrades", "savingFor",
                    "coinsAfterPurchases", "end", "downed", "damaged", "payout", "coinsAfter")


# ----- output -----

def cell(v):
    if v is None:
        return "-"
    if isinstance(v, bool):
        return "yes" if v else "no"
    if isinstance(v, list):
        return " ".join("%s:%s" % tuple(x) if isinstance(x, list) else str(x) for x in v) or "-"
    return str(v)


def table(rows, columns):
    cells = [[cell(r.get(c)) for c in columns] for r in rows]
    widths = [max([len(c)] + [len(row[i]) for row in cells]) for i, c in enumerate(columns)]
    line = lambda vals: "  ".join(v.rjust(w) if i > 2 else v.ljust(w) for i, (v, w) in enumerate(zip(vals, widths)))
    return "\n".join([line(columns)] + [line(r) for r in cells])


def write_csv(path, rows, columns):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(columns)
        for r in rows:
            w.writerow(["" if r.get(c) is None else cell(r.get(c)) if isinstance(r.get(c), list) else r.get(c)
                        for c in columns])


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f, indent=1, sort_keys=True)
        f.write("\n")


def picture(path, campaign):
    """Coins over the campaign and drives per map; False when matplotlib is not installed."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return False
    steps = campaign["steps"]
    fig, (a, b) = plt.subplots(1, 2, figsize=(12, 4.5))
    # Drive n spends in the garage at n - 0.5 and is paid at n.
    xs, ys = [0], [0]
    for s in steps:
        xs += [s["drive"] - 0.5, s["drive"]]
        ys += [s["coinsAfterPurchases"], s["coinsAfter"]]
    a.plot(xs, ys, color="tab:blue", linewidth=1)
    a.plot(xs[::2], ys[::2], "o", color="tab:blue", markersize=4, label="after the drive's payout")
    a.plot(xs[1::2], ys[1::2], "v", color="tab:orange", markersize=4, label="after the garage's purchases")
    for s in steps:
        if s["boughtMap"]:
            a.axvline(s["drive"] - 0.5, color="grey", linewidth=0.8)
            a.annotate(s["boughtMap"], (s["drive"] - 0.5, a.get_ylim()[1]), rotation=90, va="top", fontsize=8)
    a.set_xlabel("drive")
    a.set_ylabel("coins")
    a.set_title("Coins over the campaign (%s)" % campaign["car"])
    a.legend(fontsize=8)
    names = [m["map"] for m in campaign["perMap"]]
    b.bar(names, [m["drives"] for m in campaign["perMap"]], label="drives")
    b.bar(names, [m["drivesToPass"] or 0 for m in campaign["perMap"]], width=0.4, label="drives to pass")
    b.axhline(5, color="red", linewidth=0.8, linestyle="--")
    b.set_title("Drives per map")
    b.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)
    return True


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--content", default=None, help="content folder (default: the game's own)")
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)), help="game processes at once "
                    "(default: the cores this process may use)")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "balance"))
    ap.add_argument("--only", choices=("drives", "campaign", "sweep"), default=None,
                    help="sweep: every car (the inscription car too) x map x seed at stock and full stages, each "
                    "drive run %d s of game time past its result (not part of the default run)" % AFTER_RESULT)
    ap.add_argument("--cars", default="", help="sweep: the cars, by template name (default: all)")
    ap.add_argument("--sweep-maps", default="", help="sweep: the maps (default: all)")
    ap.add_argument("--seeds", default="%d-%d" % (SWEEP_SEEDS[0], SWEEP_SEEDS[-1]), help="sweep: the seeds")
    ap.add_argument("--presets", default=",".join(SWEEP_PRESETS), help="sweep: stock, full or both")
    ap.add_argument("--no-armor-check", dest="armor_check", action="store_false",
                    help="sweep: skip the driver's bullet hits on Map_4 with and without armor")
    ap.add_argument("--maps", type=int, default=None, help="campaign over the first N maps only")
    ap.add_argument("--car", type=int, default=0, help="the campaign's car, by garage index")
    ap.add_argument("--max-drives", type=int, default=60, help="the campaign's cap on drives")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--level-seconds", type=float, default=LEVEL_SECONDS)
    ap.add_argument("--require-complete", action="store_true", help="exit status 1 when the campaign is stuck")
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    runner = GameRunner(os.path.abspath(args.binary), args.content)
    content = args.content or os.path.join(ROOT, "content")
    facts = read_facts(content, runner.scenes())
    started = time.monotonic()
    write_json(os.path.join(args.out, "facts.json"), facts.to_json())
    if args.only == "sweep":
        status = run_sweep(runner, facts, content, args)
        shutil.rmtree(runner.workdir, ignore_errors=True)
        return status
    failed = False
    campaign, rows = None, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        camp_future = None
        if args.only != "drives":
            camp = Campaign(runner, facts, args.car, args.maps, args.max_drives, args.seed, args.level_seconds)
            camp_future = pool.submit(camp.play)
        if args.only != "campaign":
            tasks = [(m, c, p) for m in range(len(facts.maps)) for c in range(len(facts.cars)) for p in PRESETS]
            rows = list(pool.map(lambda t: drive_row(runner, facts, *t, args.seed, args.level_seconds),
                                 tasks))
            drives_time = time.monotonic() - started
            for r in rows:
                if r["problems"]:
                    failed = True
                    print("balance: %s %s %s: %s" % (r["map"], r["car"], r["preset"], "; ".join(r["problems"])))
            print(table(rows, DRIVE_COLUMNS))
            write_csv(os.path.join(args.out, "drives.csv"), rows, DRIVE_COLUMNS)
            write_json(os.path.join(args.out, "drives.json"), rows)
            print("balance: %d drives in %.0f s" % (len(rows) * len(AUTOPILOTS), drives_time))
        if camp_future:
            campaign = camp_future.result()
    if campaign:
        print(table(campaign["steps"], CAMPAIGN_COLUMNS))
        print(table(campaign["perMap"], ("map", "price", "drives", "drivesToPass", "firstDrive")))
        write_csv(os.path.join(args.out, "campaign.csv"), campaign["steps"], CAMPAIGN_COLUMNS)
        write_csv(os.path.join(args.out, "campaign_maps.csv"), campaign["perMap"],
                  ("map", "price", "drives", "drivesToPass", "firstDrive"))
        write_json(os.path.join(args.out, "campaign.json"), campaign)
        if campaign["complete"]:
            print("balance: campaign over %d maps complete in %d drives (%s)" %
                  (campaign["maps"], campaign["drives"], campaign["car"]))
        else:
            print("balance: campaign stuck: %s" % json.dumps(campaign["stuck"], sort_keys=True))
        if picture(os.path.join(args.out, "campaign.png"), campaign):
            print("balance: picture %s" % os.path.join(args.out, "campaign.png"))
        else:
            print("balance: no matplotlib here, so no picture")
        if campaign["problems"]:
            failed = True
            print("balance: the campaign broke the rules: " + "; ".join(campaign["problems"]))
        if args.require_complete and not campaign["complete"]:
            failed = True
    print("balance: tables in %s, %.0f s" % (args.out, time.monotonic() - started))
    shutil.rmtree(runner.workdir, ignore_errors=True) if not failed else print("balance: runs kept in " +
                                                                              runner.workdir)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
