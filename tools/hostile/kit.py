"""Helpers of the hostile campaign (campaign.py): generates many variants of each class of hostile input
(output paths, damaged audio, numeric options, folder walks, outputs taken as inputs, states and
prints, loud input, file modes and leftovers), runs the built renderer on each under a timeout and
flags what looks wrong: a crash or sanitizer report, a hang, a success where libsndfile refuses the
same bytes (or reads another length), an input changed, a file lost, a message that misleads.

    tools/hostile/campaign.py [--render build/release/bin/veln-render] [--only CLASS] [--keep]

Standard library only (libsndfile through ctypes for the second opinion, sox to make FLAC). Not run
by ctest: the regression tests in tests/render hold what it found.
"""
import argparse
import ctypes
import ctypes.util
import hashlib
import math
import os
import random
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RATE = 48000

# ----------------------------------------------------------------------------------------------
# libsndfile's opinion

class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

_sf = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
_sf.sf_open.restype = ctypes.c_void_p
_sf.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
_sf.sf_close.argtypes = [ctypes.c_void_p]
_sf.sf_strerror.restype = ctypes.c_char_p
_sf.sf_strerror.argtypes = [ctypes.c_void_p]
_sf.sf_readf_float.restype = ctypes.c_int64
_sf.sf_readf_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]


def libsndfile(path, keep=False):
    """(opened, frames, channels, rate, frames actually read, peak[, samples]) or (False, error)."""
    info = SfInfo()
    handle = _sf.sf_open(path.encode() if isinstance(path, str) else path, 0x10, ctypes.byref(info))
    if not handle:
        return {"opened": False, "error": _sf.sf_strerror(None).decode(errors="replace")}
    read, peak, samples = 0, 0.0, []
    block = (ctypes.c_float * (4096 * max(1, info.channels)))()
    while True:
        got = _sf.sf_readf_float(handle, block, 4096)
        if got <= 0:
            break
        read += got
        if keep:
            samples.extend(block[:got * info.channels])
        for i in range(0, got * info.channels, 97):
            peak = max(peak, abs(block[i]))
    _sf.sf_close(handle)
    result = {"opened": True, "frames": info.frames, "channels": info.channels, "rate": info.samplerate,
              "read": read, "peak": peak}
    if keep:
        result["samples"] = samples
    return result


def sox_opinion(path):
    r = subprocess.run(["sox", "--i", "-s", path], capture_output=True, timeout=20)
    out, err = r.stdout.decode(errors="replace").strip(), r.stderr.decode(errors="replace").strip()
    return r.returncode == 0 and out.isdigit(), out or err[:120]

# ----------------------------------------------------------------------------------------------
# Signals and files


def voice(seconds=3.0, rate=RATE, channels=1, level=0.3, seed=1):
    """Float frames of a voiced tone with noise: something the renderer can learn from."""
    rnd = random.Random(seed)
    out = []
    for i in range(int(seconds * rate)):
        t = i / rate
        s = level * (0.6 * math.sin(2 * math.pi * 180 * t) * (0.5 + 0.5 * math.sin(2 * math.pi * 3 * t))
                     + 0.1 * (rnd.random() * 2 - 1))
        out.append([s] * channels)
    return out


def pcm_bytes(frames, bits, little=True, unsigned8=None, is_float=False):
    parts = bytearray()
    for frame in frames:
        for s in frame:
            s = max(-1.0, min(1.0, s))
            if is_float:
                parts += struct.pack("<f" if little else ">f", s)
            elif bits == 8:
                v = int(round(s * 127))
                parts += bytes([(v + 128) & 0xff]) if unsigned8 else struct.pack("b", v)
            elif bits == 16:
                parts += struct.pack("<h" if little else ">h", int(round(s * 32767)))
            elif bits == 24:
                v = int(round(s * 8388607)) & 0xffffff
                b = v.to_bytes(3, "little")
                parts += b if little else b[::-1]
            else:
                parts += struct.pack("<i" if little else ">i", int(round(s * 2147483647)))
    return bytes(parts)


def chunk(cid, body, size=None, pad=True):
    size = len(body) if size is None else size
    return cid + struct.pack("<I", size & 0xffffffff) + body + (b"\0" if pad and len(body) % 2 else b"")


def bchunk(cid, body, size=None, pad=True):
    size = len(body) if size is None else size
    return cid + struct.pack(">I", size & 0xffffffff) + body + (b"\0" if pad and len(body) % 2 else b"")


