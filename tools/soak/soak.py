#!/usr/bin/env python3
"""Soak runner: plays N seeded headless sessions through the real game binary and checks each one.

A session starts from an empty or a seeded save, goes through start-up and the consent question, clicks
at random among the garage's buttons, drives levels with the autopilot, pauses, resumes, restarts and
goes back to the garage, round after round, all in one process. Each session must end normally with no
sanitizer report, leave a valid store file holding exactly what the game had at exit, and keep the
counts the run report gives bounded.

    tools/soak/soak.py --binary build/test/app/scrapdrive --sessions 1000 [--jobs 6] [--first-seed 1]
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


def seeded_save(path, rng):
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute(SCHEMA)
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
    db.executemany("INSERT INTO store VALUES(?,?,?)", rows)
    db.commit()
    db.close()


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


def check_store(path, report_store):
    problems = []
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        if db.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
            problems.append("store file damaged")
        tables = db.execute("SELECT sql FROM sqlite_master WHERE type='table'").fetchall()
        if tables != [(SCHEMA,)]:
            problems.append("store schema changed: %r" % tables)
        stored = {}
        for key, typ, value in db.execute("SELECT key, type, value FROM store"):
            stored[key] = {"int": value} if typ == "int" else {"string": value}
        if stored != report_store:
            diff = {k: (stored.get(k), report_store.get(k)) for k in set(stored) | set(report_store)
                    if stored.get(k) != report_store.get(k)}
            problems.append("file and game disagree: %s" % json.dumps(diff)[:400])
    finally:
        db.close()
    return problems


def dig(report, dotted):
    v = report
    for part in dotted.split("."):
        if not isinstance(v, dict) or part not in v:
            return None
        v = v[part]
    return v


def run_session(binary, seed, workdir):
    rng = random.Random(seed)
    d = os.path.join(workdir, "s%d" % seed)
    os.makedirs(d, exist_ok=True)
    save, report, script = (os.path.join(d, n) for n in ("save.db", "report.json", "input.txt"))
    fresh = rng.random() < 0.5
    if not fresh:
        seeded_save(save, rng)
    lines, seconds, rounds = session_script(rng, fresh)
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd = [binary, "--headless", "--autopilot", "--seed", str(seed), "--seconds", "%.2f" % seconds, "--save", save,
           "--input", script, "--report", report]
    p = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
    result = {"seed": seed, "problems": [], "counts": {}, "rounds": rounds, "fresh": fresh}
    if p.returncode != 0:
        result["problems"].append("exit status %d: %s" % (p.returncode, p.stderr.strip()[-600:]))
    if any(m in p.stderr for m in SANITIZER_MARKS):
        result["problems"].append("sanitizer report: " + p.stderr[-600:])
    try:
        with open(report) as f:
            rep = json.load(f)
    except (OSError, ValueError) as e:
        result["problems"].append("no report: %s" % e)
        return result
    result["problems"] += check_store(save, rep.get("store", {}))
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
                result["counts"]["world.pool." + kind] = pool["instances"]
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
    args = ap.parse_args()
    workdir = args.workdir or tempfile.mkdtemp(prefix="scrapdrive-soak-")
    os.makedirs(workdir, exist_ok=True)
    seeds = range(args.first_seed, args.first_seed + args.sessions)
    failures, maxima, rounds = [], {}, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for done, r in enumerate(pool.map(lambda s: run_session(args.binary, s, workdir), seeds), 1):
            if done % 50 == 0:
                print("soak: %d of %d sessions, %d failures so far" % (done, args.sessions, len(failures)), flush=True)
            rounds += r["rounds"]
            for k, v in r["counts"].items():
                maxima[k] = max(maxima.get(k, v), v)
            if r["problems"]:
                failures.append(r)
                print("soak: session %d FAILED (%s): %s" % (r["seed"], r.get("dir"), "; ".join(r["problems"])),
                      flush=True)
    print("soak: %d sessions, %d failures, %d garage-to-level rounds (%d+ scene loads)" %
          (args.sessions, len(failures), rounds, 3 * args.sessions + 2 * rounds))
    print("soak: largest counts seen: " + json.dumps(maxima, sort_keys=True))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
