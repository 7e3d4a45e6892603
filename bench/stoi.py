#!/usr/bin/python3
"""Short-Time Objective Intelligibility (Taal, Hendriks, Heusdens, Jensen, "An Algorithm for
Intelligibility Prediction of Time-Frequency Weighted Noisy Speech", IEEE TASLP 19(7), 2011).

Written here because no packaged implementation is installable on the project's machines; it
follows the published algorithm and its reference constants: 10 kHz, 256-sample Hann frames
with 50 % overlap zero-padded to 512, silent frames (40 dB below the loudest) removed, 15
one-third-octave bands from 150 Hz, 30-frame (384 ms) segments, clipping at -15 dB SDR.
    bench/stoi.py CLEAN.wav PROCESSED.wav     prints the STOI of PROCESSED against CLEAN (0..1)
Both files must be time-aligned; any rate (sox resamples to 10 kHz). Needs python3-numpy."""
import os, subprocess, sys, tempfile
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wavio import read_wav  # noqa: E402

FS, FRAME, NFFT, BANDS, MIN_FREQ, SEGMENT, BETA, DYN_RANGE = 10000, 256, 512, 15, 150.0, 30, -15.0, 40.0
EPS = np.finfo(np.float64).eps


def third_octave_matrix():
    freqs = np.linspace(0, FS, NFFT + 1)[:NFFT // 2 + 1]
    k = np.arange(BANDS, dtype=np.float64)
    low = MIN_FREQ * 2.0 ** ((2 * k - 1) / 6)
    high = MIN_FREQ * 2.0 ** ((2 * k + 1) / 6)
    obm = np.zeros((BANDS, len(freqs)))
    for i in range(BANDS):
        lo = np.argmin((freqs - low[i]) ** 2)
        hi = np.argmin((freqs - high[i]) ** 2)
        obm[i, lo:hi] = 1.0
    return obm


def frames_of(x, hop):
    w = np.hanning(FRAME + 2)[1:-1]
    return np.array([w * x[i:i + FRAME] for i in range(0, len(x) - FRAME, hop)])


def overlap_add(frames, hop):
    out = np.zeros((len(frames) - 1) * hop + FRAME)
    for i, f in enumerate(frames):
        out[i * hop:i * hop + FRAME] += f
    return out


def remove_silent_frames(x, y):
    hop = FRAME // 2
    xf, yf = frames_of(x, hop), frames_of(y, hop)
    energy = 20 * np.log10(np.linalg.norm(xf, axis=1) + EPS)
    keep = energy > np.max(energy) - DYN_RANGE
    return overlap_add(xf[keep], hop), overlap_add(yf[keep], hop)


def band_envelopes(x, obm):
    spec = np.fft.rfft(frames_of(x, FRAME // 2), n=NFFT, axis=1).T
    return np.sqrt(obm @ (np.abs(spec) ** 2))


def stoi(clean, processed):
    """STOI of processed against clean, both 10 kHz and aligned."""
    n = min(len(clean), len(processed))
    x, y = remove_silent_frames(np.asarray(clean[:n], float), np.asarray(processed[:n], float))
    obm = third_octave_matrix()
    xt, yt = band_envelopes(x, obm), band_envelopes(y, obm)
    if xt.shape[1] < SEGMENT:
        raise ValueError("not enough speech for one 384 ms segment")
    xs = np.array([xt[:, m - SEGMENT:m] for m in range(SEGMENT, xt.shape[1] + 1)])
    ys = np.array([yt[:, m - SEGMENT:m] for m in range(SEGMENT, yt.shape[1] + 1)])
    ys = ys * (np.linalg.norm(xs, axis=2, keepdims=True) / (np.linalg.norm(ys, axis=2, keepdims=True) + EPS))
    ys = np.minimum(ys, xs * (1 + 10 ** (-BETA / 20)))
    ys = ys - ys.mean(axis=2, keepdims=True)
    xs = xs - xs.mean(axis=2, keepdims=True)
    ys /= np.linalg.norm(ys, axis=2, keepdims=True) + EPS
    xs /= np.linalg.norm(xs, axis=2, keepdims=True) + EPS
    return float(np.sum(xs * ys) / (xs.shape[0] * xs.shape[1]))


def read_at_10k(path):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "10k.wav")
        subprocess.run(["sox", path, "-r", str(FS), "-e", "floating-point", "-b", "32", "-c", "1", out],
                       check=True, capture_output=True)
        return read_wav(out)[0]


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    print("%.4f" % stoi(read_at_10k(sys.argv[1]), read_at_10k(sys.argv[2])))
