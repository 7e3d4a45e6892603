#!/usr/bin/python3
"""How veln-render sounds, in numbers: a recorded voice over six steady noises at 0, 10 and 20 dB
SNR, through veln-render at the defaults, every factory preset and a few settings of SMOOTH,
REDUCTION and SENSITIVITY, and through the two classical suppressors of bench/peers; per setting
the noise removed, the STOI change, the log-spectral distance, the musical-noise measures of the
residual noise and the latency.

    bench/quality.py [--render PATH] [--peers DIR] [--json FILE] [--only NAME,...] [--check FILE]

  --render   veln-render to measure (default build/release/bin/veln-render)
  --peers    folder with speex_denoise and webrtc_ns (default build/peers; built by
             bench/peers/build.sh when missing)
  --json     also write every case's figures to FILE (the committed table is bench/quality.json)
  --only     measure only these settings (names as in the table)
  --check    compare every measured case with FILE and exit 1 when one differs by more than
             the tolerance (the test that keeps the README's table true)
  --samples DIR   also write short before/after FLAC samples and spectrograms there
  --check-readme FILE   exit 1 unless FILE holds the table of the --check (or --json) file
  --table JSON  print the table of a committed JSON file

Material (no network, nothing random that is not seeded):
- Voice: the nine spoken channel names that ALSA ships for speaker tests
  (/usr/share/sounds/alsa/*.wav, Debian package alsa-utils, GPL-2), a man's voice recorded at
  48 kHz, joined with 0.4 s pauses after 2 s of noise alone: 18.8 s.
- Noises, each made here from a fixed seed: white, pink, brown, a fan (pink noise rolled off above 4 kHz
  with a 97 Hz blade tone and its harmonics drifting by 2 % and a slow swell) and mains hum at
  50 and 60 Hz (eight harmonics over a faint white floor).
- The measured stretch starts after the first 2.5 s, so that AUTO has had its run-in and
  --learn its two seconds of noise.

Measures (averaged over the 18 mixtures of a setting):
- removed: dB of noise power taken out in the voice's pauses (output over noise, pauses only).
- dSTOI: STOI (bench/stoi.py) of the output minus STOI of the input, against the clean voice.
- LSD: log-spectral distance between clean voice and output in the voiced frames (dB, 2048-point
  frames, 100 Hz to 8 kHz).
- LKR: log kurtosis ratio of the residual noise (Uemura et al., IWAENC 2008): ln of the kurtosis
  of the STFT power in the pauses after over before, each bin normalised by its mean. 0 means
  the residue is as smooth as the noise was; large values are tonal "musical noise".
- peaks/s: isolated time-frequency peaks per second of pause in the residual: points of the
  1024-point STFT (100 Hz to 8 kHz) at least 10 dB above the mean of their eight neighbours and
  3 times above their bin's mean residual power; the noise itself has about 10.
- latency: the delay of the output against the input in ms (veln-render compensates its frame
  of latency in files; the live latency is the frame, shown in brackets).
Runs in well under two minutes on one core. Needs python3-numpy, sox and alsa-utils's sounds."""
import argparse, json, os, subprocess, sys, tempfile
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from wavio import read_wav, write_wav  # noqa: E402
from stoi import stoi  # noqa: E402

RATE = 48000
LEAD = 2.0              # seconds of noise alone before the voice
SKIP = 2.5              # measured from here on
GAP = 0.4
VOICE_DIR = "/usr/share/sounds/alsa"
VOICE_FILES = ["Front_Left", "Front_Center", "Front_Right", "Side_Left", "Side_Right",
               "Rear_Left", "Rear_Center", "Rear_Right", "Noise"]
NOISES = ["white", "pink", "brown", "fan", "hum50", "hum60"]
SNRS = [0, 10, 20]

# name -> veln-render options, or ("peer", command...) for a classical suppressor
SETTINGS = [("default", [])]
SETTINGS += [("preset: " + p, ["--preset", p]) for p in
             ["Home Studio Clean", "Noisy Room", "Fan / AC Hiss", "Podcast Voice", "Rap Tight",
              "Gentle Touch", "Live Stage", "Studio Polish"]]
SETTINGS += [("smooth %d %%" % v, ["--set", "smooth=%d" % v]) for v in (0, 70, 100)]
SETTINGS += [("reduction %d dB" % v, ["--set", "reduction=%d" % v]) for v in (12, 24, 40)]
SETTINGS += [("sensitivity %d %%" % v, ["--set", "sensitivity=%d" % v]) for v in (0, 30, 100)]
SETTINGS += [("STUDIO", ["--set", "quality=1"]),
             ("learned print, auto off", ["--learn", "--set", "auto=0"])]
