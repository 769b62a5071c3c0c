#!/usr/bin/env python3
"""Soak runner: plays N seeded headless sessions through the real game binary and checks each one.

A session starts from an empty or a seeded save, goes through start-up and the consent question, clicks
at random among the garage's buttons, drives levels with the autopilot, pauses, resumes, restarts and
goes back to the garage, round after round, all in one process. Each session must end normally with no
sanitizer report, leave a valid store file holding exactly what the game had at exit, and keep the
counts bounded: the report's at exit, and from one scene load to the next the counts the game writes
with --scene-stats (physics bodies and contacts, sounds playing, and the level's world counts: blood
effects, obstacle and tower sounds, pool copies, zombies alive, screams and bullets where the game has
them).

With --memory (for a build without sanitizers, whose allocator keeps no quarantine) it also plays one long
session of more than a hundred scene loads and checks that the resident memory after the hundredth load
is within 10% of the memory after the tenth.

    tools/soak/soak.py --binary build/test/app/scrapdrive --sessions 1000 [--jobs 6] [--first-seed 1]
    tools/soak/soak.py --binary build/release/app/scrapdrive --sessions 100 --memory
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

GARAGE_BUTTONS = [
    "Canvas/UpgradePanel/BtnEngine", "Canvas/UpgradePanel/BtnSuspension", "Canvas/UpgradePanel/BtnTransmission",
    "Canvas/UpgradePanel/BtnFuelTank", "Canvas/UpgradePanel/BtnArmor", "Canvas/UpgradePanel/BtnWeapon",
    "Canvas/UpgradePanel/BtnWheels", "Canvas/BtnLeft", "Canvas/BtnRight", "Canvas/BtnBlood", "Canvas/BtnSound",
    "Canvas/BtnReward",
]
SCHEMA = ("CREATE TABLE store(key TEXT PRIMARY KEY NOT NULL, "
          "type TEXT NOT NULL CHECK (type IN ('int','string')), value NOT NULL)")
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:")
# Upper bounds for the counts a run report gives; a count above one is a leak across scene loads.
BOUNDS = {"perf.maxBodies": 4000, "perf.maxContacts": 20000, "perf.bodies": 4000}
WORLD_BOUNDS = {"bloodActive": 2000, "zombiesAlive": 200, "bulletsActive": 500, "screams": 64}
# Upper bounds for the most of each count while one scene was loaded (--scene-stats). A count the game
# does not give is not checked. The obstacle and tower sound counts stop new sounds above 14 (15 at most);
# the mixer has 32 voices.
SCENE_BOUNDS = {"bodies": 4000, "contacts": 20000, "soundsPlaying": 32, "world.bloodActive": 2000,
                "world.obstacleSounds": 15, "world.towerSounds": 15, "world.zombiesAlive": 200,
                "world.bulletsActive": 500, "world.screams": 64}
POOL_COPIES_BOUND = 400  # world.pool.<template>.instances, each
# Counts of things that end with their scene: right after a load none may be left over from the scene
# before, so each is at most what the first load of the same scene started with.
PER_SCENE = ("world.bloodActive", "world.obstacleSounds", "world.towerSounds", "world.zombiesAlive",
             "world.bulletsActive", "world.screams")
# The memory session: the resident memory after this load against after the first, within the margin.
MEMORY_LOADS = (10, 100)
MEMORY_MARGIN = 0.10
# In a session of many loads of one scene, the most of each count over its last few loads against its
# first few: a count that creeps up by one a load shows there; one that varies from drive to drive stays
# within the slack.
GROWTH_WINDOW = 5
GROWTH_SLACK = lambda early: max(2, 0.25 * early)


def write_store(path, rows):
    """A store file as the game writes it, holding rows of (key, 'int' or 'string', value)."""
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute(SCHEMA)
    db.executemany("INSERT INTO store VALUES(?,?,?)", rows)
    db.commit()
    db.close()


def seeded_save(path, rng):
    flags = lambda n: "".join(rng.choice(["True;", "False;", "true ;", "x;"]) for _ in range(n))
    rows = [("coins", "int", rng.choice([0, 50, 1000, 20000, 2147483647])), ("result_gdpr", "int", 1),
            ("follow", "string", rng.choice(["True", "False"])), ("sound", "string", rng.choice(["True", "False"])),
            ("cars", "string", flags(rng.randint(0, 5))),
            ("maps", "string", "".join("%d*%s*%s;" % (rng.randint(0, 9), rng.choice(["True", "False"]),
                                                       rng.choice(["True", "False"])) for _ in range(rng.randint(0, 4)))),
            ("curCar", "int", rng.randint(-1, 4)), ("curMap", "int", rng.randint(-1, 3))]
    for part in ["engine", "stabs", "transmission", "fuel", "armor", "weapon", "wheels"]:
        if rng.random() < 0.5:
            rows.append(("Car_1" + part, "int", rng.randint(-2, 12)))
    write_store(path, rows)


def session_script(rng, fresh):
    lines, t = [], 0.5
    def at(dt, line):
        nonlocal t
        t += dt
        lines.append("%.2f %s" % (t, line))
    if fresh:
        answer = rng.choice(["Yes", "No"])
        at(0.0, "click Canvas/Main/" + answer)
        at(0.5, "click Canvas/%sPanel/Close" % answer)
    at(0.5, "click Canvas/Play")
    rounds = rng.randint(1, 3)
    for _ in range(rounds):
        at(1.5, "key P")  # coins to spend
        for _ in range(rng.randint(2, 10)):
            at(rng.uniform(0.1, 0.4), "click " + rng.choice(GARAGE_BUTTONS))
        if rng.random() < 0.3:
            at(0.1, "host Garage OnReward " + rng.choice(["1", "0", "", "11", "-1"]))
        at(0.3, "click Canvas/BtnStart")
        # Short enough that even a fully upgraded car is still driving when the pause comes: a click on
        # an object the scene does not have ends the run.
        at(rng.uniform(6, 10), "click Canvas/HUD/PauseButton")
        choice = rng.choice(["resume", "restart", "garage"])
        if choice == "garage":
            at(0.5, "click Canvas/Pause/Panel/Garage")
            continue
        at(0.5, "click Canvas/Pause/Panel/" + ("Resume" if choice == "resume" else "Restart"))
        at(rng.uniform(4, 8), "click Canvas/HUD/PauseButton")
        at(0.5, "click Canvas/Pause/Panel/Garage")
    return lines, t + 1.5, rounds


def store_rows(db):
    """Every key of an open store file, in the report's form: {"int": n} or {"string": s}."""
    return {key: {"int": value} if typ == "int" else {"string": value}
            for key, typ, value in db.execute("SELECT key, type, value FROM store")}


