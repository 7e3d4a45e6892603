"""Numeric options at their edges, states and prints, loud input, file modes and leftovers."""
import math
import os
import re
import signal
import struct
import subprocess
import time

from kit import chunk, digest, fmt_body, libsndfile, pcm_bytes, voice, wav, write

GOOD = wav([chunk(b"fmt ", fmt_body()), chunk(b"data", pcm_bytes(voice(5.0), 16))])
SHORT = wav([chunk(b"fmt ", fmt_body()), chunk(b"data", pcm_bytes(voice(2.5), 16))])

RANGES = {"reduction": (0, 40), "threshold": (-80, -20), "sensitivity": (0, 100), "smooth": (0, 100),
          "breath": (0, 100), "keepBreaths": (0, 1), "listen": (0, 1), "humCut": (0, 1), "auto": (0, 1),
          "quality": (0, 1)}

NUMBERS = ["-1", "-0", "0", "+0", "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e400", "-1e400", "1e-400",
           "0x10", "0X1p3", "1e15", "1.9e14", "3.4e38", "3.5e38", "1e39", "-1e39", "2.999", "2.5", "1", "1.", ".5",
           "5e-1", "1e0", " 1", "1 ", "+1", "--1", "1e", "e1", "0.0000001", "1e-45", "1,5", "\u0661",
           "\uff11", "1_000", "1e+", "1e-", ".", "-", "+", "00000000000000000000001", "1" * 400,
           "0." + "0" * 400 + "1", "1e" + "9" * 30, "4294967296", "18446744073709551617", "9.999999e37", "2e-1",
           "\u22121", "1d", "1f", "1L"]


def parse_state(path):
    data = open(path, "rb").read()
    text = data[data.find(b"<"):].decode("utf-8", "replace")
    params = re.findall(r'<PARAM id="([^"]*)" value="([^"]*)"', text)
    return text, params


def check_saved(c, cls, label, folder, rc, out, err, name="saved.state"):
    path = os.path.join(folder, name)
    if rc != 0:
        return
    if not os.path.exists(path):
        c.flag(cls, label, "exit 0 without the --save-state file", rc, out, err)
        return
    text, params = parse_state(path)
    ids = [p[0] for p in params]
    if len(ids) != len(set(ids)):
        c.flag(cls, label, "saved state repeats a PARAM: %s" % ids, rc, out, err)
    for pid, value in params:
        try:
            v = float(value)
        except ValueError:
            c.flag(cls, label, "saved state holds %s=%r (not a number)" % (pid, value), rc, out, err)
            continue
        lo, hi = RANGES.get(pid, (-math.inf, math.inf))
        if not (math.isfinite(v) and lo <= v <= hi):
            c.flag(cls, label, "saved state holds %s=%s, outside %s..%s" % (pid, value, lo, hi), rc, out, err)


