"""Damaged WAV, AIFF and FLAC variants, each decided against libsndfile (and sox) for the same bytes."""
import os
import struct
import subprocess

from kit import (RATE, aiff, bchunk, chunk, comm_body, fmt_body, ieee_extended, libsndfile, pcm_bytes,
                 sox_opinion, ssnd_body, voice, wav, write)

FRAMES = voice(1.0)
PCM16 = pcm_bytes(FRAMES, 16)
PCM16BE = pcm_bytes(FRAMES, 16, little=False)
N = len(FRAMES)


def wav_cases():
    fmt = chunk(b"fmt ", fmt_body())
    data = chunk(b"data", PCM16)
    lst = chunk(b"LIST", b"INFOISFT" + struct.pack("<I", 5) + b"veln\0")
    cases = {}

    # fmt sizes at the edges, with and without pad bytes
    for size in (0, 2, 14, 15, 16, 17, 18, 19, 20, 24, 39, 40, 41):
        body = fmt_body(size=size)
        cases["fmt-size-%d" % size] = wav([chunk(b"fmt ", body), data])
        if size % 2:
            cases["fmt-size-%d-nopad" % size] = wav([chunk(b"fmt ", body, pad=False), data])
    cases["fmt-18-cb22"] = wav([chunk(b"fmt ", fmt_body() + struct.pack("<H", 22)), data])
    cases["fmt-size-past-end"] = wav([chunk(b"fmt ", fmt_body(), size=1 << 30)])

    # data sizes at the edges
    for name, size in (("exact-minus-1", len(PCM16) - 1), ("exact-plus-1", len(PCM16) + 1),
                       ("exact-plus-2", len(PCM16) + 2), ("half", len(PCM16) // 2), ("ffffffff", 0xffffffff),
                       ("fffffffe", 0xfffffffe), ("80000000", 0x80000000), ("1", 1), ("2", 2)):
        cases["data-size-" + name] = wav([fmt, chunk(b"data", PCM16, size=size, pad=False)])
    cases["data-0-at-end"] = wav([fmt, chunk(b"data", b"")])
    cases["data-0-then-list"] = wav([fmt, chunk(b"data", b""), lst])
    cases["data-0-then-7-bytes"] = wav([fmt, chunk(b"data", b"", pad=False) + b"\x01\x02\x03\x04\x05\x06\x07"])
    cases["data-0-then-audio-like-chunk"] = wav([fmt, chunk(b"data", b"", pad=False) + b"abcd\x10\0\0\0" + PCM16[:16]])
    cases["data-0-then-audio-big-chunk-size"] = wav([fmt, chunk(b"data", b"", pad=False) + b"abcd" + PCM16])
    odd8 = pcm_bytes(voice(0.5)[:RATE // 2 - 1], 8, unsigned8=True)
    fmt8 = chunk(b"fmt ", fmt_body(bits=8))
    cases["data-odd-8bit-pad-then-list"] = wav([fmt8, chunk(b"data", odd8), lst])
    cases["data-odd-8bit-nopad-then-list"] = wav([fmt8, chunk(b"data", odd8, pad=False), lst])
    cases["data-odd-8bit-pad-at-end"] = wav([fmt8, chunk(b"data", odd8)])
    cases["data-odd-8bit-nopad-at-end"] = wav([fmt8, chunk(b"data", odd8, pad=False)])
    cases["data-partial-frame-stereo"] = wav([chunk(b"fmt ", fmt_body(channels=2)),
                                              chunk(b"data", pcm_bytes(voice(0.5, channels=2), 16)[:-2])])

    # chunks before and after the audio
    for name, extra in (("list-odd-pad", chunk(b"LIST", b"INFO" + b"x" * 5)),
                        ("list-odd-nopad", chunk(b"LIST", b"INFO" + b"x" * 5, pad=False)),
                        ("list-size-past-end", chunk(b"LIST", b"INFO", size=0x7ffffff0)),
                        ("list-size-ffffffff", chunk(b"LIST", b"INFO", size=0xffffffff)),
                        ("junk-0", chunk(b"JUNK", b"")),
                        ("junk-binary-id", chunk(b"\x01\x02\x03\x04", b"abcd")),
                        ("fact", chunk(b"fact", struct.pack("<I", N))),
                        ("fact-lies", chunk(b"fact", struct.pack("<I", N * 10))),
                        ("id-with-space", chunk(b"id3 ", b"ID3\x03\0\0\0\0\0\0")),
                        ("bext-huge", chunk(b"bext", bytes(602)))):
        cases["before-" + name] = wav([fmt, extra, data])
        cases["after-" + name] = wav([fmt, data, extra])
        cases["first-" + name] = wav([extra, fmt, data])
    cases["fmt-twice-same"] = wav([fmt, fmt, data])
    cases["fmt-twice-different"] = wav([fmt, chunk(b"fmt ", fmt_body(channels=2)), data])
    cases["fmt-after-data"] = wav([fmt, data, fmt])
    cases["data-twice"] = wav([fmt, data, data])
    cases["data-before-fmt"] = wav([data, fmt])
    cases["no-fmt"] = wav([data])
    cases["no-data"] = wav([fmt])
    cases["only-header"] = b"RIFF\x04\0\0\0WAVE"
    for k in range(1, 8):
        cases["trailing-%d-bytes" % k] = wav([fmt, data]) + bytes(range(1, k + 1))
        cases["garbage-%d-bytes-before-data" % k] = wav([fmt]) + bytes(k) + data
    cases["misaligned-by-1"] = wav([fmt, b"\0", data])
    for name, size in (("0", 0), ("4", 4), ("odd", 1001), ("short", 100), ("huge", 0xffffffff)):
        cases["riff-size-" + name] = wav([fmt, data], riff_size=size)
    cases["rifx"] = wav([fmt, data], magic=b"RIFX")
    cases["riff-not-wave"] = b"RIFF" + struct.pack("<I", 4 + len(fmt) + len(data)) + b"AVI " + fmt + data

    # format fields
    for name, kw in (("bits-0", dict(bits=0)), ("bits-12", dict(bits=12)), ("bits-20", dict(bits=20)),
                     ("bits-40", dict(bits=40)), ("bits-64-pcm", dict(bits=64)), ("float-16", dict(tag=3, bits=16)),
                     ("float-24", dict(tag=3, bits=24)), ("float-64", dict(tag=3, bits=64)),
                     ("channels-0", dict(channels=0)), ("channels-3", dict(channels=3)),
                     ("channels-65535", dict(channels=65535)), ("rate-0", dict(rate=0)), ("rate-7999", dict(rate=7999)),
                     ("rate-8000", dict(rate=8000)), ("rate-384000", dict(rate=384000)), ("rate-384001", dict(rate=384001)),
                     ("rate-ffffffff", dict(rate=0xffffffff)), ("tag-alaw", dict(tag=6)), ("tag-0", dict(tag=0)),
                     ("tag-adpcm", dict(tag=2)), ("tag-ffff", dict(tag=0xffff))):
        try:
            body = fmt_body(**kw)
        except struct.error:
            continue
        cases["fmt-" + name] = wav([chunk(b"fmt ", body), data])
    bad_align = bytearray(fmt_body())
    struct.pack_into("<H", bad_align, 12, 4)
    cases["fmt-blockalign-4-mono16"] = wav([chunk(b"fmt ", bytes(bad_align)), data])
    struct.pack_into("<H", bad_align, 12, 0)
    cases["fmt-blockalign-0"] = wav([chunk(b"fmt ", bytes(bad_align)), data])

    # WAVE_FORMAT_EXTENSIBLE oddities
    for name, kw in (("pcm", dict(extensible_sub=1)), ("float", dict(extensible_sub=3, bits=32)),
                     ("float-16", dict(extensible_sub=3, bits=16)), ("alaw", dict(extensible_sub=6)),
                     ("valid-12", dict(extensible_sub=1, valid_bits=12)), ("valid-0", dict(extensible_sub=1, valid_bits=0)),
                     ("valid-24-in-16", dict(extensible_sub=1, valid_bits=24)),
                     ("pcm-24", dict(extensible_sub=1, bits=24)), ("stereo-mask-mono", dict(extensible_sub=1, channels=2)),
                     ("extensible-in-18", dict(extensible_sub=1, size=18)),
                     ("extensible-in-24", dict(extensible_sub=1, size=24)), ("extensible-39", dict(extensible_sub=1, size=39))):
        body = fmt_body(**kw)
        audio = pcm_bytes(voice(1.0, channels=kw.get("channels", 1)), kw.get("bits", 16), is_float=kw.get("extensible_sub") == 3 and kw.get("bits") == 32)
        cases["ext-" + name] = wav([chunk(b"fmt ", body), chunk(b"data", audio)])
    guid = bytearray(fmt_body(extensible_sub=1))
    guid[-1] ^= 0xff
    cases["ext-guid-tail-wrong"] = wav([chunk(b"fmt ", bytes(guid)), data])
    cb = bytearray(fmt_body(extensible_sub=1))
    struct.pack_into("<H", cb, 16, 0)
    cases["ext-cbsize-0"] = wav([chunk(b"fmt ", bytes(cb)), data])

    # RF64
    def ds64(riff, data_size, samples, table=0, size=28):
        body = struct.pack("<QQQI", riff, data_size, samples, table)
        return chunk(b"ds64", (body + bytes(64))[:size])
    total = 4 + 36 + 24 + 8 + len(PCM16)
    rf = lambda chunks, **kw: wav(chunks, riff_size=0xffffffff, magic=b"RF64")
    cases["rf64-good"] = rf([ds64(total, len(PCM16), N), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-27"] = rf([ds64(total, len(PCM16), N, size=27), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-short-16"] = rf([ds64(total, len(PCM16), N, size=16), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-no-ds64"] = rf([fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-no-ds64-plain-size"] = rf([fmt, data])
    cases["rf64-ds64-second"] = rf([fmt, ds64(total, len(PCM16), N), chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-data-huge"] = rf([ds64(total, 1 << 40, N), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-data-negative"] = rf([ds64(total, (1 << 64) - 2, N), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-data-half"] = rf([ds64(total, len(PCM16) // 2, N), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-data-odd"] = rf([ds64(total, len(PCM16) - 1, N), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-table-huge"] = rf([ds64(total, len(PCM16), N, table=0xffffffff), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["rf64-ds64-data-0"] = rf([ds64(total, 0, N), fmt, chunk(b"data", PCM16, size=0xffffffff)])
    cases["riff-with-ds64"] = wav([ds64(total, 1 << 40, N), fmt, data])
    # containers and fields that other writers use
    pcm24in32 = b"".join(b"\0" + pcm_bytes([f], 24) for f in FRAMES)
    body = bytearray(fmt_body(bits=24))
    struct.pack_into("<H", body, 12, 4)
    cases["fmt-24-in-4-byte-frames"] = wav([chunk(b"fmt ", bytes(body)), chunk(b"data", pcm24in32)])
    cases["ext-32-valid-24"] = wav([chunk(b"fmt ", fmt_body(extensible_sub=1, bits=32, valid_bits=24)),
                                    chunk(b"data", pcm_bytes(FRAMES, 32))])
    cases["ext-8bit"] = wav([chunk(b"fmt ", fmt_body(extensible_sub=1, bits=8)), chunk(b"data", pcm_bytes(FRAMES, 8, unsigned8=True))])
    body = bytearray(fmt_body(channels=2))
    struct.pack_into("<H", body, 12, 2)
    cases["fmt-stereo-blockalign-mono"] = wav([chunk(b"fmt ", bytes(body)), chunk(b"data", pcm_bytes(voice(1.0, channels=2), 16))])
    body = bytearray(fmt_body())
    struct.pack_into("<I", body, 8, 0)
    cases["fmt-byterate-0"] = wav([chunk(b"fmt ", bytes(body)), data])
    cases["data-in-list-wavl"] = wav([fmt, chunk(b"LIST", b"wavl" + chunk(b"data", PCM16))])
    cases["data-odd-stereo-pad"] = wav([chunk(b"fmt ", fmt_body(channels=2)), chunk(b"data", pcm_bytes(voice(0.5, channels=2), 16)[:-3]), lst])
    cases["fmt-huge-inside-file"] = wav([chunk(b"fmt ", fmt_body() + bytes(100000)), data])
    cases["many-junk-chunks"] = wav([fmt] + [chunk(b"JUNK", bytes(3))] * 5000 + [data])
    cases["cue-and-smpl"] = wav([fmt, chunk(b"cue ", struct.pack("<I", 0xffffffff)), chunk(b"smpl", bytes(7)), data])
    cases["bw64"] = wav([ds64(total, len(PCM16), N), fmt, chunk(b"data", PCM16, size=0xffffffff)], riff_size=0xffffffff, magic=b"BW64")
    return cases


def aiff_cases():
    comm = bchunk(b"COMM", comm_body())
    ssnd = bchunk(b"SSND", ssnd_body(PCM16BE))
    cases = {}
    for size in (0, 16, 17, 18, 19, 20, 22, 23, 24):
        body = (comm_body() + b"NONE\x00\x00" + bytes(8))[:size]
        cases["comm-size-%d" % size] = aiff([bchunk(b"COMM", body), ssnd])
        cases["aifc-comm-size-%d" % size] = aiff([bchunk(b"FVER", struct.pack(">I", 0xA2805140)),
                                                  bchunk(b"COMM", body), ssnd], kind=b"AIFC")
        if size % 2:
            cases["comm-size-%d-nopad" % size] = aiff([bchunk(b"COMM", body, pad=False), ssnd])
    for ctype in (b"NONE", b"none", b"twos", b"TWOS", b"sowt", b"SOWT", b"fl32", b"FL32", b"fl64", b"FL64", b"in24",
                  b"in32", b"42ni", b"23ni", b"raw ", b"ulaw", b"ULAW", b"alaw", b"ALAW", b"ima4", b"MAC3", b"GSM ",
                  b"\0\0\0\0", b"\xff\xff\xff\xff"):
        bits = 32 if ctype.lower() in (b"fl32", b"in32") else 64 if ctype.lower() == b"fl64" else 24 if ctype == b"in24" else 8 if ctype == b"raw " else 16
        little = ctype in (b"sowt", b"SOWT", b"42ni", b"23ni")
        is_float = ctype.lower() == b"fl32"
        audio = pcm_bytes(FRAMES, bits if bits != 64 else 32, little=little, is_float=is_float, unsigned8=ctype == b"raw ")
        if bits == 64:
            audio = b"".join(struct.pack(">d", f[0]) for f in FRAMES)
        name = ctype.decode("latin-1").strip().replace("\0", "0").replace("\xff", "f") or "blank"
        cases["aifc-" + name] = aiff([bchunk(b"FVER", struct.pack(">I", 0xA2805140)),
                                      bchunk(b"COMM", comm_body(bits=bits, compression=ctype)),
                                      bchunk(b"SSND", ssnd_body(audio))], kind=b"AIFC")
    for bits in (8, 24, 32):
        cases["aifc-sowt-%d" % bits] = aiff([bchunk(b"COMM", comm_body(bits=bits, compression=b"sowt")),
                                             bchunk(b"SSND", ssnd_body(pcm_bytes(FRAMES, bits, little=True)))], kind=b"AIFC")
    cases["aifc-fl32-16bit"] = aiff([bchunk(b"COMM", comm_body(bits=16, compression=b"fl32")), ssnd], kind=b"AIFC")
    cases["aifc-name-odd"] = aiff([bchunk(b"COMM", comm_body(compression=b"NONE", name=b"\x03abc")), ssnd], kind=b"AIFC")
    cases["aifc-name-past-chunk"] = aiff([bchunk(b"COMM", comm_body(compression=b"NONE", name=b"\xffab")), ssnd], kind=b"AIFC")
    cases["aiff-comm-with-compression"] = aiff([bchunk(b"COMM", comm_body(compression=b"ulaw")), ssnd])

    # SSND at the edges
    for offset in (1, 3, len(PCM16BE) - 1, len(PCM16BE), len(PCM16BE) + 1, 0xffffffff):
        body = struct.pack(">II", offset, 0) + PCM16BE
        cases["ssnd-offset-%x" % offset] = aiff([comm, bchunk(b"SSND", body)])
    cases["ssnd-blocksize-huge"] = aiff([comm, bchunk(b"SSND", ssnd_body(PCM16BE, block=0xffffffff))])
    for size in (0, 4, 7, 8, 9):
        cases["ssnd-size-%d" % size] = aiff([comm, bchunk(b"SSND", ssnd_body(PCM16BE), size=size, pad=False)])
    cases["ssnd-size-minus-1"] = aiff([comm, bchunk(b"SSND", ssnd_body(PCM16BE), size=len(PCM16BE) + 7, pad=False)])
    cases["ssnd-size-plus-2"] = aiff([comm, bchunk(b"SSND", ssnd_body(PCM16BE), size=len(PCM16BE) + 10, pad=False)])
    cases["ssnd-cut-then-nothing"] = aiff([comm, bchunk(b"SSND", ssnd_body(PCM16BE), size=len(PCM16BE) * 2, pad=False)])
    cases["ssnd-before-comm"] = aiff([ssnd, comm])
    cases["ssnd-cut-before-comm"] = aiff([bchunk(b"SSND", ssnd_body(PCM16BE), size=len(PCM16BE) * 2, pad=False), comm])
    cases["ssnd-twice"] = aiff([comm, ssnd, ssnd])
    cases["comm-twice"] = aiff([comm, comm, ssnd])
    cases["comm-twice-different"] = aiff([comm, bchunk(b"COMM", comm_body(channels=2)), ssnd])
    cases["comm-after-ssnd-twice"] = aiff([ssnd, comm, comm])
    odd8 = pcm_bytes(FRAMES[:-1], 8)
    comm8 = bchunk(b"COMM", comm_body(bits=8, frames=N - 1))
    cases["ssnd-odd-pad-then-anno"] = aiff([comm8, bchunk(b"SSND", ssnd_body(odd8)), bchunk(b"ANNO", b"text")])
    cases["ssnd-odd-nopad-then-anno"] = aiff([comm8, bchunk(b"SSND", ssnd_body(odd8), pad=False), bchunk(b"ANNO", b"text")])
    cases["ssnd-odd-nopad-at-end"] = aiff([comm8, bchunk(b"SSND", ssnd_body(odd8), pad=False)])
    for frames in (0, 1, N - 1, N + 1, N * 2, 0xffffffff):
        cases["comm-frames-%x" % frames] = aiff([bchunk(b"COMM", comm_body(frames=frames)), ssnd])
    for name, rate in (("0", bytes(10)), ("nan", b"\x7f\xff\xc0" + bytes(7)), ("inf", b"\x7f\xff\x80" + bytes(7)),
                       ("negative", b"\xc0\x0e\xbb\x80" + bytes(6)), ("denormal", b"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01"),
                       ("1e300", ieee_extended(1e300)), ("unnormal", b"\x40\x0e\x3b\x80" + bytes(6)),
                       ("7999.9", ieee_extended(7999.9)), ("48000.5", ieee_extended(48000.5)), ("384000", ieee_extended(384000))):
        cases["comm-rate-" + name] = aiff([bchunk(b"COMM", comm_body(rate=rate)), ssnd])
    for name, kw in (("bits-0", dict(bits=0)), ("bits-12", dict(bits=12)), ("bits-33", dict(bits=33)),
                     ("channels-0", dict(channels=0)), ("channels-3", dict(channels=3)), ("channels-neg", dict(channels=-1))):
        cases["comm-" + name] = aiff([bchunk(b"COMM", comm_body(**kw)), ssnd])

    # the chunks around
    for name, extra in (("mark-0", bchunk(b"MARK", struct.pack(">H", 0))),
                        ("mark-1-fits", bchunk(b"MARK", struct.pack(">HHI", 1, 1, 0) + b"\x03abc")),
                        ("mark-1-odd-name-nopad", bchunk(b"MARK", struct.pack(">HHI", 1, 1, 0) + b"\x02ab")),
                        ("mark-count-2-holds-1", bchunk(b"MARK", struct.pack(">HHI", 2, 1, 0) + b"\x03abc")),
                        ("mark-name-past-end", bchunk(b"MARK", struct.pack(">HHI", 1, 1, 0) + b"\xffab")),
                        ("mark-size-1", bchunk(b"MARK", b"\0")),
                        ("comt-0", bchunk(b"COMT", struct.pack(">H", 0))),
                        ("comt-count-lies", bchunk(b"COMT", struct.pack(">HIHH", 3, 0, 0, 4) + b"abcd")),
                        ("comt-text-past-end", bchunk(b"COMT", struct.pack(">HIHH", 1, 0, 0, 400) + b"abcd")),
                        ("appl-odd-pad", bchunk(b"APPL", b"abcde")), ("appl-odd-nopad", bchunk(b"APPL", b"abcde", pad=False)),
                        ("anno-past-end", bchunk(b"ANNO", b"x", size=0x7fffffff)), ("name-empty", bchunk(b"NAME", b"")),
                        ("inst-short", bchunk(b"INST", b"\0\0")), ("id3-chunk", bchunk(b"ID3 ", b"ID3\x03" + bytes(6))),
                        ("binary-id", bchunk(b"\x00\x01\x02\x03", b"abcd")), ("chan-chunk", bchunk(b"CHAN", bytes(24)))):
        cases["before-" + name] = aiff([comm, extra, ssnd])
        cases["after-" + name] = aiff([comm, ssnd, extra])
        cases["first-" + name] = aiff([extra, comm, ssnd])
    for name, size in (("0", 0), ("4", 4), ("short", 40), ("huge", 0xffffffff), ("odd", 99)):
        cases["form-size-" + name] = aiff([comm, ssnd], form_size=size)
    cases["ssnd-empty-then-comm"] = aiff([bchunk(b"SSND", ssnd_body(b"")), comm])
    cases["ssnd-empty-then-audio"] = aiff([comm, bchunk(b"SSND", ssnd_body(b""))]) + PCM16BE
    cases["ssnd-offset-then-cut"] = aiff([comm, bchunk(b"SSND", ssnd_body(PCM16BE, offset=16), size=len(PCM16BE) + 24 + 1000, pad=False)])
    cases["aifc-sowt-24-stereo"] = aiff([bchunk(b"COMM", comm_body(channels=2, bits=24, compression=b"sowt")),
                                         bchunk(b"SSND", ssnd_body(pcm_bytes(voice(1.0, channels=2), 24, little=True)))], kind=b"AIFC")
    cases["aiff-comm-sowt"] = aiff([bchunk(b"COMM", comm_body(compression=b"sowt")), bchunk(b"SSND", ssnd_body(PCM16))])
    cases["aiff-comm-fl32"] = aiff([bchunk(b"COMM", comm_body(bits=32, compression=b"fl32")),
                                    bchunk(b"SSND", ssnd_body(pcm_bytes(FRAMES, 32, little=False, is_float=True)))])
    cases["aiff-comm-22-zero"] = aiff([bchunk(b"COMM", comm_body() + bytes(4)), ssnd])
    cases["many-comt"] = aiff([comm] + [bchunk(b"COMT", struct.pack(">H", 0))] * 3000 + [ssnd])
    cases["form-other-kind"] = aiff([comm, ssnd], kind=b"8SVX")
    cases["aifc-no-fver"] = aiff([bchunk(b"COMM", comm_body(compression=b"NONE")), ssnd], kind=b"AIFC")
    for k in range(1, 8):
        cases["trailing-%d" % k] = aiff([comm, ssnd]) + bytes(range(1, k + 1))
        cases["gap-%d-before-ssnd" % k] = aiff([comm]) + bytes(k) + ssnd
    return cases


def flac_cases(folder):
    base = os.path.join(folder, "base.flac")
    subprocess.run(["sox", "-n", "-r", "48000", "-b", "16", "-c", "1", base, "synth", "2", "sine", "200", "gain", "-8"],
                   check=True)
    stereo = os.path.join(folder, "stereo.flac")
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "24", "-c", "2", stereo, "synth", "2", "sine", "300", "gain", "-8"],
                   check=True)
    cases = {}
    for label, path in (("mono16", base), ("stereo24", stereo)):
        raw = open(path, "rb").read()
        assert raw[:4] == b"fLaC"
        # metadata blocks
        blocks, at = [], 4
        while True:
            header = raw[at]
            length = int.from_bytes(raw[at + 1:at + 4], "big")
            blocks.append((header & 0x7f, raw[at + 4:at + 4 + length], at))
            at += 4 + length
            if header & 0x80:
                break
        frames = raw[at:]
        info = bytearray(blocks[0][1])

        def build(info_bytes=None, extra=(), last_flag=True, drop_others=False, tail=b"", frame_bytes=None, lie_len=None):
            out = bytearray(b"fLaC")
            meta = [(0, bytes(info if info_bytes is None else info_bytes))]
            if not drop_others:
                meta += [(t, body) for t, body, _ in blocks[1:]]
            meta += list(extra)
            for i, (t, body) in enumerate(meta):
                is_last = i == len(meta) - 1 and last_flag
                length = len(body) if (lie_len is None or i != lie_len[0]) else lie_len[1]
                out += bytes([t | (0x80 if is_last else 0)]) + length.to_bytes(3, "big") + body
            return bytes(out) + (frames if frame_bytes is None else frame_bytes) + tail

        def with_info(**fields):
            b = bytearray(info)
            rate = (b[10] << 12) | (b[11] << 4) | (b[12] >> 4)
            channels = ((b[12] >> 1) & 7) + 1
            bits = (((b[12] & 1) << 4) | (b[13] >> 4)) + 1
            total = ((b[13] & 0x0f) << 32) | int.from_bytes(b[14:18], "big")
            rate = fields.get("rate", rate)
            channels = fields.get("channels", channels)
            bits = fields.get("bits", bits)
            total = fields.get("total", total)
            b[10] = (rate >> 12) & 0xff
            b[11] = (rate >> 4) & 0xff
            b[12] = ((rate & 0xf) << 4) | (((channels - 1) & 7) << 1) | (((bits - 1) >> 4) & 1)
            b[13] = (((bits - 1) & 0xf) << 4) | ((total >> 32) & 0xf)
            b[14:18] = (total & 0xffffffff).to_bytes(4, "big")
            if "minblock" in fields:
                b[0:2] = fields["minblock"].to_bytes(2, "big")
            if "maxblock" in fields:
                b[2:4] = fields["maxblock"].to_bytes(2, "big")
            if "md5" in fields:
                b[18:34] = fields["md5"]
            if "minframe" in fields:
                b[4:7] = fields["minframe"].to_bytes(3, "big")
            return bytes(b)

        total = ((info[13] & 0x0f) << 32) | int.from_bytes(info[14:18], "big")
        channels = ((info[12] >> 1) & 7) + 1
        bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1
        p = label + "-"
        cases[p + "good"] = build()
        for name, t in (("total-0", 0), ("total-1", 1), ("total-minus-1", total - 1), ("total-plus-1", total + 1),
                        ("total-third", total // 3), ("total-2x", total * 2), ("total-max", (1 << 36) - 1)):
            cases[p + name] = build(with_info(total=t))
        for name, b in (("bits-8", 8), ("bits-12", 12), ("bits-20", 20), ("bits-24", 24), ("bits-32", 32), ("bits-4", 4),
                        ("bits-16", 16)):
            if b != bits:
                cases[p + name] = build(with_info(bits=b))
        for c in range(1, 9):
            if c != channels:
                cases[p + "channels-%d" % c] = build(with_info(channels=c))
        for name, r in (("rate-0", 0), ("rate-44100", 44100), ("rate-48000", 48000), ("rate-1", 1), ("rate-655350", 655350),
                        ("rate-max", (1 << 20) - 1)):
            cases[p + name] = build(with_info(rate=r))
        cases[p + "maxblock-16"] = build(with_info(maxblock=16))
        cases[p + "minblock-gt-max"] = build(with_info(minblock=65535, maxblock=16))
        cases[p + "minblock-0"] = build(with_info(minblock=0))
        cases[p + "minframe-huge"] = build(with_info(minframe=0xffffff))
        cases[p + "md5-zero"] = build(with_info(md5=bytes(16)))
        cases[p + "md5-wrong"] = build(with_info(md5=bytes(range(16))))
        cases[p + "streaminfo-len-33"] = build(lie_len=(0, 33))
        cases[p + "streaminfo-len-35"] = build(lie_len=(0, 35))
        cases[p + "streaminfo-len-0"] = build(lie_len=(0, 0))
        cases[p + "padding-len-past-end"] = build(extra=[(1, bytes(16))], lie_len=(len(blocks), 0xffffff))
        cases[p + "padding-len-short"] = build(extra=[(1, bytes(16))], lie_len=(len(blocks), 4))
        cases[p + "no-last-flag"] = build(last_flag=False)
        cases[p + "only-streaminfo-no-last-flag"] = build(drop_others=True, last_flag=False)
        cases[p + "streaminfo-twice"] = build(extra=[(0, bytes(info))])
        cases[p + "streaminfo-twice-lying"] = build(extra=[(0, with_info(total=total // 2, channels=2 if channels == 1 else 1))])
        cases[p + "reserved-type-100"] = build(extra=[(100, b"abcd")])
        cases[p + "invalid-type-127"] = build(extra=[(127, b"abcd")])
        cases[p + "vorbis-count-huge"] = build(extra=[(4, struct.pack("<I", 4) + b"veln" + struct.pack("<I", 0xffffffff))])
        cases[p + "vorbis-vendor-past"] = build(extra=[(4, struct.pack("<I", 0xfffffff0) + b"veln")])
        cases[p + "seektable-past-end"] = build(extra=[(3, struct.pack(">QQH", 0, 1 << 40, 4096))])
        cases[p + "seektable-odd-length"] = build(extra=[(3, bytes(17))])
        cases[p + "picture-huge"] = build(extra=[(6, struct.pack(">II", 3, 0xffffffff))])
        cases[p + "cuesheet-garbage"] = build(extra=[(5, bytes(range(256)) * 2)])
        cases[p + "id3v2-before"] = b"ID3\x03\x00\x00\x00\x00\x00\x0a" + bytes(10) + build()
        cases[p + "garbage-after"] = build(tail=bytes(range(256)) * 4)
        cases[p + "garbage-frame-sync-after"] = build(tail=b"\xff\xf8" + bytes(range(200)))
        for cut in (0.25, 0.5, 0.9, 0.999):
            cases[p + "cut-%g" % cut] = build(frame_bytes=frames[:int(len(frames) * cut)])
        cases[p + "no-frames"] = build(frame_bytes=b"")
        for where in (0.1, 0.5, 0.9):
            damaged = bytearray(frames)
            damaged[int(len(frames) * where)] ^= 0x55
            cases[p + "flip-%g" % where] = build(frame_bytes=bytes(damaged))
        doubled = frames + frames
        cases[p + "frames-twice"] = build(frame_bytes=doubled)
        id3v1 = b"TAG" + bytes(125)
        cases[p + "id3v1-after"] = build(tail=id3v1)
        cases[p + "id3v2-and-id3v1"] = b"ID3\x04\x00\x00\x00\x00\x00\x05" + bytes(5) + build(tail=id3v1)
        cases[p + "ape-after"] = build(tail=b"APETAGEX" + bytes(24))
        cases[p + "id3v1-after-cut"] = build(frame_bytes=frames[:len(frames) // 2], tail=id3v1)
        cases[p + "id3v2-size-past-end"] = b"ID3\x03\x00\x00\x7f\x7f\x7f\x7f" + build()
        cases[p + "total-half-then-tag"] = build(with_info(total=total // 2), tail=id3v1)
    return cases


REFERENCE = {}


def reference_render(c, clean, ext):
    """The renderer's output for the well-formed file holding the same audio: what a damaged file
    that is read right must give."""
    key = (clean, ext)
    if key not in REFERENCE:
        folder = c.folder("reference")
        path = os.path.join(folder, "clean" + ext)
        write(path, clean)
        out = os.path.join(folder, "out.wav")
        rc, _, err, _ = c.run(["--quiet", path, out], folder)
        REFERENCE[key] = libsndfile(out, keep=True) if rc == 0 else None
    return REFERENCE[key]


def same_audio(a, b):
    return (a is not None and b is not None and a.get("opened") and b.get("opened") and a["frames"] == b["frames"]
            and a["channels"] == b["channels"]
            and max((abs(x - y) for x, y in zip(a["samples"], b["samples"])), default=0.0) < 1e-4)


def decide(c, cls, name, path, ext, clean=None):
    folder = os.path.dirname(path)
    out = os.path.join(folder, "out.wav")
    rc, stdout, err, _ = c.run(["--quiet", path, out], folder, timeout=60)
    if not c.generic(cls, name, rc, stdout, err):
        return
    c.leftovers(cls, name, folder)
    sf = libsndfile(path)
    sox_ok, sox_said = sox_opinion(path)
    if rc == 0:
        if not os.path.exists(out):
            c.flag(cls, name, "exit 0 but no OUTPUT", rc, stdout, err)
            return
        got = libsndfile(out, keep=clean is not None)
        if clean is not None:
            if same_audio(got, reference_render(c, clean, ext)):
                if not sf["opened"] or sf["frames"] != got["frames"]:
                    c.note(cls, name, "read right (as the well-formed file) where libsndfile %s; sox %s" % (
                        "refuses" if not sf["opened"] else "reads %d frames" % sf["frames"],
                        "reads it" if sox_ok else "refuses"))
                return
            # not as the well-formed file: a header that changes the length or rate on purpose, so
            # libsndfile decides below
        if got.get("frames") == 0 and os.path.getsize(path) > 1000:
            c.flag(cls, name, "rendered 0 frames as done from a file of %d bytes (libsndfile %s)" % (
                os.path.getsize(path), "refuses" if not sf["opened"] else "reads %d frames" % sf["frames"]),
                rc, stdout, err)
        elif not sf["opened"]:
            c.flag(cls, name, "rendered (%d frames) what libsndfile refuses (%s); sox %s" % (
                got.get("frames", -1), sf["error"], "reads it" if sox_ok else "refuses"), rc, stdout, err)
        elif got.get("frames") != sf["frames"] or got.get("channels") != sf["channels"]:
            c.flag(cls, name, "rendered %s frames x %s channels, libsndfile reads %d x %d (sox: %s)" % (
                got.get("frames"), got.get("channels"), sf["frames"], sf["channels"], sox_said), rc, stdout, err)
        elif got.get("rate") != sf["rate"]:
            c.flag(cls, name, "rendered at %s Hz, libsndfile reads %d Hz" % (got.get("rate"), sf["rate"]), rc, stdout, err)
        elif got.get("peak", 0) > 2.0 * sf["peak"] + 0.05:
            c.flag(cls, name, "output peak %.2f where libsndfile's input peak is %.2f (header read as audio?)" % (
                got["peak"], sf["peak"]), rc, stdout, err)
        elif sf["read"] < sf["frames"]:
            c.note(cls, name, "rendered; libsndfile declares %d frames but reads %d" % (sf["frames"], sf["read"]))
    else:
        if os.path.exists(out):
            c.flag(cls, name, "failed but an OUTPUT exists", rc, stdout, err)
        if sf["opened"] and sf["read"] == sf["frames"] and sf["frames"] > 0:
            c.note(cls, name, "refused (%s) where libsndfile reads %d frames; sox %s" % (
                err.strip().splitlines()[-1][:160] if err.strip() else rc, sf["frames"], "too" if sox_ok else "refuses"))


def mutations(clean, count, seed):
    """Random damage to the header part of a well-formed file: bytes flipped, sizes set to edges,
    chunks cut or repeated. Seeded, so a finding can be made again."""
    import random
    rnd = random.Random(seed)
    out = {}
    header = min(len(clean), 96)
    for i in range(count):
        data = bytearray(clean)
        kind = rnd.choice(["flip", "size", "cut", "insert", "repeat"])
        if kind == "flip":
            for _ in range(rnd.randint(1, 3)):
                data[rnd.randrange(header)] ^= 1 << rnd.randrange(8)
        elif kind == "size":
            at = rnd.randrange(4, header - 4)
            data[at:at + 4] = struct.pack("<I", rnd.choice([0, 1, 2, 7, 8, 0x7fffffff, 0x80000000, 0xffffffff,
                                                            0xfffffffe, len(clean), len(clean) - 8, rnd.randrange(1 << 32)]))
        elif kind == "cut":
            data = data[:rnd.randrange(12, len(data))]
        elif kind == "insert":
            at = rnd.randrange(12, header)
            data[at:at] = bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 9)))
        else:
            at = rnd.randrange(12, header - 8)
            data[at:at] = data[at:at + rnd.randint(8, 40)]
        out["%s-%03d-%s" % (seed, i, kind)] = bytes(data)
    return out


def audio_cases(c):
    clean_wav = wav([chunk(b"fmt ", fmt_body()), chunk(b"data", PCM16)])
    clean_aiff = aiff([bchunk(b"COMM", comm_body()), bchunk(b"SSND", ssnd_body(PCM16BE))])
    for family, cases, ext, payload, clean in (("wav", wav_cases(), ".wav", PCM16, clean_wav),
                                               ("aiff", aiff_cases(), ".aiff", PCM16BE, clean_aiff)):
        for name, data in cases.items():
            folder = c.folder(family + "-" + name)
            path = os.path.join(folder, "in" + ext)
            write(path, data)
            decide(c, "audio-" + family, name, path, ext, clean if payload in data else None)
    for family, clean, ext in (("wav", clean_wav, ".wav"), ("aiff", clean_aiff, ".aiff")):
        for name, data in mutations(clean, 150, "m" + family).items():
            folder = c.folder(family + "-" + name)
            path = os.path.join(folder, "in" + ext)
            write(path, data)
            decide(c, "audio-random-" + family, name, path, ext, clean)
    scratch = c.folder("flac-base")
    for name, data in flac_cases(scratch).items():
        folder = c.folder("flac-" + name)
        path = os.path.join(folder, "in.flac")
        write(path, data)
        base = open(os.path.join(scratch, "stereo.flac" if name.startswith("stereo") else "base.flac"), "rb").read()
        frames = base[base.find(b"\xff\xf8"):]
        decide(c, "audio-flac", name, path, ".flac", base if frames[:2000] in data else None)