def read_store(path):
    """Every key of a store file (opened read-only), in the report's form."""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        return store_rows(db)
    finally:
        db.close()


def check_store(path, report_store):
    problems = []
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
            problems.append("store file damaged")
        tables = db.execute("SELECT sql FROM sqlite_master WHERE type='table'").fetchall()
        if tables != [(SCHEMA,)]:
            problems.append("store schema changed: %r" % tables)
        stored = store_rows(db)
        if stored != report_store:
            diff = {k: (stored.get(k), report_store.get(k)) for k in set(stored) | set(report_store)
                    if stored.get(k) != report_store.get(k)}
            problems.append("file and game disagree: %s" % json.dumps(diff)[:400])
    finally:
        db.close()
    return problems


def scene_bound(key):
    if key.startswith("world.pool.") and key.endswith(".instances"):
        return POOL_COPIES_BOUND
    return SCENE_BOUNDS.get(key)


def read_scene_stats(path):
    lines = []
    with open(path) as f:
        for line in f:
            if line.strip():
                lines.append(json.loads(line))
    return lines


def check_scene_stats(stats, counts):
    """Bounds every count of every scene load, and no leftovers at a load; the largest seen go to counts."""
    problems = []
    first_at_load = {}
    for entry in stats:
        scene, load = entry.get("scene"), entry.get("load")
        for key, value in (entry.get("peak") or {}).items():
            counts[key] = max(counts.get(key, value), value)
            bound = scene_bound(key)
            if bound is not None and value > bound:
                problems.append("load %s (%s): %s reached %g, above %g" % (load, scene, key, value, bound))
        at_load = entry.get("atLoad") or {}
        first = first_at_load.setdefault(scene, at_load)
        for key in PER_SCENE:
            if key in at_load and at_load[key] > first.get(key, 0):
                problems.append("load %s (%s): %s = %g right after the load, %g at its first load" %
                                (load, scene, key, at_load[key], first.get(key, 0)))
    by_scene = {}
    for entry in stats:
        by_scene.setdefault(entry.get("scene"), []).append(entry.get("peak") or {})
    for scene, peaks in by_scene.items():
        if len(peaks) < 4 * GROWTH_WINDOW:
            continue
        early, late = peaks[:GROWTH_WINDOW], peaks[-GROWTH_WINDOW:]
        for key in set().union(*early, *late):
            was = max(p.get(key, 0) for p in early)
            now = max(p.get(key, 0) for p in late)
            if now > was + GROWTH_SLACK(was):
                problems.append("%s: %s grew from %g over its first %d loads to %g over its last %d of %d" %
                                (scene, key, was, GROWTH_WINDOW, now, GROWTH_WINDOW, len(peaks)))
    counts["sceneLoads"] = len(stats)
    return problems