def option_cases(c):
    cls = "options"
    for value in NUMBERS:
        for form in ("sep", "inline"):
            for source in ("input", "learn-from-short"):
                folder = c.folder("learn-at")
                write(os.path.join(folder, "in.wav"), GOOD)
                write(os.path.join(folder, "short.wav"), SHORT)
                opt = ["--learn-at", value] if form == "sep" else ["--learn-at=" + value]
                if source == "learn-from-short":
                    opt = ["--learn-from", "short.wav"] + opt
                rc, out, err, _ = c.run(["--quiet"] + opt + ["in.wav", "out.wav"], folder)
                label = "learn-at %r %s %s" % (value, form, source)
                if not c.generic(cls, label, rc, out, err):
                    continue
                c.leftovers(cls, label, folder)
                if rc == 0:
                    try:
                        v = float(value)
                    except ValueError:
                        c.flag(cls, label, "accepted a value Python does not read as a number", rc, out, err)
                        continue
                    length = 5.0 if source == "input" else 2.5
                    if not (0 <= v <= length - 2.0 + 1e-9) and v != 0:
                        c.flag(cls, label, "accepted, though the 2 s from %s do not fit in %s s" % (value, length),
                               rc, out, err)
                if rc == 2 and "--learn-at" not in err:
                    c.flag(cls, label, "usage error that does not name --learn-at", rc, out, err)
    for value in ["0", "-1", "1", "1024", "1025", "999999999999", "4 ", " 4", "0x4", "1e3", "01", "+4", "\u0663", "4.0",
                  "2147483648", "4294967297", "99999999", "100000000"]:
        folder = c.folder("jobs")
        os.makedirs(os.path.join(folder, "in"))
        for i in range(3):
            write(os.path.join(folder, "in", "f%d.wav" % i), SHORT)
        rc, out, err, _ = c.run(["--quiet", "--jobs", value, "--out-dir", "out", "in"], folder)
        label = "jobs %r" % value
        if c.generic(cls, label, rc, out, err):
            if rc == 0 and not value.strip().isdigit():
                c.flag(cls, label, "accepted", rc, out, err)
            if rc == 0 and not (1 <= int(value) <= 1024):
                c.flag(cls, label, "accepted outside 1..1024", rc, out, err)
    for value in ["0/1", "1/0", "1/1", "2/1", "1/2/3", "1/", "/2", "-1/2", "1/-2", "01/02", "1/1000000", "1/1000001",
                  "1 / 2", "k/n", "4294967297/4294967298", "1/99999999999", "2/2", "3/3", "1//2", "1\\2", "1:2",
                  "0x1/0x2", "1.0/2", "1e0/2", "\u0661/\u0662", "1/2 ", "999999/1000000", "1000000/1000000"]:
        folder = c.folder("shard")
        os.makedirs(os.path.join(folder, "in"))
        for i in range(3):
            write(os.path.join(folder, "in", "f%d.wav" % i), SHORT)
        rc, out, err, _ = c.run(["--quiet", "--shard", value, "--out-dir", "out", "--report", "r.jsonl", "in"], folder)
        label = "shard %r" % value
        if c.generic(cls, label, rc, out, err) and rc == 0:
            m = re.fullmatch(r"0*([1-9][0-9]*)/0*([1-9][0-9]*)", value)
            if not m or not (1 <= int(m.group(1)) <= int(m.group(2)) <= 1000000):
                c.flag(cls, label, "accepted", rc, out, err)
            else:
                k, n = int(m.group(1)), int(m.group(2))
                expect = len([i for i in range(3) if i % n == k - 1])
                records = open(os.path.join(folder, "r.jsonl")).read().count("\n")
                if records != expect:
                    c.flag(cls, label, "report holds %d records, the shard takes %d files" % (records, expect),
                           rc, out, err)
    for pid in RANGES:
        for value in NUMBERS + ["true", "on", "LIVE", "STUDIO", "100%", "12dB"]:
            folder = c.folder("set")
            write(os.path.join(folder, "in.wav"), SHORT)
            rc, out, err, _ = c.run(["--quiet", "--set", "%s=%s" % (pid, value), "--save-state", "saved.state",
                                     "in.wav", "out.wav"], folder)
            label = "set %s=%r" % (pid, value)
            if not c.generic(cls, label, rc, out, err):
                continue
            try:
                v = float(value.strip())
                plain = re.fullmatch(r"\s*[-+]?[0-9.eE+-]+\s*", value) is not None and math.isfinite(v)
            except ValueError:
                plain = False
            if rc == 0 and not plain:
                c.flag(cls, label, "accepted a value that is not a plain number", rc, out, err)
            check_saved(c, cls, label, folder, rc, out, err)


# ----------------------------------------------------------------------------------------------

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(data, claimed=None):
    n = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data) if claimed is None else claimed, "".join(TABLE[(n >> (6 * i)) & 63] for i in range(chars)))


def print_values(values):
    return b"".join(struct.pack("<f", v) for v in values)


PARAMS = '<PARAM id="auto" value="0.0"/><PARAM id="reduction" value="18.0"/><PARAM id="threshold" value="-52.0"/>'


def state_xml(print_attr=None, params=PARAMS, extra_attrs="", body_extra=""):
    p = ' noiseprint="%s"' % print_attr if print_attr is not None else ""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<VOQVELN preset="Default"%s version="1.0.1"%s>%s%s</VOQVELN>\n'
            % (p, extra_attrs, params, body_extra)).encode("utf-8")


