"""Minimal WAV reading and writing for the measurement scripts (numpy only; Python's wave module
cannot read float WAV, which veln-render writes for a float input)."""
import struct
import numpy as np


def write_wav(path, x, rate):
    """Mono 32-bit float WAV: keeps levels down to -120 dBFS and below."""
    data = np.asarray(x, dtype="<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """Returns (samples as float64 of the first channel, rate) for 16/24/32-bit PCM or 32-bit float."""
    raw = open(path, "rb").read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAV file")
    pos, fmt = 12, None
    while pos + 8 <= len(raw):
        tag, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            tagid, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tagid == 0xFFFE:
                tagid = struct.unpack("<H", body[24:26])[0]
            fmt = (tagid, channels, rate, bits)
        elif tag == b"data" and fmt is not None:
            tagid, channels, rate, bits = fmt
            if tagid == 3 and bits == 32:
                x = np.frombuffer(body, dtype="<f4").astype(np.float64)
            elif tagid == 1 and bits == 16:
                x = np.frombuffer(body, dtype="<i2").astype(np.float64) / 32768.0
            elif tagid == 1 and bits == 32:
                x = np.frombuffer(body, dtype="<i4").astype(np.float64) / 2147483648.0
            elif tagid == 1 and bits == 24:
                b = np.frombuffer(body[:len(body) // 3 * 3], dtype=np.uint8).reshape(-1, 3).astype(np.int32)
                v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
                x = np.where(v >= 1 << 23, v - (1 << 24), v).astype(np.float64) / 8388608.0
            else:
                raise ValueError("%s: unsupported WAV format %d/%d bits" % (path, tagid, bits))
            return x[::channels][:len(x) // channels], rate
        pos += 8 + size + (size & 1)
    raise ValueError(path + ": no data chunk")