def dig(report, dotted):
    v = report
    for part in dotted.split("."):
        if not isinstance(v, dict) or part not in v:
            return None
        v = v[part]
    return v


def memory_script(rounds):
    """From a save with the consent answered: the title, the garage, then garage to level and back each
    round, the same way every time, so that every even load is the level and every odd one the garage."""
    lines, t = [], 0.5
    def at(dt, line):
        nonlocal t
        t += dt
        lines.append("%.2f %s" % (t, line))
    at(0.0, "click Canvas/Play")
    for _ in range(rounds):
        at(1.0, "click Canvas/BtnStart")
        at(6.0, "click Canvas/HUD/PauseButton")  # as in the other sessions: the level is well under way
        at(0.5, "click Canvas/Pause/Panel/Garage")
    return lines, t + 1.0, rounds


def check_memory(stats):
    by_load = {e.get("load"): e for e in stats}
    early, late = (by_load.get(n) for n in MEMORY_LOADS)
    if not early or not late:
        return None, ["memory session: only %d scene loads, %d needed" % (len(stats), MEMORY_LOADS[1])]
    if early.get("residentKb") is None or late.get("residentKb") is None:
        return None, ["memory session: the game gave no resident memory"]
    figures = {"load%d" % n: {"scene": e["scene"], "residentKb": e["residentKb"]} for n, e in
               ((MEMORY_LOADS[0], early), (MEMORY_LOADS[1], late), (stats[-1]["load"], stats[-1]))}
    growth = late["residentKb"] / early["residentKb"] - 1
    figures["growth"] = round(growth, 4)
    figures["everyTenthLoadKb"] = [e["residentKb"] for e in stats if e.get("load", 0) % 10 == 0]
    problems = []
    if early["scene"] != late["scene"]:
        problems.append("memory session: load %d is %s, load %d is %s" %
                        (MEMORY_LOADS[0], early["scene"], MEMORY_LOADS[1], late["scene"]))
    if growth > MEMORY_MARGIN:
        problems.append("memory session: resident memory grew %.1f%% from load %d (%d KiB) to load %d (%d KiB)" %
                        (100 * growth, MEMORY_LOADS[0], early["residentKb"], MEMORY_LOADS[1], late["residentKb"]))
    return figures, problems