def state_variants():
    good = [0.001 * (1 + i % 7) for i in range(128)]
    v = {}
    v["print-good"] = state_xml(juce_base64(print_values(good)))
    for n in (0, 1, 64, 127, 129, 256, 1024):
        v["print-%d-values" % n] = state_xml(juce_base64(print_values(good[:1] * n)))
    for name, bad in (("nan-0", float("nan")), ("inf-127", float("inf")), ("-inf-64", float("-inf")),
                      ("negative", -1e-3), ("-0", -0.0), ("huge", 3e38), ("denormal", 1e-44), ("zero", 0.0)):
        vals = list(good)
        vals[0 if "0" in name else 127 if "127" in name else 64] = bad
        v["print-" + name] = state_xml(juce_base64(print_values(vals)))
    v["print-all-zero"] = state_xml(juce_base64(print_values([0.0] * 128)))
    v["print-all-huge"] = state_xml(juce_base64(print_values([1e30] * 128)))
    raw = print_values(good)
    v["print-cut-chars"] = state_xml(juce_base64(raw)[:300])
    v["print-claims-more"] = state_xml(juce_base64(raw, claimed=1024))
    v["print-claims-less"] = state_xml(juce_base64(raw, claimed=256))
    v["print-claims-huge"] = state_xml(juce_base64(raw, claimed=999999999))
    v["print-claims-negative"] = state_xml(juce_base64(raw, claimed=-512))
    v["print-511-bytes"] = state_xml(juce_base64(raw[:511]))
    v["print-not-base64"] = state_xml("512.!!!!" + "?" * 600)
    v["print-empty"] = state_xml("")
    v["print-no-dot"] = state_xml("512")
    v["print-plain-base64"] = state_xml("AAAA" * 171)
    v["print-twice-attr"] = state_xml(juce_base64(raw), extra_attrs=' noiseprint="%s"' % juce_base64(raw))
    for name, value in (("1e39", "1e39"), ("1e308", "1e308"), ("-1e308", "-1e308"), ("1e-320", "1e-320"), ("nan", "nan"),
                        ("inf", "inf"), ("-0", "-0"), ("spaces", " 5 "), ("5dB", "5 dB"), ("hex", "0x10"), ("empty", ""),
                        ("1e400", "1e400"), ("long", "9" * 5000), ("comma", "5,5"), ("minus-sign", "\u22125"),
                        ("lead-plus", "+5"), ("exp", "2e1"), ("leading-zeros", "00012")):
        v["param-reduction-" + name] = state_xml(params='<PARAM id="reduction" value="%s"/>' % value)
        v["param-threshold-" + name] = state_xml(params='<PARAM id="threshold" value="%s"/>' % value)
    v["param-duplicate"] = state_xml(params='<PARAM id="reduction" value="5.0"/><PARAM id="reduction" value="30.0"/>')
    v["param-duplicate-bad-then-good"] = state_xml(params='<PARAM id="reduction" value="x"/><PARAM id="reduction" value="7.0"/>')
    v["param-duplicate-attr"] = state_xml(params='<PARAM id="reduction" value="5.0" value="30.0"/>')
    v["param-duplicate-id-attr"] = state_xml(params='<PARAM id="reduction" id="threshold" value="-30.0"/>')
    v["param-unknown"] = state_xml(params='<PARAM id="gain" value="5.0"/>')
    v["param-no-value"] = state_xml(params='<PARAM id="reduction"/>')
    v["param-no-id"] = state_xml(params='<PARAM value="5.0"/>')
    v["param-nested"] = state_xml(params='<PARAM id="reduction" value="5.0"><PARAM id="threshold" value="-30"/></PARAM>')
    v["param-many"] = state_xml(params='<PARAM id="reduction" value="5.0"/>' * 20000)
    v["preset-huge-name"] = state_xml(extra_attrs="", params=PARAMS).replace(b'preset="Default"', b'preset="' + b"x" * 200000 + b'"')
    v["preset-path-name"] = state_xml().replace(b'preset="Default"', b'preset="../../../../etc/passwd"')
    v["preset-control-chars"] = state_xml().replace(b'preset="Default"', b'preset="a&#1;b&#10;c"')
    v["version-future"] = state_xml().replace(b'version="1.0.1"', b'version="99.0"')
    v["root-attr-twice"] = state_xml(extra_attrs=' version="2"')
    v["utf16"] = '<?xml version="1.0" encoding="UTF-16"?><VOQVELN preset="Default"/>'.encode("utf-16")
    v["bom-utf8"] = b"\xef\xbb\xbf" + state_xml()
    v["entity-expansion"] = (b'<?xml version="1.0"?><!DOCTYPE a [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;'
                             b'&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><VOQVELN preset="&c;"/>')
    v["deep-nesting"] = b'<?xml version="1.0"?><VOQVELN>' + b"<x>" * 100000 + b"</x>" * 100000 + b"</VOQVELN>"
    v["binary-block-lies"] = b"VC2!" + struct.pack("<I", 0x7fffffff) + state_xml()
    v["binary-block-short"] = b"VC2!" + struct.pack("<I", 10) + state_xml()
    v["just-under-1mb"] = state_xml(params=PARAMS + "<!--" + "x" * (1024 * 1024 - 400) + "-->")
    v["over-1mb"] = state_xml(params=PARAMS + "<!--" + "x" * (1024 * 1024 + 10) + "-->")
    return v