def fmt_body(channels=1, rate=RATE, bits=16, tag=1, extensible_sub=None, size=None, valid_bits=None):
    block = channels * bits // 8
    body = struct.pack("<HHIIHH", 0xfffe if extensible_sub is not None else tag, channels, rate,
                       rate * block, block, bits)
    if extensible_sub is not None:
        guid = struct.pack("<H", extensible_sub) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71])
        body += struct.pack("<HHI", 22, valid_bits if valid_bits is not None else bits, 4 if channels == 1 else 3) + guid
    if size is not None:
        body = (body + bytes(64))[:size]
    return body


def wav(chunks, riff_size=None, magic=b"RIFF"):
    body = b"WAVE" + b"".join(chunks)
    return magic + struct.pack("<I", (len(body) if riff_size is None else riff_size) & 0xffffffff) + body


def ieee_extended(rate):
    if rate == 0:
        return bytes(10)
    exponent = int(math.floor(math.log2(rate)))
    mantissa = int(rate / 2 ** exponent * (1 << 63))
    return struct.pack(">HQ", exponent + 16383, mantissa)


def comm_body(channels=1, frames=RATE, bits=16, rate=RATE, compression=None, name=b"\x0eNot compressed\0"):
    body = struct.pack(">hIh", channels, frames & 0xffffffff, bits) + (rate if isinstance(rate, bytes) else ieee_extended(rate))
    if compression is not None:
        body += compression + name
    return body


def ssnd_body(audio, offset=0, block=0):
    return struct.pack(">II", offset, block) + bytes(offset) + audio


def aiff(chunks, form_size=None, kind=b"AIFF"):
    body = kind + b"".join(chunks)
    return b"FORM" + struct.pack(">I", (len(body) if form_size is None else form_size) & 0xffffffff) + body


def write(path, data, mode=None):
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except OSError:
        return None

# ----------------------------------------------------------------------------------------------
# Running


class Campaign:
    def __init__(self, render, workdir, verbose):
        self.render = render
        self.work = workdir
        self.verbose = verbose
        self.counts = {}
        self.findings = []
        self.notes = []
        self.case_no = 0

    def folder(self, name):
        self.case_no += 1
        path = os.path.join(self.work, "c%05d-%s" % (self.case_no, name))
        os.makedirs(path)
        return path

    def run(self, args, cwd, timeout=60, env=None):
        e = dict(os.environ)
        e.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        if env:
            e.update(env)
        began = time.time()
        try:
            p = subprocess.run([self.render] + args, cwd=cwd, capture_output=True, timeout=timeout, env=e)
            rc, out, err = p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired as t:
            rc, out, err = "timeout", (t.stdout or b"").decode(errors="replace"), (t.stderr or b"").decode(errors="replace")
        return rc, out, err, time.time() - began

    def count(self, cls):
        self.counts[cls] = self.counts.get(cls, 0) + 1

    def flag(self, cls, case, what, rc=None, out="", err=""):
        line = "[%s] %s: %s (rc %s)" % (cls, case, what, rc)
        if err.strip():
            line += "\n      stderr: " + err.strip().replace("\n", "\n              ")[:600]
        if out.strip():
            line += "\n      stdout: " + out.strip()[:300]
        self.findings.append(line)
        print("FINDING " + line, flush=True)

    def note(self, cls, case, what):
        self.notes.append("[%s] %s: %s" % (cls, case, what))

    def generic(self, cls, case, rc, out, err):
        """What is wrong whatever the case: a crash, a sanitizer report, a hang, a bad status."""
        self.count(cls)
        if rc == "timeout":
            self.flag(cls, case, "hang (timeout)", rc, out, err)
            return False
        if isinstance(rc, int) and rc < 0:
            self.flag(cls, case, "killed by signal %d" % -rc, rc, out, err)
            return False
        # JUCE's FLAC reader shifts negative samples left (defined since C++20, arithmetic in GCC)
        benign = ("juce_FlacAudioFormat.cpp", "left shift of negative value")
        reports = [line for line in err.splitlines() if "runtime error:" in line
                   and not all(b in line for b in benign)]
        if "AddressSanitizer" in err or reports or "LeakSanitizer" in err:
            self.flag(cls, case, "sanitizer report", rc, out, err)
            return False
        if rc not in (0, 1, 2, 130):
            self.flag(cls, case, "unexpected exit status", rc, out, err)
            return False
        if rc != 0 and not err.strip():
            self.flag(cls, case, "failure without a message", rc, out, err)
            return False
        if rc == 0 and "error" in err.lower() and "veln-render:" in err:
            self.flag(cls, case, "success with an error on stderr", rc, out, err)
        return True

    def leftovers(self, cls, case, folder):
        for dirpath, dirs, files in os.walk(folder):
            for f in files:
                if f.startswith(".veln-render-") or "_temp" in f:
                    self.flag(cls, case, "temporary file left: " + os.path.join(dirpath, f))