PEERS = [("speexdsp (-15 dB)", ["speex_denoise"]),
         ("speexdsp (-25 dB)", ["speex_denoise", "--suppress", "-25"]),
         ("WebRTC NS (high)", ["webrtc_ns", "--level", "high"]),
         ("WebRTC NS (veryhigh)", ["webrtc_ns", "--level", "veryhigh"])]

# How far a re-measured case may lie from the committed table (renders differ in their last bits
# between builds whose FFTW plans differ).
TOLERANCE = {"removed_db": 0.3, "dstoi": 0.006, "lsd_db": 0.15, "lkr": 0.12, "peaks_per_s": 6.0,
             "latency_ms": 0.05}


# ---- material -------------------------------------------------------------------------------

def voice():
    parts, gap = [], np.zeros(int(GAP * RATE))
    for name in VOICE_FILES:
        x, rate = read_wav(os.path.join(VOICE_DIR, name + ".wav"))
        if rate != RATE:
            raise SystemExit("quality.py: %s is not 48 kHz" % name)
        parts += [x, gap]
    v = np.concatenate([np.zeros(int(LEAD * RATE))] + parts)
    active = activity(v)
    return v * (10 ** (-23 / 20) / np.sqrt(np.mean(v[active] ** 2))), active


def activity(v):
    """Samples where the voice speaks: 10 ms frames within 45 dB of the loudest, widened by 60 ms."""
    hop = RATE // 100
    frames = v[:len(v) // hop * hop].reshape(-1, hop)
    level = 10 * np.log10(np.mean(frames ** 2, axis=1) + 1e-20)
    on = level > level.max() - 45
    widen = 6
    on = np.convolve(on.astype(float), np.ones(2 * widen + 1), mode="same") > 0
    mask = np.repeat(on, hop)
    return np.concatenate([mask, np.zeros(len(v) - len(mask), bool)])


def shaped(n, rng, slope_db_per_octave):
    spec = np.fft.rfft(rng.standard_normal(n))
    f = np.maximum(np.arange(len(spec)) * RATE / n, 20.0)
    spec *= (f / 1000.0) ** (slope_db_per_octave / (20 * np.log10(2)))
    return np.fft.irfft(spec, n)


def noise(kind, n):
    rng = np.random.default_rng(NOISES.index(kind) + 11)
    t = np.arange(n) / RATE
    if kind == "white":
        return rng.standard_normal(n)
    if kind == "pink":
        return shaped(n, rng, -3.0)
    if kind == "brown":
        return shaped(n, rng, -6.0)
    if kind == "fan":
        bed = shaped(n, rng, -3.0)
        spec = np.fft.rfft(bed)
        spec /= 1 + (np.arange(len(spec)) * RATE / n / 4000.0) ** 2
        bed = np.fft.irfft(spec, n)
        bed /= np.std(bed)
        f0 = 97.0 * (1 + 0.02 * np.sin(2 * np.pi * t / 7.0))
        phase = 2 * np.pi * np.cumsum(f0) / RATE
        tones = sum(0.5 / k * np.sin(k * phase + k) for k in range(1, 6))
        swell = 10 ** (1.5 * np.sin(2 * np.pi * 0.3 * t) / 20)
        return (bed + tones) * swell
    mains = 50.0 if kind == "hum50" else 60.0
    hum = sum((1.0 / k) * np.sin(2 * np.pi * k * mains * t + 0.7 * k) for k in range(1, 9))
    return hum + 0.03 * rng.standard_normal(n)


def mixtures(folder, clean, active):
    """Writes noise-<kind>-<snr>.wav (the mixture) and returns {name: noise signal}."""
    made = {}
    speech_power = np.mean(clean[active] ** 2)
    for kind in NOISES:
        base = noise(kind, len(clean))
        base *= np.sqrt(speech_power / np.mean(base ** 2))
        for snr in SNRS:
            name = "%s-%02ddB" % (kind, snr)
            n = base * 10 ** (-snr / 20)
            write_wav(os.path.join(folder, name + ".wav"), clean + n, RATE)
            made[name] = n
    return made


# ---- measures -------------------------------------------------------------------------------

def stft_power(x, size, hop):
    w = np.hanning(size + 1)[:-1]
    count = 1 + (len(x) - size) // hop
    idx = np.arange(size)[None, :] + hop * np.arange(count)[:, None]
    return np.abs(np.fft.rfft(x[idx] * w, axis=1)) ** 2


def frame_mask(mask, size, hop):
    count = 1 + (len(mask) - size) // hop
    idx = np.arange(size)[None, :] + hop * np.arange(count)[:, None]
    return mask[idx].all(axis=1)


def band(size, lo=100.0, hi=8000.0):
    f = np.arange(size // 2 + 1) * RATE / size
    return (f >= lo) & (f <= hi)


def kurtosis_of(power):
    """Kurtosis of the power values, each bin normalised by its mean power."""
    p = power / (power.mean(axis=0, keepdims=True) + 1e-30)
    d = p - p.mean()
    return float(np.mean(d ** 4) / (np.mean(d ** 2) ** 2 + 1e-30))


def isolated_peaks(power):
    """Points that are the largest of their 3x3 neighbourhood, at least 8 times (9 dB) the mean of
    the 16 points around that neighbourhood, and above their bin's mean power. The window's leak
    makes direct neighbours share a peak's energy, so the ring one step further out is the
    background a peak stands out from."""
    p = np.pad(power, 2, mode="edge")
    h, w = power.shape
    at = lambda dy, dx: p[2 + dy:2 + dy + h, 2 + dx:2 + dx + w]
    inner = np.max(np.stack([at(dy, dx) for dy in (-1, 0, 1) for dx in (-1, 0, 1) if dy or dx]), axis=0)
    ring = sum(at(dy, dx) for dy in range(-2, 3) for dx in range(-2, 3) if max(abs(dy), abs(dx)) == 2) / 16.0
    mean = power.mean(axis=0, keepdims=True)
    return int(np.count_nonzero((power > inner) & (power >= 8 * ring) & (power >= mean)))


def smooth_length(n):
    """The smallest m >= n whose only prime factors are 2, 3 and 5 (fast transforms)."""
    m = n
    while True:
        k = m
        for p in (2, 3, 5):
            while k % p == 0:
                k //= p
        if k == 1:
            return m
        m += 1


def to_10k(x):
    """Band-limited resampling from 48 kHz to 10 kHz (ratio 5/24) in the frequency domain."""
    n = 24 * smooth_length(-(-len(x) // 24))
    spec = np.fft.rfft(x, n)
    m = n * 5 // 24
    return np.fft.irfft(spec[:m // 2 + 1], m)[:len(x) * 5 // 24] * (m / n)


def delay_of(reference, output):
    """Delay in samples of output against reference: the phase transform of their cross-spectrum
    between 300 Hz and 4 kHz, so that a filter's phase at low frequencies does not move it."""
    n = min(len(reference), len(output), 8 * RATE)
    size = smooth_length(2 * n)
    cross = np.fft.rfft(output[:n], size) * np.conj(np.fft.rfft(reference[:n], size))
    f = np.arange(len(cross)) * RATE / size
    cross = np.where((f > 300) & (f < 4000), cross / (np.abs(cross) + 1e-30), 0)
    c = np.fft.irfft(cross, size)
    return int(np.argmax(c[:RATE // 10]))


class Case:
    """One mixture: what every output of it is measured against, computed once."""

    def __init__(self, clean, active, mix, noise_in):
        skip = int(SKIP * RATE)
        self.mix, self.clean, self.active = mix, clean, active
        c, a, n = clean[skip:], active[skip:], noise_in[skip:]
        self.pause = ~a
        self.noise_pause_energy = np.sum(n[self.pause] ** 2)
        self.keep = frame_mask(self.pause, 1024, 512)
        self.sel_short = band(1024)
        pin = stft_power(n, 1024, 512)[self.keep][:, self.sel_short]
        self.kurtosis_in = kurtosis_of(pin)
        self.noise_peaks = isolated_peaks(pin) / self.pause_seconds()
        self.voiced = frame_mask(a, 2048, 1024)
        self.sel_long = band(2048)
        self.pc = stft_power(c, 2048, 1024)[self.voiced][:, self.sel_long]
        self.clean_10k = to_10k(c)
        self.stoi_in = stoi(self.clean_10k, to_10k(mix[skip:]))
        self.lsd_in = self.lsd(mix[skip:])

    def pause_seconds(self):
        return self.keep.sum() * 512 / RATE

    def lsd(self, y):
        py = stft_power(y, 2048, 1024)[self.voiced][:, self.sel_long]
        floor = 1e-10 * self.pc.max()
        return float(np.mean(np.sqrt(np.mean((10 * np.log10((self.pc + floor) / (py + floor))) ** 2, axis=1))))

    def measure(self, out):
        skip = int(SKIP * RATE)
        lag = delay_of(self.mix, out)
        y = np.concatenate([out[lag:], np.zeros(lag)])[:len(self.clean)][skip:]
        removed = 10 * np.log10(self.noise_pause_energy / max(np.sum(y[self.pause] ** 2), 1e-30))
        pout = stft_power(y, 1024, 512)[self.keep][:, self.sel_short]
        return {"removed_db": float(removed),
                "dstoi": stoi(self.clean_10k, to_10k(y)) - self.stoi_in,
                "lsd_db": self.lsd(y),
                "lkr": float(np.log(kurtosis_of(pout) / self.kurtosis_in)),
                "peaks_per_s": isolated_peaks(pout) / self.pause_seconds(),
                "latency_ms": 1000.0 * lag / RATE}


# ---- running --------------------------------------------------------------------------------

def run(cmd):
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("quality.py: %s failed (%d): %s" % (cmd[0], done.returncode, done.stderr.strip()))


def render_setting(render, peers, name, options, inputs, out_dir, names):
    os.makedirs(out_dir)
    if options and options[0] in ("speex_denoise", "webrtc_ns"):
        for case in names:
            run([os.path.join(peers, options[0])] + options[1:]
                + [os.path.join(inputs, case + ".wav"), os.path.join(out_dir, case + ".wav")])
    else:
        run([render, "--quiet", "--jobs", "1", "--out-dir", out_dir] + options + [inputs])


def live_latency_ms(render, tmp, options):
    """The engine's live latency: the delay of --keep-latency's raw stream."""
    path = os.path.join(tmp, "click.wav")
    x = np.zeros(RATE)
    x[RATE // 2] = 0.5
    x += 1e-4 * np.random.default_rng(1).standard_normal(RATE)
    write_wav(path, x, RATE)
    out = os.path.join(tmp, "click-out.wav")
    run([render, "--quiet", "--keep-latency", "--set", "reduction=0", "--set", "humCut=0"] + options + [path, out])
    y = read_wav(out)[0]
    return 1000.0 * (int(np.argmax(np.abs(y))) - RATE // 2) / RATE


def averaged(cases):
    return {k: float(np.mean([c[k] for c in cases.values()])) for k in TOLERANCE}


def table(measured):
    """The Markdown table of the averages, as the README shows it."""
    reference = measured["input"]
    lines = ["| setting | removed | ΔSTOI | LSD | LKR | peaks/s | latency |",
             "|---|---:|---:|---:|---:|---:|---:|",
             "| unprocessed input | 0.0 dB | 0.000 | %.2f dB | 0.00 | %.0f | |" % (
                 reference["lsd_db"], reference["peaks_per_s"])]
    for setting in measured["settings"]:
        avg, live = averaged(setting["cases"]), setting["live_latency_ms"]
        latency = "%.1f ms" % avg["latency_ms"] + (" (%.1f live)" % live if live is not None else "")
        lines.append("| %s | %.1f dB | %+.3f | %.2f dB | %.2f | %.0f | %s |" % (
            setting["name"], avg["removed_db"], avg["dstoi"], avg["lsd_db"], avg["lkr"],
            avg["peaks_per_s"], latency))
    return "\n".join(lines)


def differences(measured, committed_path):
    with open(committed_path) as f:
        committed = {s["name"]: s for s in json.load(f)["settings"]}
    bad = []
    for setting in measured["settings"]:
        name = setting["name"]
        want_setting = committed.get(name)
        if want_setting is None:
            bad.append("%s: not in %s" % (name, committed_path))
            continue
        for case, got in setting["cases"].items():
            want = want_setting["cases"].get(case)
            if want is None:
                bad.append("%s / %s: not in %s" % (name, case, committed_path))
                continue
            for key, tol in TOLERANCE.items():
                if abs(got[key] - want[key]) > tol:
                    bad.append("%s / %s: %s is %.4f, the table says %.4f (tolerance %g)"
                               % (name, case, key, got[key], want[key], tol))
    return bad


def write_samples(folder, render, tmp, clean, active):
    """Short before/after FLACs and spectrograms of one voice over two noises."""
    os.makedirs(folder, exist_ok=True)
    start, end = int(LEAD * RATE), int((LEAD + 6.0) * RATE)
    for kind, options, label, words in [("fan", [], "default", ("fan", "default settings")),
                                        ("hum50", ["--learn", "--set", "auto=0"], "learned",
                                         ("50 Hz hum", "learned print, AUTO off"))]:
        base = noise(kind, len(clean))
        base *= np.sqrt(np.mean(clean[active] ** 2) / np.mean(base ** 2)) * 10 ** (-10 / 20)
        src = os.path.join(tmp, "sample-%s.wav" % kind)
        write_wav(src, clean + base, RATE)
        out = os.path.join(tmp, "sample-%s-out.wav" % kind)
        run([render, "--quiet"] + options + [src, out])
        for tag, path in (("before", src), ("after", out)):
            stem = os.path.join(folder, "%s-%s-%s" % (kind, label, tag))
            run(["sox", "-R", path, "-b", "16", stem + ".flac", "trim", "%ds" % start, "%ds" % (end - start)])
            run(["sox", stem + ".flac", "-n", "rate", "16k", "spectrogram", "-x", "640", "-y", "257",
                 "-z", "90", "-t", "%s, %s" % (words[0], "before" if tag == "before" else "after (%s)" % words[1]),
                 "-c", "bench/quality.py", "-o", stem + ".png"])


def main():
    root = os.path.dirname(HERE)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--render", default=os.path.join(root, "build/release/bin/veln-render"))
    ap.add_argument("--peers", default=os.path.join(root, "build/peers"))
    ap.add_argument("--json")
    ap.add_argument("--only")
    ap.add_argument("--check")
    ap.add_argument("--samples")
    ap.add_argument("--check-readme", metavar="FILE")
    ap.add_argument("--table", metavar="JSON", help="print the table of a committed JSON file and stop")
    args = ap.parse_args()
    if args.table:
        with open(args.table) as f:
            print(table(json.load(f)))
        return

    for f in VOICE_FILES:
        if not os.path.exists(os.path.join(VOICE_DIR, f + ".wav")):
            raise SystemExit("quality.py: %s/%s.wav is missing (Debian package alsa-utils)" % (VOICE_DIR, f))
    if not os.access(args.render, os.X_OK):
        raise SystemExit("quality.py: %s is not built" % args.render)
    settings = SETTINGS + PEERS
    if args.only:
        wanted = [w.strip() for w in args.only.split(",")]
        unknown = [w for w in wanted if w not in dict(settings)]
        if unknown:
            raise SystemExit("quality.py: unknown settings: %s" % ", ".join(unknown))
        settings = [s for s in settings if s[0] in wanted]
    if any(opts[0] in ("speex_denoise", "webrtc_ns") for _, opts in settings if opts) and not (
            os.access(os.path.join(args.peers, "speex_denoise"), os.X_OK)
            and os.access(os.path.join(args.peers, "webrtc_ns"), os.X_OK)):
        run(["bash", os.path.join(HERE, "peers", "build.sh"), args.peers])

    clean, active = voice()
    with tempfile.TemporaryDirectory() as tmp:
        inputs = os.path.join(tmp, "in")
        os.makedirs(inputs)
        noises = mixtures(inputs, clean, active)
        names = sorted(noises)
        cases_of = {case: Case(clean, active, read_wav(os.path.join(inputs, case + ".wav"))[0], noises[case])
                    for case in names}
        reference = {"removed_db": 0.0, "dstoi": 0.0, "lkr": 0.0, "latency_ms": 0.0,
                     "lsd_db": float(np.mean([c.lsd_in for c in cases_of.values()])),
                     "peaks_per_s": float(np.mean([c.noise_peaks for c in cases_of.values()]))}

        measured = {"input": reference, "settings": []}
        for i, (name, options) in enumerate(settings):
            out_dir = os.path.join(tmp, "out%d" % i)
            render_setting(args.render, args.peers, name, options, inputs, out_dir, names)
            cases = {case: cases_of[case].measure(read_wav(os.path.join(out_dir, case + ".wav"))[0])
                     for case in names}
            peer = bool(options) and options[0] in ("speex_denoise", "webrtc_ns")
            live = None if peer else live_latency_ms(args.render, tmp, [o for o in options if o != "--learn"])
            measured["settings"].append({"name": name, "live_latency_ms": live, "cases": cases})

        if args.samples:
            write_samples(args.samples, args.render, tmp, clean, active)

    print(table(measured))
    if args.json:
        with open(args.json + ".tmp", "w") as f:
            json.dump(measured, f, indent=1, sort_keys=True)
            f.write("\n")
        os.replace(args.json + ".tmp", args.json)
    failed = False
    if args.check:
        bad = differences(measured, args.check)
        if bad:
            print("\n".join(["quality.py: the measurements differ from %s:" % args.check] + bad), file=sys.stderr)
            failed = True
        else:
            print("quality.py: %d cases agree with %s" % (
                sum(len(s["cases"]) for s in measured["settings"]), args.check))
    if args.check_readme:
        with open(args.check or args.json) as f:
            committed = json.load(f)
        with open(args.check_readme, encoding="utf-8") as f:
            if table(committed) not in f.read():
                print("quality.py: %s does not hold the table of %s (print it with --table)"
                      % (args.check_readme, args.check or args.json), file=sys.stderr)
                failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