def run_session(binary, seed, workdir, memory=False):
    rng = random.Random(seed)
    d = os.path.join(workdir, ("memory%d" if memory else "s%d") % seed)
    os.makedirs(d, exist_ok=True)
    save, report, script = (os.path.join(d, n) for n in ("save.db", "report.json", "input.txt"))
    if memory:
        fresh = False
        seeded_save(save, rng)
        lines, seconds, rounds = memory_script(MEMORY_LOADS[1] // 2 + 5)
    else:
        fresh = rng.random() < 0.5
        if not fresh:
            seeded_save(save, rng)
        lines, seconds, rounds = session_script(rng, fresh)
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    stats_file = os.path.join(d, "scenes.jsonl")
    cmd = [binary, "--headless", "--autopilot", "--seed", str(seed), "--seconds", "%.2f" % seconds, "--save", save,
           "--input", script, "--report", report, "--scene-stats", stats_file]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
    result = {"seed": seed, "problems": [], "counts": {}, "rounds": rounds, "fresh": fresh, "loads": 0}
    if p.returncode != 0:
        result["problems"].append("exit status %d: %s" % (p.returncode, p.stderr.strip()[-600:]))
    if any(m in p.stderr for m in SANITIZER_MARKS):
        result["problems"].append("sanitizer report: " + p.stderr[-600:])
    try:
        with open(report) as f:
            rep = json.load(f)
    except (OSError, ValueError) as e:
        result["problems"].append("no report: %s" % e)
        result["dir"] = d
        return result
    result["problems"] += check_store(save, rep.get("store", {}))
    try:
        result["stats"] = read_scene_stats(stats_file)
        result["problems"] += check_scene_stats(result["stats"], result["counts"])
        if memory:
            result["memory"], problems = check_memory(result["stats"])
            result["problems"] += problems
    except (OSError, ValueError) as e:
        result["problems"].append("no scene statistics: %s" % e)
    for key, bound in BOUNDS.items():
        v = dig(rep, key)
        if isinstance(v, (int, float)):
            result["counts"][key] = v
            if v > bound:
                result["problems"].append("%s = %s above %s" % (key, v, bound))
    world = rep.get("world")
    if isinstance(world, dict):
        for key, bound in WORLD_BOUNDS.items():
            v = world.get(key)
            if isinstance(v, (int, float)):
                result["counts"]["world." + key] = v
                if v > bound:
                    result["problems"].append("world.%s = %s above %s" % (key, v, bound))
        for kind, pool in (world.get("pool") or {}).items():
            if isinstance(pool, dict) and isinstance(pool.get("instances"), int):
                result["counts"]["world.pool.%s.instances" % kind] = pool["instances"]
    result["loads"] = result["counts"].get("sceneLoads", 0)
    if not result["problems"]:
        shutil.rmtree(d, ignore_errors=True)
    else:
        result["dir"] = d
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--sessions", type=int, default=10)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--memory", action="store_true",
                    help="also play one session of %d+ scene loads and check its resident memory" % MEMORY_LOADS[1])
    args = ap.parse_args()
    workdir = args.workdir or tempfile.mkdtemp(prefix="scrapdrive-soak-")
    os.makedirs(workdir, exist_ok=True)
    started = time.monotonic()
    seeds = range(args.first_seed, args.first_seed + args.sessions)
    failures, maxima, rounds, loads, most_loads = [], {}, 0, 0, 0
    memory = None

    def note(r):
        nonlocal rounds, loads, most_loads
        rounds += r["rounds"]
        loads += r["loads"]
        most_loads = max(most_loads, r["loads"])
        for k, v in r["counts"].items():
            if k != "sceneLoads":
                maxima[k] = max(maxima.get(k, v), v)
        if r["problems"]:
            failures.append(r)
            print("soak: session %s FAILED (%s): %s" % (r["seed"], r.get("dir"), "; ".join(r["problems"])),
                  flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        # The long memory session starts first and runs beside the others.
        long_run = pool.submit(run_session, args.binary, args.first_seed, workdir, True) if args.memory else None
        for done, r in enumerate(pool.map(lambda s: run_session(args.binary, s, workdir), seeds), 1):
            if done % 50 == 0:
                print("soak: %d of %d sessions, %d failures so far" % (done, args.sessions, len(failures)), flush=True)
            note(r)
        if long_run:
            r = long_run.result()
            r["seed"] = "memory"
            note(r)
            memory = r.get("memory")
    sessions = args.sessions + (1 if args.memory else 0)
    print("soak: %d sessions, %d failures, %d garage-to-level rounds, %d scene loads (%d in the longest), %.0f s" %
          (sessions, len(failures), rounds, loads, most_loads, time.monotonic() - started))
    print("soak: largest counts seen: " + json.dumps(maxima, sort_keys=True))
    if memory:
        print("soak: resident memory: " + json.dumps(memory, sort_keys=True))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