def state_cases(c):
    cls = "states"
    for name, data in state_variants().items():
        for ignore in ([], ["--ignore-bad-print"]):
            folder = c.folder("state")
            write(os.path.join(folder, "in.wav"), SHORT)
            write(os.path.join(folder, "s.state"), data)
            rc, out, err, _ = c.run(["--quiet", "--state", "s.state"] + ignore + ["--save-state", "saved.state",
                                                                                   "in.wav", "out.wav"], folder)
            label = name + (" " + ignore[0] if ignore else "")
            if not c.generic(cls, label, rc, out, err):
                continue
            if digest(os.path.join(folder, "s.state")) != digest(os.path.join(folder, "s.state")):
                pass
            check_saved(c, cls, label, folder, rc, out, err)
            bad_print = name.startswith("print-") and name not in ("print-good", "print-128-values", "print-denormal",
                                                                   "print-zero", "print-all-zero", "print-all-huge",
                                                                   "print-huge", "print--0",
                                                                   "print-empty")   # what a state without a print holds
            if bad_print and rc == 0 and not ignore:
                c.flag(cls, label, "a damaged print rendered with exit 0", rc, out, err)
            if bad_print and rc == 0 and "print" not in err:
                c.flag(cls, label, "a damaged print used without a word", rc, out, err)
            if name.startswith("param-") and rc == 0 and any(k in name for k in ("nan", "inf", "5dB", "hex", "empty",
                                                                                  "comma", "minus-sign", "1e400")):
                if "reduction" in name or "threshold" in name:
                    if "warning" not in err:
                        c.flag(cls, label, "a value that is not a number taken without a warning", rc, out, err)
            if rc == 0:
                c.note(cls, label, "rendered: " + (err.strip().replace("\n", " | ")[:200] or "(no warning)"))


# ----------------------------------------------------------------------------------------------

