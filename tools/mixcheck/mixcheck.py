#!/usr/bin/env python3
"""Records the real mix of a scripted drive and measures it.

The game runs in a window (on a private Xvfb when there is no display) with its sound mixed by OpenAL
Soft's own mixer thread into a wave file: the tool writes an alsoft.conf choosing the `wave` output and
points ALSOFT_CONF at it. The wave is then read sample by sample:

  peak          the largest magnitude, in dBFS
  rms           the whole drive's RMS in dBFS, and per second (--rms-over-time)
  clipped       samples at full scale, and the runs they form
  clicks        one-sample jumps that stand alone: a step of more than 0.08 of full scale, four times
                any step of the 2 ms before and after it (a cut wave; a clip's own attack or noise burst
                moves that much on its neighbours too)
  engine        the fundamental (25..250 Hz) every 50 ms, from the autocorrelation of a low-passed mix
                (median of three neighbours), and the largest change between neighbouring estimates
                while the gas is held

  mixcheck.py --binary build/release/app/scrapdrive --drive gas-pulses     # Map_1, three presses
  mixcheck.py --binary ... --drive busy --seconds 95 --json out.json         # Map_4 with the autopilot

Exit status 0 when the drive ran and the figures were taken, 1 when the game failed, 2 on bad use.
--fail-on-clipping, --fail-on-clicks and --max-pitch-jump turn those findings into exit status 3.
"""

import argparse
import array
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE_DECIMATE = 16  # the mix is averaged down by this much before the engine's note is looked for


def gas_pulses(seconds, on=2.5, off=2.0, first=1.5):
    """Presses and releases of the gas key; returns (script lines, [(down, up), ...])."""
    lines, held = ["0.1 call @UI Skip"], []
    t = first
    while t + on < seconds:
        lines += [f"{t:.2f} key-down Right", f"{t + on:.2f} key-up Right"]
        held.append((t, t + on))
        t += on + off
    return lines, held


DRIVES = {
    # A single car on the first map: the engine alone, three or more presses from rest.
    # (--seconds counts frames of 1/60 s; a window under Xvfb runs faster than that, so the mix is
    # shorter than the figure given.)
    "gas-pulses": {"scene": "Map_1", "seconds": 40, "autopilot": False},
    # The busiest map with the autopilot: crashes, shots, towers, many sounds at once.
    "busy": {"scene": "Map_4", "seconds": 40, "autopilot": True},
}


