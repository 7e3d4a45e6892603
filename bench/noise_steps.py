#!/usr/bin/python3
"""Noise-step table: how fast AUTO suppresses a steady noise that steps up.

For each row, 20 s of one white-noise level (or digital zeros) followed by 45 s of a louder one,
rendered by veln-render with default settings; the table gives the dB removed (input power over
output power) in the half second that starts the given number of seconds after the step.
    bench/noise_steps.py [--render PATH] [--quality live|studio] [--seed-print]
--seed-print learns a print from 2 s of the quiet level first (through --learn-from).
Needs python3-numpy."""
import argparse, os, subprocess, sys, tempfile
import numpy as np
from wavio import read_wav, write_wav

RATE = 48000
ROWS = [(-80, -40), (-100, -60), (-120, -60), (None, -60)]
TIMES = [1, 5, 10, 20, 40]


def noise(db, seconds, rng):
    n = int(seconds * RATE)
    return np.zeros(n) if db is None else rng.standard_normal(n) * 10.0 ** (db / 20.0)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--render", default=os.path.join(here, "..", "build", "release", "bin", "veln-render"))
    ap.add_argument("--quality", default="live", choices=["live", "studio"])
    ap.add_argument("--seed-print", action="store_true")
    a = ap.parse_args()
    rng = np.random.default_rng(7)
    print("quality %s, %s" % (a.quality.upper(), "print learned from the quiet level" if a.seed_print else "no print"))
    print("%-12s %-8s " % ("before", "after") + " ".join("%6ds" % t for t in TIMES))
    with tempfile.TemporaryDirectory() as tmp:
        for before, after in ROWS:
            x = np.concatenate([noise(before, 20, rng), noise(after, 45, rng)])
            src, dst, quiet = (os.path.join(tmp, f) for f in ("in.wav", "out.wav", "quiet.wav"))
            write_wav(src, x, RATE)
            cmd = [a.render, "--quiet", "--set", "quality=%d" % (a.quality == "studio")]
            if a.seed_print:
                write_wav(quiet, noise(before, 3, rng), RATE)
                cmd += ["--learn-from", quiet]
            r = subprocess.run(cmd + [src, dst], capture_output=True, text=True)
            if r.returncode != 0:
                print("%-12s %-8s veln-render exit %d: %s" % (before, after, r.returncode, r.stderr.strip()))
                continue
            y, _ = read_wav(dst)
            cells = []
            for t in TIMES:
                s = (20 + t) * RATE
                e = s + RATE // 2
                pin, pout = np.mean(x[s:e] ** 2), np.mean(y[s:e] ** 2)
                cells.append("%6.1f " % (10 * np.log10(pin / max(pout, 1e-30))))
            name = "zeros" if before is None else "%d dBFS" % before
            print("%-12s %-8s " % (name, "%d" % after) + " ".join(cells))


if __name__ == "__main__":
    sys.exit(main())