def square(seconds, level, rate=48000):
    period = rate // 200
    return [[level if (i % period) < period // 2 else -level] for i in range(int(seconds * rate))]


def clipped_voice(seconds, drive):
    return [[max(-1.0, min(1.0, f[0] * drive))] for f in voice(seconds, level=0.5)]


def loud_cases(c):
    cls = "loud"
    signals = {"square-full": square(3, 1.0), "square-0.99": square(3, 0.99), "clipped-voice-x4": clipped_voice(3, 4),
               "clipped-voice-x20": clipped_voice(3, 20), "dc-full": [[1.0]] * 144000, "dc-neg": [[-1.0]] * 144000,
               "alternating": [[1.0 if i % 2 else -1.0] for i in range(144000)]}
    for name, frames in signals.items():
        for bits, ext, extra in ((16, ".wav", []), (8, ".wav", []), (24, ".aif", []), (16, ".flac", []),
                                 (32, ".wav", ["--bits", "32f"]), (16, ".wav", ["--bits", "8"])):
            for setting in ([], ["--set", "auto=0"]):
                folder = c.folder("loud")
                is_float = bits == 32
                fmt = chunk(b"fmt ", fmt_body(bits=bits, tag=3 if is_float else 1))
                write(os.path.join(folder, "in.wav"), wav([fmt, chunk(b"data", pcm_bytes(frames, bits, unsigned8=True,
                                                                                          is_float=is_float))]))
                out_name = "out" + ext
                rc, out, err, _ = c.run(["--quiet"] + extra + setting + ["in.wav", out_name], folder)
                label = "%s %d-bit %s %s %s" % (name, bits, ext, " ".join(extra), " ".join(setting))
                if not c.generic(cls, label, rc, out, err) or rc != 0:
                    continue
                got = libsndfile(os.path.join(folder, out_name))
                # the peak libsndfile reads back vs what the summary says
                m = re.search(r"peak \+([0-9.]+) dBFS, ([0-9]+) samples (clipped|beyond)", out)
                full = _count_full_scale(os.path.join(folder, out_name))
                if m is None and full > 10 and "32f" not in extra:
                    c.flag(cls, label, "%d samples at full scale in OUTPUT, the summary tells no clipping" % full,
                           rc, out, err)
                if m is not None and "32f" in extra and got["peak"] <= 1.0:
                    c.flag(cls, label, "float OUTPUT said to keep the peak, but it peaks at %.3f" % got["peak"],
                           rc, out, err)


def _count_full_scale(path):
    r = subprocess.run(["sox", path, "-n", "stats"], capture_output=True, timeout=30)
    text = r.stderr.decode(errors="replace")
    m = re.search(r"Pk count\s+([0-9.]+)(k?)", text)
    peak = re.search(r"Pk lev dB\s+(-?[0-9.]+)", text)
    if not m or not peak or float(peak.group(1)) < -0.01:
        return 0
    return int(float(m.group(1)) * (1000 if m.group(2) == "k" else 1))


# ----------------------------------------------------------------------------------------------

def file_cases(c):
    cls = "files"
    # modes and owners kept on re-render
    for mode in (0o600, 0o640, 0o444, 0o755, 0o4755, 0o2644, 0o1644, 0o000, 0o666, 0o604):
        for owner in ((0, 0), (1, 1), (65534, 65534), (12345, 54321)):
            for ext in (".wav", ".flac", ".aiff"):
                folder = c.folder("mode")
                write(os.path.join(folder, "in.wav"), SHORT)
                target = os.path.join(folder, "out" + ext)
                write(target, b"old")
                os.chown(target, *owner)
                os.chmod(target, mode)
                rc, out, err, _ = c.run(["--quiet", "in.wav", "out" + ext], folder)
                label = "mode %o owner %d:%d %s" % (mode, owner[0], owner[1], ext)
                if not c.generic(cls, label, rc, out, err):
                    continue
                st = os.stat(target)
                want = mode & 0o777 if (mode & 0o6000) == 0 or owner == (0, 0) else mode & 0o777
                if rc == 0 and ((st.st_mode & 0o777) != (mode & 0o777) or (st.st_uid, st.st_gid) != owner):
                    c.flag(cls, label, "re-rendered OUTPUT is mode %o owner %d:%d" % (st.st_mode & 0o7777, st.st_uid,
                                                                                     st.st_gid), rc, out, err)
                if rc == 0 and (st.st_mode & 0o6000) and (st.st_uid, st.st_gid) != (0, 0):
                    c.note(cls, label, "set-id bits kept on a re-rendered audio file: %o" % st.st_mode)
                c.leftovers(cls, label, folder)
    # access ACLs on a re-rendered OUTPUT: kept, and never wider for the owning group
    def acl(entries):
        return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", t, p, i) for t, p, i in entries)
    none = 0xffffffff
    acls = {"user-rw-group-none": acl([(1, 6, none), (2, 6, 1234), (4, 0, none), (0x10, 6, none), (0x20, 0, none)]),
            "group-entry-mask-r": acl([(1, 6, none), (4, 0, none), (8, 6, 4321), (0x10, 4, none), (0x20, 0, none)]),
            "mask-none": acl([(1, 6, none), (2, 7, 99), (4, 6, none), (0x10, 0, none), (0x20, 4, none)])}
    for label, value in acls.items():
        for ext in (".wav", ".flac", ".aiff"):
            for batch in (False, True):
                folder = c.folder("acl")
                write(os.path.join(folder, "in.wav"), SHORT)
                target = os.path.join(folder, "out" + ext if not batch else "in.wav")
                if batch:
                    os.makedirs(os.path.join(folder, "out"))
                    target = os.path.join(folder, "out", "in" + ext)
                write(target, b"old")
                try:
                    os.setxattr(target, "system.posix_acl_access", value)
                except OSError:
                    continue
                before = os.stat(target).st_mode & 0o7777
                if batch:
                    os.rename(target, os.path.join(folder, "out", "in.wav"))
                    target = os.path.join(folder, "out", "in.wav")
                    os.utime(os.path.join(folder, "in.wav"), (time.time() + 10, time.time() + 10))
                    args = ["--quiet", "--out-dir", "out", "in.wav"]
                else:
                    args = ["--quiet", "in.wav", "out" + ext]
                rc, out, err, _ = c.run(args, folder)
                name = "ACL %s %s%s" % (label, ext, " batch" if batch else "")
                if not c.generic(cls, name, rc, out, err) or rc != 0:
                    continue
                try:
                    kept = os.getxattr(target, "system.posix_acl_access")
                except OSError:
                    kept = None
                if kept != value or (os.stat(target).st_mode & 0o7777) != before:
                    c.flag(cls, name, "ACL or mode not kept: %s, mode %o (was %o)" % (
                        "kept" if kept == value else "ACL lost", os.stat(target).st_mode & 0o7777, before), rc, out, err)
    # names at the length limit, in batch with a suffix
    for length in (240, 250, 251, 252, 253, 254, 255):
        for suffix in ("", "-c", "-clean", "-" + "x" * 20):
            folder = c.folder("long-name")
            os.makedirs(os.path.join(folder, "in"))
            name = "n" * (length - 4) + ".wav"
            write(os.path.join(folder, "in", name), SHORT)
            args = ["--quiet", "--out-dir", "out", "--report", "r.jsonl"] + (["--suffix", suffix] if suffix else []) + ["in"]
            rc, out, err, took = c.run(args, folder)
            label = "name %d bytes, suffix %r" % (length, suffix)
            if not c.generic(cls, label, rc, out, err):
                continue
            too_long = length + len(suffix) > 255
            if too_long and rc == 0:
                c.flag(cls, label, "exit 0 for an output name past 255 bytes", rc, out, err)
            if not too_long and rc != 0:
                c.flag(cls, label, "failed for an output name within 255 bytes", rc, out, err)
            if too_long and rc == 1 and "too long" not in err.lower():
                c.flag(cls, label, "failure does not say the name is too long", rc, out, err)
            c.leftovers(cls, label, os.path.join(folder, "out"))
    # SIGKILL leftovers: kill at several moments, then resume
    for delay in (0.05, 0.1, 0.2, 0.3, 0.5, 0.8):
        for jobs in ("1", "3"):
            folder = c.folder("sigkill")
            os.makedirs(os.path.join(folder, "in"))
            long_one = wav([chunk(b"fmt ", fmt_body()), chunk(b"data", pcm_bytes(voice(20.0), 16))])
            for i in range(6):
                write(os.path.join(folder, "in", "f%d.wav" % i), long_one)
            p = subprocess.Popen([c.render, "--quiet", "--jobs", jobs, "--out-dir", "out", "in"], cwd=folder,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            p.send_signal(signal.SIGKILL)
            p.wait()
            rc, out, err, _ = c.run(["--quiet", "--jobs", jobs, "--out-dir", "out", "--report", "r.jsonl", "in"], folder)
            label = "SIGKILL after %.2f s, jobs %s" % (delay, jobs)
            if not c.generic(cls, label, rc, out, err):
                continue
            c.leftovers(cls, label, os.path.join(folder, "out"))
            outs = sorted(os.listdir(os.path.join(folder, "out")))
            if rc == 0 and [o for o in outs if o.endswith(".wav")] != ["f%d.wav" % i for i in range(6)]:
                c.flag(cls, label, "resumed run left %s" % outs, rc, out, err)
            for o in outs:
                if o.endswith(".wav"):
                    got = libsndfile(os.path.join(folder, "out", o))
                    if not got["opened"] or got["frames"] != 20 * 48000:
                        c.flag(cls, label, "output %s is not whole after the resume: %s" % (o, got), rc, out, err)
    # summaries: all skipped, all failed, mixed, empty folder
    for kind in ("all-skipped", "all-failed", "mixed", "empty-folder", "only-non-audio"):
        folder = c.folder("summary")
        os.makedirs(os.path.join(folder, "in"))
        if kind in ("all-skipped", "mixed"):
            for i in range(2):
                write(os.path.join(folder, "in", "f%d.wav" % i), SHORT)
        if kind in ("all-failed", "mixed"):
            write(os.path.join(folder, "in", "bad.wav"), b"RIFF\0\0\0\0WAVEjunk")
        if kind == "only-non-audio":
            write(os.path.join(folder, "in", "notes.txt"), b"x")
        args = ["--out-dir", "out", "--report", "r.jsonl", "in"]
        if kind == "all-skipped":
            c.run(["--quiet"] + args, folder)
            time.sleep(0.05)
        rc, out, err, took = c.run(["--quiet"] + args, folder)
        if not c.generic(cls, "summary " + kind, rc, out, err):
            continue
        m = re.search(r"of audio in ([0-9.]+) s", out)
        if m and float(m.group(1)) > took + 1:
            c.flag(cls, "summary " + kind, "summary says %s s, the run took %.1f s" % (m.group(1), took), rc, out, err)
        expect = {"all-skipped": 0, "all-failed": 1, "mixed": 1, "empty-folder": 1, "only-non-audio": 1}[kind]
        if rc != expect:
            c.flag(cls, "summary " + kind, "exit %s, expected %d" % (rc, expect), rc, out, err)
        c.note(cls, "summary " + kind, out.strip()[:160] + " | " + err.strip()[:160])