class Display:
    """A private Xvfb when the environment has no display."""

    def __init__(self):
        self.proc = None
        if os.environ.get("DISPLAY"):
            return
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x720x24",
                                      "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                number += c
        os.environ["DISPLAY"] = ":" + number.decode().strip()

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def read_wave(path):
    """Interleaved samples as floats, the channel count and the rate."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a wave file")
    at, fmt, channels, rate, bits = 12, None, 0, 0, 0
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if cid == b"fmt ":
            fmt, channels, rate = struct.unpack_from("<HHI", data, body)
            bits = struct.unpack_from("<H", data, body + 14)[0]
            if fmt == 0xFFFE:
                fmt = struct.unpack_from("<H", data, body + 24)[0]
        elif cid == b"data":
            if size == 0 or body + size > len(data):  # a writer stopped before it patched the sizes
                size = len(data) - body
            raw = data[body:body + size - size % (bits // 8)]
            if fmt == 3 and bits == 32:
                samples = array.array("f")
                samples.frombytes(raw)
            elif fmt == 1 and bits == 16:
                ints = array.array("h")
                ints.frombytes(raw)
                samples = array.array("f", (v / 32768.0 for v in ints))
            else:
                raise ValueError(f"unsupported wave format {fmt}/{bits}")
            return samples, channels, rate
        at = body + size + (size & 1)
    raise ValueError(f"{path} holds no samples")


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


def analyse(samples, channels, rate, held):
    frames = len(samples) // channels
    mono = array.array("f", bytes(4 * frames))
    peak, clipped, runs, run = 0.0, 0, 0, 0
    for c in range(channels):
        ch = samples[c::channels]
        for i, v in enumerate(ch):
            mono[i] += v / channels
    for v in samples:
        a = abs(v)
        if a > peak:
            peak = a
        if a >= 1.0:
            clipped += 1
            run += 1
            if run == 1:
                runs += 1
        else:
            run = 0
    total = sum(v * v for v in mono)
    per_second = []
    for s in range(0, frames, rate):
        chunk = mono[s:s + rate]
        per_second.append(round(db(math.sqrt(sum(v * v for v in chunk) / len(chunk))), 1) if chunk else None)

    # Clicks: a lone step far above its neighbours' steps.
    window = max(1, rate // 500)
    steps = array.array("f", [0.0]) + array.array("f", (abs(mono[i] - mono[i - 1]) for i in range(1, frames)))
    clicks = []
    i = 1
    while i < frames:
        s = steps[i]
        if s > 0.08:
            lo, hi = max(1, i - window), min(frames, i + window + 1)
            around = max(max(steps[lo:i], default=0), max(steps[i + 1:hi], default=0))
            if s > 4 * around:
                clicks.append({"time": round(i / rate, 3), "step": round(s, 3)})
                i += window
        i += 1

    # The engine's note: the mix averaged down, then every 50 ms the autocorrelation peak between
    # 25 and 250 Hz over 150 ms.
    low = [sum(mono[j:j + RATE_DECIMATE]) / RATE_DECIMATE for j in range(0, frames - RATE_DECIMATE, RATE_DECIMATE)]
    lr = rate / RATE_DECIMATE
    span, hop = int(0.15 * lr), int(0.05 * lr)
    min_lag, max_lag = int(lr / 250), int(lr / 25)
    engine = []
    for start in range(0, len(low) - span - max_lag, hop):
        seg = low[start:start + span + max_lag]
        energy = sum(v * v for v in seg[:span])
        if energy < 1e-7 * span:
            engine.append((start / lr, None))
            continue
        corr = [sum(seg[k] * seg[k + lag] for k in range(span)) for lag in range(min_lag, max_lag + 1)]
        best = max(corr)
        # The shortest period whose peak comes near the best one: a note's autocorrelation peaks again
        # at two and three periods, and those must not be read as the note an octave down.
        best_lag = 0
        for j in range(1, len(corr) - 1):
            if corr[j] >= 0.9 * best and corr[j] >= corr[j - 1] and corr[j] >= corr[j + 1]:
                best_lag = min_lag + j
                break
        engine.append((start / lr, lr / best_lag if best_lag and best > 0.3 * energy else None))
    # A lone estimate that disagrees with both neighbours is the estimator's slip, not the engine's.
    smoothed = []
    for k, (t, f) in enumerate(engine):
        trio = [x for _, x in engine[max(0, k - 1):k + 2] if x]
        smoothed.append((t, sorted(trio)[len(trio) // 2] if f and len(trio) == 3 else f))
    engine = smoothed

    # The largest change of the note between neighbouring estimates while the gas is held (the first
    # and last 0.3 s of each press left out: the press and the release change the note by design).
    jump, jump_at = 0.0, None
    for (t0, f0), (t1, f1) in zip(engine, engine[1:]):
        if f0 is None or f1 is None:
            continue
        if not any(down + 0.3 <= t0 and t1 <= up - 0.3 for down, up in held):
            continue
        change = abs(f1 - f0) / min(f0, f1)
        if change > jump:
            jump, jump_at = change, round(t1, 2)
    return {
        "seconds": round(frames / rate, 2),
        "peakDbfs": round(db(peak), 2),
        "peak": round(peak, 4),
        "rmsDbfs": round(db(math.sqrt(total / frames)) if frames else -math.inf, 2),
        "rmsPerSecond": per_second,
        "clippedSamples": clipped,
        "clippedRuns": runs,
        "clicks": clicks,
        "engineHz": [(round(t, 2), round(f, 1) if f else None) for t, f in engine],
        "enginePitchJumpWhileHeld": round(jump, 3),
        "enginePitchJumpAt": jump_at,
    }


def clicks_at_releases(clicks, held, slack=0.6):
    """The clicks that come within `slack` seconds after a release of the gas."""
    return [c for c in clicks if any(up <= c["time"] <= up + slack for _, up in held)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", required=True)
    ap.add_argument("--drive", choices=sorted(DRIVES), default="gas-pulses")
    ap.add_argument("--seconds", type=float)
    ap.add_argument("--seed", type=int, default=4)
    ap.add_argument("--keep-wave", help="keep the recorded mix at this path")
    ap.add_argument("--json", help="write every figure to this file")
    ap.add_argument("--rms-over-time", action="store_true", help="print the RMS of every second")
    ap.add_argument("--fail-on-clipping", action="store_true")
    ap.add_argument("--fail-on-clicks", action="store_true", help="any lone one-sample jump")
    ap.add_argument("--max-pitch-jump", type=float, help="fail when the held note jumps more (0.1 = 10 %%)")
    args = ap.parse_args()
    drive = dict(DRIVES[args.drive])
    seconds = args.seconds or drive["seconds"]

    work = tempfile.mkdtemp(prefix="mixcheck-")
    wave = args.keep_wave or os.path.join(work, "mix.wav")
    conf = os.path.join(work, "alsoft.conf")
    with open(conf, "w") as f:
        f.write(f"[general]\ndrivers = wave\n\n[wave]\nfile = {wave}\n")
    held = []
    cmd = [args.binary, "--scene", drive["scene"], "--seconds", str(seconds), "--seed", str(args.seed),
           "--save", os.path.join(work, "save.db"), "--settings", os.path.join(work, "settings.json"),
           "--report", os.path.join(work, "report.json")]
    if drive["autopilot"]:
        cmd.append("--autopilot")
        lines = ["0.1 call @UI Skip"]
    else:
        lines, held = gas_pulses(seconds)
    with open(os.path.join(work, "script.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd += ["--input", os.path.join(work, "script.txt")]
    env = dict(os.environ, ALSOFT_CONF=conf)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    display = Display()
    try:
        run = subprocess.run(cmd, env=env, capture_output=True, text=True)
    finally:
        display.close()
    if run.returncode != 0:
        print(f"mixcheck: the game ended with status {run.returncode}\n{run.stderr[-2000:]}", file=sys.stderr)
        return 1
    samples, channels, rate = read_wave(wave)
    # The wave begins when the device opens, before the first frame; the script's times count from
    # the first frame. The offset is small next to a press and is left as it is.
    figures = analyse(samples, channels, rate, held)
    figures["drive"] = args.drive
    figures["scene"] = drive["scene"]
    figures["gasHeld"] = held
    figures["clicksAtReleases"] = clicks_at_releases(figures["clicks"], held)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)

    print(f"{args.drive} ({drive['scene']}, {figures['seconds']} s of mix):")
    print(f"  peak {figures['peakDbfs']} dBFS, RMS {figures['rmsDbfs']} dBFS")
    print(f"  clipped samples {figures['clippedSamples']} in {figures['clippedRuns']} runs")
    print(f"  lone one-sample jumps {len(figures['clicks'])}, after gas releases {len(figures['clicksAtReleases'])}")
    if held:
        print(f"  engine note's largest jump while the gas is held: {100 * figures['enginePitchJumpWhileHeld']:.0f} %"
              f" (at {figures['enginePitchJumpAt']} s)")
        notes = [f for _, f in figures["engineHz"] if f]
        if notes:
            print(f"  engine note {min(notes):.0f}..{max(notes):.0f} Hz")
    if args.rms_over_time:
        print("  RMS per second (dBFS): " + " ".join(str(v) for v in figures["rmsPerSecond"]))
    failed = []
    if args.fail_on_clipping and figures["clippedSamples"]:
        failed.append("clipping")
    if args.fail_on_clicks and figures["clicks"]:
        failed.append("clicks: " + json.dumps(figures["clicks"][:10]))
    if args.max_pitch_jump is not None and figures["enginePitchJumpWhileHeld"] > args.max_pitch_jump:
        failed.append(f"engine note jumped {100 * figures['enginePitchJumpWhileHeld']:.0f} % while held")
    if failed:
        print("mixcheck: " + "; ".join(failed), file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
