#!/usr/bin/python3
"""Voice intelligibility (STOI, bench/stoi.py) of veln-render's output for synthetic voices over
steady noise, for two renderers side by side (for example before and after an engine change).
    bench/voice_stoi.py --a OLD/veln-render --b NEW/veln-render
Material: espeak-ng sentences (three voices, and a fast one with reverberation) at 48 kHz after 2 s of noise alone, mixed with white,
pink and brown noise at 0, 5, 10 and 20 dB SNR; rendered with default settings in LIVE and
STUDIO. Prints STOI per case (unprocessed, a, b) and the mean of b - a. Needs espeak-ng, sox and
python3-numpy."""
import argparse, os, subprocess, sys, tempfile
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wavio import read_wav, write_wav  # noqa: E402
from stoi import read_at_10k, stoi  # noqa: E402

RATE = 48000
TEXT = ("The birch canoe slid on the smooth planks. Glue the sheet to the dark blue background. "
        "It is easy to tell the depth of a well. These days a chicken leg is a rare dish. "
        "Rice is often served in round bowls. The juice of lemons makes fine punch.")
# The last voice is read fast in a reverberant room, so that its pauses fill up: the hardest case
# for a tracker that takes very long runs without a pause for noise.
VOICES = [("en-us", 160, False), ("en-gb+f3", 150, False), ("en+m3", 175, False), ("en-us", 220, True)]
NOISES = ["white", "pink", "brown"]
SNRS = [0, 5, 10, 20]


def speech(tmp, voice, speed, reverb):
    raw, out = os.path.join(tmp, "espeak.wav"), os.path.join(tmp, "voice48k.wav")
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-w", raw, TEXT], check=True, capture_output=True)
    effects = ["reverb", "80", "50", "100"] if reverb else []
    subprocess.run(["sox", raw, "-r", str(RATE), "-e", "floating-point", "-b", "32", out] + effects, check=True, capture_output=True)
    return read_wav(out)[0]


def coloured(kind, n, rng):
    white = rng.standard_normal(n)
    if kind == "white":
        return white
    spec = np.fft.rfft(white)
    f = np.maximum(np.arange(len(spec)), 1.0)
    spec /= np.sqrt(f) if kind == "pink" else f
    x = np.fft.irfft(spec, n)
    return x / np.std(x)


def render(binary, src, dst, quality):
    subprocess.run([binary, "--quiet", "--set", "quality=%d" % quality, src, dst], check=True, capture_output=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--a", required=True)
    ap.add_argument("--b", required=True)
    args = ap.parse_args()
    rng = np.random.default_rng(11)
    diffs, rows = [], []
    with tempfile.TemporaryDirectory() as tmp:
        clean_path, noisy_path = os.path.join(tmp, "clean.wav"), os.path.join(tmp, "noisy.wav")
        out_a, out_b = os.path.join(tmp, "a.wav"), os.path.join(tmp, "b.wav")
        print("%-10s %-6s %4s %-7s %8s %8s %8s %8s" % ("voice", "noise", "SNR", "mode", "noisy", "a", "b", "b-a"))
        for voice, speed, reverb in VOICES:
            v = speech(tmp, voice, speed, reverb)
            voice += "+rev" if reverb else ""
            v = 0.1 * v / np.sqrt(np.mean(v[np.abs(v) > 1e-4] ** 2))   # active level about -20 dBFS
            clean = np.concatenate([np.zeros(2 * RATE), v, np.zeros(RATE // 2)])
            write_wav(clean_path, clean, RATE)
            clean10 = read_at_10k(clean_path)
            for kind in NOISES:
                base = coloured(kind, len(clean), rng)
                for snr in SNRS:
                    noisy = clean + base * 0.1 * 10 ** (-snr / 20)
                    write_wav(noisy_path, noisy, RATE)
                    s_noisy = stoi(clean10, read_at_10k(noisy_path))
                    for quality in (0, 1):
                        render(args.a, noisy_path, out_a, quality)
                        render(args.b, noisy_path, out_b, quality)
                        sa, sb = stoi(clean10, read_at_10k(out_a)), stoi(clean10, read_at_10k(out_b))
                        diffs.append(sb - sa)
                        print("%-10s %-6s %4d %-7s %8.4f %8.4f %8.4f %+8.4f" % (voice, kind, snr, ("LIVE", "STUDIO")[quality],
                                                                             s_noisy, sa, sb, sb - sa), flush=True)
    print("cases %d, mean b-a %+.4f, worst %+.4f" % (len(diffs), np.mean(diffs), np.min(diffs)))


if __name__ == "__main__":
    sys.exit(main())
