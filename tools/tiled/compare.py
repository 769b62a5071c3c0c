#!/usr/bin/env python3
"""Checks the shipped Tiled maps against the generators' drafts they were converted from: a seeded
autopilot run of each level from content/maps/Map_N.tmj must give the report of the same run from the
draft JSON scene, field for field (realTime and perf aside: they time the machine), and finish.

    python3 tools/tiled/compare.py --binary build/release/app/scrapdrive [Map_2 ...]

A map that a designer has edited since its draft (it no longer equals the conversion of the draft) is
named and skipped; when every map is skipped the exit status is 77. Differences are listed by field.
"""
import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert  # noqa: E402

# The car's stages for each level, as a player reaching it has them (engine, transmission, fuel, stabs),
# and the frame time a run takes: long enough to reach the finish.
RUNS = {"Map_1": ((0, 0, 0, 0), 150), "Map_2": ((2, 3, 8, 2), 200), "Map_3": ((4, 5, 8, 4), 200),
        "Map_4": ((4, 4, 4, 4), 250), "Map_5": ((4, 4, 4, 4), 250), "Map_6": ((4, 4, 4, 4), 250)}
IGNORED = ("realTime", "perf")


def seeded_save(path, stages):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE store(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
               "('int','string')), value NOT NULL)")
    for part, stage in zip(("engine", "transmission", "fuel", "stabs"), stages):
        db.execute("INSERT INTO store VALUES (?, 'int', ?)", ("Car_1" + part, stage))
    db.commit()
    db.close()


def drive(binary, content, scene, tmp, tag, seed):
    stages, seconds = RUNS.get(scene, ((0, 0, 0, 0), 200))
    save = os.path.join(tmp, f"{scene}_{tag}.db")
    report = os.path.join(tmp, f"{scene}_{tag}.json")
    seeded_save(save, stages)
    r = subprocess.run([binary, "--headless", "--content", content, "--scene", scene, "--autopilot", "--seconds",
                        str(seconds), "--seed", str(seed), "--save", save, "--host", "none", "--report", report],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"compare: {scene} ({tag}) ended with status {r.returncode}: {r.stderr.strip()}")
    with open(report) as f:
        return json.load(f)


def differences(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        out = []
        for k in sorted(set(a) | set(b)):
            if not path and k in IGNORED:
                continue
            if k not in a or k not in b:
                out.append(f"{path}/{k}: only in the {'map' if k in b else 'draft'}'s report")
            else:
                out += differences(a[k], b[k], f"{path}/{k}")
        return out
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return [f"{path}: draft {len(a)} entries, map {len(b)}"]
        return [d for i, (x, y) in enumerate(zip(a, b)) for d in differences(x, y, f"{path}/{i}")]
    return [] if a == b else [f"{path or '/'}: draft {json.dumps(a)[:200]}, map {json.dumps(b)[:200]}"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", required=True, help="the scrapdrive executable")
    ap.add_argument("--seed", type=int, default=11)
    ap.add_argument("maps", nargs="*")
    args = ap.parse_args()
    names = args.maps or convert.level_names()
    failed, compared = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        drafts = os.path.join(tmp, "drafts")
        convert.run_generators(names, drafts)
        converted = os.path.join(tmp, "converted")
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "convert.py"), "--from", drafts,
                        "--out", converted, *names], check=True, stdout=subprocess.DEVNULL)
        # The draft's content: the shipped files with the levels as JSON scenes instead of maps.
        json_content = os.path.join(tmp, "json_content")
        shutil.copytree(convert.CONTENT, json_content, ignore=shutil.ignore_patterns("maps"))
        for t in os.listdir(os.path.join(converted, "templates")):
            shutil.copy(os.path.join(converted, "templates", t), os.path.join(json_content, "templates", t))
        for n in names:
            with open(os.path.join(converted, "maps", n + ".tmj")) as f:
                fresh = json.load(f)
            shipped_path = os.path.join(convert.CONTENT, "maps", n + ".tmj")
            with open(shipped_path) as f:
                shipped = json.load(f)
            if fresh != shipped:
                print(f"{n}: content/maps/{n}.tmj was edited since its draft: not compared")
                continue
            shutil.copy(os.path.join(drafts, n + ".json"), os.path.join(json_content, "scenes", n + ".json"))
            draft = drive(args.binary, json_content, n, tmp, "draft", args.seed)
            mapped = drive(args.binary, convert.CONTENT, n, tmp, "map", args.seed)
            compared += 1
            diff = differences(draft, mapped)
            finished = mapped.get("level", {}).get("message") == "Completed!"
            if diff or not finished:
                failed.append(n)
                print(f"{n}: the map's run differs from the draft's:" if diff else f"{n}: the run did not finish")
                for d in diff[:40]:
                    print("   ", d)
            else:
                print(f"{n}: the same report, field for field ({len(json.dumps(mapped))} bytes; finished at "
                      f"{mapped['level'].get('finishTime')} s, {mapped['frames']} frames)")
    if failed:
        sys.exit(1)
    if compared == 0:
        sys.exit(77)


if __name__ == "__main__":
    main()
