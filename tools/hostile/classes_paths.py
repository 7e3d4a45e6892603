"""Output paths that name inputs or other outputs, outputs taken as inputs, and folder walks."""
import json
import os
import re
import socket
import stat

from kit import digest, libsndfile, pcm_bytes, voice, wav, chunk, fmt_body, write

GOOD = wav([chunk(b"fmt ", fmt_body()), chunk(b"data", pcm_bytes(voice(2.5), 16))])
SMALL = wav([chunk(b"fmt ", fmt_body()), chunk(b"data", pcm_bytes(voice(0.05), 16))])
STATE_TEXT = None


def make_state(c, folder):
    """A state written by the renderer itself (--save-state), to hand to --state."""
    global STATE_TEXT
    if STATE_TEXT is None:
        scratch = c.folder("state-source")
        write(os.path.join(scratch, "a.wav"), GOOD)
        c.run(["--quiet", "--learn", "--save-state", "s.state", "a.wav", "b.wav"], scratch)
        STATE_TEXT = open(os.path.join(scratch, "s.state"), "rb").read()
    path = os.path.join(folder, "s.state")
    write(path, STATE_TEXT)
    return path


def snapshot(folder):
    """Digest of every regular file below folder (by relative path), links not followed."""
    seen = {}
    for dirpath, dirs, files in os.walk(folder):
        for f in files:
            p = os.path.join(dirpath, f)
            if os.path.isfile(p) and not os.path.islink(p):
                seen[os.path.relpath(p, folder)] = digest(p)
    return seen


def is_audio(path):
    return libsndfile(path)["opened"]


def single_output_cases(c):
    cls = "paths-output"
    disguises = ["in.wav", "./in.wav", "sub/../in.wav", "link.wav", "hard.wav", "dirlink/in.wav", "in.wav/",
                 "in.wav/.", "sub/./../in.wav", "dirlink/../in.wav", "{abs}/in.wav", "{abs}//in.wav", "chain.wav",
                 "dirlink/dirlink/in.wav", "hardlink-in-sub.wav"]
    for role in ("OUTPUT", "--learn-from-as-output", "--save-state", "--save-state=OUTPUT", "OUTPUT=--state"):
        for d in disguises:
            folder = c.folder("out-" + role.strip("-")[:12])
            write(os.path.join(folder, "in.wav"), GOOD)
            os.mkdir(os.path.join(folder, "sub"))
            os.symlink("in.wav", os.path.join(folder, "link.wav"))
            os.symlink("link.wav", os.path.join(folder, "chain.wav"))
            os.link(os.path.join(folder, "in.wav"), os.path.join(folder, "hard.wav"))
            os.link(os.path.join(folder, "in.wav"), os.path.join(folder, "hardlink-in-sub.wav"))
            os.symlink(".", os.path.join(folder, "dirlink"))
            name = d.replace("{abs}", folder)
            before = digest(os.path.join(folder, "in.wav"))
            if role == "OUTPUT":
                args = ["--quiet", "in.wav", name]
            elif role == "--learn-from-as-output":
                write(os.path.join(folder, "other.wav"), GOOD)
                args = ["--quiet", "--learn-from", "in.wav", "other.wav", name]
            elif role == "OUTPUT=--state":
                # the state file is named in.wav's place: OUTPUT must not replace it
                make_state(c, folder)
                os.replace(os.path.join(folder, "s.state"), os.path.join(folder, "st.wav"))
                renamed = re.sub(r"(^|/)in\.wav", r"\1st.wav", name)
                if renamed == name:
                    continue
                args = ["--quiet", "--state", "st.wav", "in.wav", renamed]
                before = digest(os.path.join(folder, "st.wav"))
            elif role == "--save-state":
                args = ["--quiet", "--save-state", name, "in.wav", "out.wav"]
            else:
                # --save-state names OUTPUT (a file not there yet) in a disguise
                state_name = name.replace("in.wav", "new.wav") if name.endswith("/in.wav") or name.startswith("in.wav") \
                    or name.endswith("./in.wav") else name
                args = ["--quiet", "--save-state", state_name, "in.wav", "new.wav"]
            rc, out, err, _ = c.run(args, folder)
            if not c.generic(cls, role + " " + d, rc, out, err):
                continue
            watched = "st.wav" if role == "OUTPUT=--state" else "in.wav"
            if digest(os.path.join(folder, watched)) != before:
                c.flag(cls, role + " " + d, "%s changed" % watched, rc, out, err)
            elif role == "--save-state=OUTPUT" and rc == 0:
                newer = os.path.join(folder, "new.wav")
                state_path = os.path.join(folder, state_name)
                if not is_audio(newer):
                    c.flag(cls, role + " " + d, "exit 0 but OUTPUT is not audio (the state took its place?)", rc, out, err)
                elif not os.path.exists(state_path) or os.path.samefile(state_path, newer) or is_audio(state_path):
                    c.flag(cls, role + " " + d, "exit 0 but the saved state %s was replaced by OUTPUT" % state_name,
                           rc, out, err)
            elif rc == 0 and role != "--save-state=OUTPUT":
                c.flag(cls, role + " " + d, "exit 0 where a path names INPUT", rc, out, err)
            c.leftovers(cls, role + " " + d, folder)


def report_cases(c):
    cls = "paths-report"
    cases = ["in/a.wav", "in/../in/a.wav", "inlink/a.wav", "hard.jsonl", "out/a.wav", "outlink/a.wav",
             "out/b-x.wav", "out/", "out", "in/", "s.state", "in/a.WAV", "IN/a.wav", "out/new.wav", "rep.WAV",
             "rep.aif", "rep.flac.csv", "out/a.wav/", "in/a.wav.", "state-hard.jsonl", "reportlink.jsonl",
             "in/sub/../a.wav", "{abs}/out/a.wav", "pre.voqp", "learn.wav", "dangling.jsonl", "loop.jsonl"]
    for d in cases:
        for shard in ("", "2/2"):
            folder = c.folder("report")
            os.makedirs(os.path.join(folder, "in", "sub"))
            os.makedirs(os.path.join(folder, "out"))
            write(os.path.join(folder, "in", "a.wav"), GOOD)
            write(os.path.join(folder, "in", "b.wav"), GOOD)
            write(os.path.join(folder, "learn.wav"), GOOD)
            make_state(c, folder)
            write(os.path.join(folder, "pre.voqp"), b"<?xml version=\"1.0\"?><VOQVELN_PRESET/>")
            os.symlink("in", os.path.join(folder, "inlink"))
            os.symlink("out", os.path.join(folder, "outlink"))
            os.link(os.path.join(folder, "in", "a.wav"), os.path.join(folder, "hard.jsonl"))
            os.link(os.path.join(folder, "s.state"), os.path.join(folder, "state-hard.jsonl"))
            os.symlink("in/a.wav", os.path.join(folder, "reportlink.jsonl"))
            os.symlink("nowhere/x", os.path.join(folder, "dangling.jsonl"))
            os.symlink("loop.jsonl", os.path.join(folder, "loop.jsonl"))
            before = snapshot(folder)
            args = ["--quiet", "--state", "s.state", "--suffix", "-x", "--out-dir", "out", "--report",
                    d.replace("{abs}", folder)]
            args += ["--shard", shard] if shard else []
            args += ["in"]
            if d == "out/a.wav" or d == "outlink/a.wav":
                args[args.index("-x")] = "-y"   # an existing audio file that this batch does not write
                write(os.path.join(folder, "out", "a.wav"), GOOD)
                before = snapshot(folder)
            if d == "learn.wav":
                args = ["--learn-from", "learn.wav"] + args
            if d == "pre.voqp":
                args = ["--preset", "pre.voqp"] + args
            rc, out, err, _ = c.run(args, folder)
            label = d + (" --shard " + shard if shard else "")
            if not c.generic(cls, label, rc, out, err):
                continue
            after = snapshot(folder)
            # a hard link's name may take the report (the rename breaks the link; the file it shared stays)
            changed = [k for k, v in before.items() if after.get(k) != v and k not in ("hard.jsonl", "state-hard.jsonl")]
            if changed:
                c.flag(cls, label, "files changed or lost: %s" % ", ".join(changed), rc, out, err)
            if rc == 0:
                c.note(cls, label, "accepted as --report: " + out.strip()[:100])
            c.leftovers(cls, label, folder)


def path_cases(c):
    single_output_cases(c)
    report_cases(c)
    # --save-state in batch, --out-dir that is a file or a device
    for args in (["--save-state", "x.state", "--out-dir", "out", "in"], ["--out-dir", "in/a.wav", "in"],
                 ["--out-dir", "/dev/null", "in"], ["--out-dir", "in/a.wav/sub", "in"], ["--out-dir", "", "in"]):
        folder = c.folder("batch-odd")
        os.makedirs(os.path.join(folder, "in"))
        write(os.path.join(folder, "in", "a.wav"), GOOD)
        before = snapshot(folder)
        rc, out, err, _ = c.run(["--quiet"] + args, folder)
        if c.generic("paths-batch", " ".join(args), rc, out, err):
            if snapshot(folder) != before and rc != 0:
                c.flag("paths-batch", " ".join(args), "failed but changed files", rc, out, err)
            if rc == 0:
                c.flag("paths-batch", " ".join(args), "exit 0", rc, out, err)


def output_input_cases(c):
    cls = "outputs-as-inputs"
    outdirs = ["in", "in/", "in/.", "./in", "link", "in/sub/..", "{abs}/in", "link2", "in/selflink", "{abs}/link/."]
    suffixes = [["--suffix", "-clean"], ["--suffix", ".wav"], ["--suffix", "-clean.WAV"], ["--suffix", "_temp"],
                ["--suffix", " "], ["--suffix", "-"]]
    for outdir in outdirs:
        for suffix in suffixes:
            for recursive in ([], ["--recursive"]):
                folder = c.folder("oai")
                os.makedirs(os.path.join(folder, "in", "sub"))
                for n in ("a.wav", "b.wav", "sub/c.wav"):
                    write(os.path.join(folder, "in", n), GOOD)
                os.symlink("in", os.path.join(folder, "link"))
                os.symlink("link", os.path.join(folder, "link2"))
                os.symlink(".", os.path.join(folder, "in", "selflink"))
                counts = []
                label = "out-dir %s %s %s" % (outdir, " ".join(suffix), " ".join(recursive))
                bad = False
                for run in range(3):
                    rc, out, err, _ = c.run(["--quiet", "--out-dir", outdir.replace("{abs}", folder)] + suffix + recursive
                                            + ["in"], folder)
                    if not c.generic(cls, label + " run %d" % run, rc, out, err):
                        bad = True
                        break
                    counts.append(sum(len(f) for _, _, f in os.walk(os.path.join(folder, "in"))))
                if not bad and len(set(counts)) != 1:
                    c.flag(cls, label, "file count grows from run to run: %s" % counts, rc, out, err)
    # outputs of an earlier run with another suffix, a second input folder that is the out-dir
    for args in (["--out-dir", "out", "in", "out"], ["--out-dir", "in", "--suffix", "-c", "in", "in/a-c.wav"],
                 ["--out-dir", "out", "--recursive", "."], ["--out-dir", "in/sub", "--recursive", "in"],
                 ["--out-dir", "out", "in/a.wav", "link/a.wav"], ["--out-dir", "out", "in", "link"],
                 ["--out-dir", "out", "in/a.wav", "in/A.wav"]):
        folder = c.folder("oai2")
        os.makedirs(os.path.join(folder, "in", "sub"))
        os.makedirs(os.path.join(folder, "out"))
        for n in ("a.wav", "A.wav", "sub/c.wav"):
            write(os.path.join(folder, "in", n), GOOD)
        os.symlink("in", os.path.join(folder, "link"))
        before = snapshot(os.path.join(folder, "in"))
        counts = []
        for run in range(3):
            rc, out, err, _ = c.run(["--quiet"] + args, folder)
            if not c.generic(cls, " ".join(args), rc, out, err):
                break
            counts.append(sum(len(f) for _, _, f in os.walk(folder)))
        after = snapshot(os.path.join(folder, "in"))
        lost = [k for k, v in before.items() if after.get(k) != v]
        if lost:
            c.flag(cls, " ".join(args), "inputs changed: %s" % lost, rc, out, err)
        if len(set(counts)) > 1:
            c.flag(cls, " ".join(args), "file count grows from run to run: %s" % counts, rc, out, err)


def read_report(path):
    try:
        return [json.loads(line) for line in open(path, encoding="utf-8", errors="strict")]
    except (OSError, ValueError) as e:
        return "unreadable report: %s" % e


def folder_cases(c):
    cls = "folders"

    def tree(kind, folder):
        """Builds the input tree of one kind; gives the audio-named entries the report must hold."""
        base = os.path.join(folder, "in")
        os.makedirs(base)
        names = ["a.wav"]
        write(os.path.join(base, "a.wav"), GOOD)
        if kind == "loop-3-levels":
            os.makedirs(os.path.join(base, "x/y/z"))
            os.symlink("../../..", os.path.join(base, "x/y/z/up"))
            os.symlink("../../x", os.path.join(base, "x/y/side"))
        elif kind == "loop-crossed":
            os.makedirs(os.path.join(base, "p"))
            os.makedirs(os.path.join(base, "q"))
            os.symlink("../q", os.path.join(base, "p/toq"))
            os.symlink("../p", os.path.join(base, "q/top"))
            write(os.path.join(base, "q/b.wav"), GOOD)
            names.append("q/b.wav")
        elif kind == "loop-many":
            os.makedirs(os.path.join(base, "d"))
            for i in range(12):
                os.symlink("..", os.path.join(base, "d/up%d" % i))
                os.symlink(".", os.path.join(base, "d/self%d" % i))
        elif kind == "link-outside-file":
            write(os.path.join(folder, "outside.wav"), GOOD)
            os.symlink("../outside.wav", os.path.join(base, "o.wav"))
            names.append("o.wav")
        elif kind == "link-outside-folder-twice":
            os.makedirs(os.path.join(folder, "ext"))
            write(os.path.join(folder, "ext/e.wav"), GOOD)
            os.symlink("../ext", os.path.join(base, "e1"))
            os.symlink("../ext", os.path.join(base, "e2"))
            names.append("e1/e.wav")
        elif kind == "link-to-tmp-root-like":
            os.symlink("/nonexistent-root-like", os.path.join(base, "gone"))
        elif kind == "fifo-socket-device":
            os.mkfifo(os.path.join(base, "f.wav"))
            s = socket.socket(socket.AF_UNIX)
            s.bind(os.path.join(base, "s.wav"))
            s.close()
            os.mknod(os.path.join(base, "d.wav"), 0o600 | stat.S_IFCHR, os.makedev(1, 3))
            os.mknod(os.path.join(base, "z.flac"), 0o600 | stat.S_IFCHR, os.makedev(1, 5))
            os.symlink("/dev/zero", os.path.join(base, "zero.aif"))
            os.symlink("f.wav", os.path.join(base, "fifolink.wav"))
            names += ["f.wav", "s.wav", "d.wav", "z.flac", "zero.aif", "fifolink.wav"]
        elif kind == "odd-names":
            for n in ("new\nline.wav", "tab\there.wav", "cr\r.wav", "-dash.wav", "\xe9t\xe9.wav", "sp ace .wav",
                      "quote\"q.wav", "back\\slash.wav", "comma,semi;.wav", "emoji\U0001F600.wav"):
                write(os.path.join(base, n), GOOD)
                names.append(n)
            for raw in (b"bad\xff.wav", b"bad\xc3(.wav", b"\xed\xa0\x80surrogate.wav", b"over\xc0\xaflong.wav"):
                write(os.path.join(base.encode(), raw), GOOD)
                names.append(raw.decode("utf-8", "surrogateescape"))
            bad_dir = os.path.join(base.encode(), b"dir\xfe")
            os.makedirs(bad_dir)
            write(os.path.join(bad_dir, b"in.wav"), GOOD)
            names.append((b"dir\xfe/in.wav").decode("utf-8", "surrogateescape"))
        elif kind == "long-paths":
            deep = base
            while len(deep) < 3800:
                deep = os.path.join(deep, "d" * 200)
                os.makedirs(deep, exist_ok=True)
            write(os.path.join(deep, "deep.wav"), GOOD)
            names.append(os.path.relpath(os.path.join(deep, "deep.wav"), base))
            write(os.path.join(base, "n" * 251 + ".wav"), GOOD)
            names.append("n" * 251 + ".wav")
        elif kind == "audio-named-folders":
            os.makedirs(os.path.join(base, "folder.wav"))
            write(os.path.join(base, "folder.wav/inner.wav"), GOOD)
            os.symlink("folder.wav", os.path.join(base, "dirlink.aiff"))
            names.append("folder.wav/inner.wav")
            os.symlink("self.wav", os.path.join(base, "self.wav"))
            os.symlink("missing.wav", os.path.join(base, "dangle.wav"))
            names += ["self.wav", "dangle.wav"]
        elif kind == "empty-and-damaged":
            write(os.path.join(base, "empty.wav"), b"")
            write(os.path.join(base, "text.wav"), b"not audio at all\n")
            write(os.path.join(base, "upper.WAV"), GOOD)
            write(os.path.join(base, "mixed.FlAc"), b"fLaC")
            names += ["empty.wav", "text.wav", "upper.WAV", "mixed.FlAc"]
        elif kind == "link-chains":
            os.makedirs(os.path.join(base, "real"))
            write(os.path.join(base, "real/r.wav"), GOOD)
            names.append("real/r.wav")
            prev = "real"
            for i in range(45):
                os.symlink(prev, os.path.join(base, "chain%02d" % i))
                prev = "chain%02d" % i
            prev = "a.wav"
            for i in range(45):
                os.symlink(prev, os.path.join(base, "f%02d.wav" % i))
                prev = "f%02d.wav" % i
                names.append(prev)
        elif kind == "many-files":
            for i in range(1500):
                write(os.path.join(base, "m%04d.wav" % i), SMALL)
                names.append("m%04d.wav" % i)
        elif kind == "glob-and-hidden":
            for n in ("*.wav", "?.wav", "[a].wav", "~x.wav", " .wav", "..wav", ".wav", ".hidden.wav", "a.wav.wav",
                      "x.WAV.tmp", "x.aif.wav"):
                write(os.path.join(base, n), GOOD)
                if not n.startswith(".") and n.lower().endswith((".wav", ".aif", ".aiff", ".flac")):
                    names.append(n)
        elif kind == "unreadable":
            os.makedirs(os.path.join(base, "locked"))
            write(os.path.join(base, "locked/l.wav"), GOOD)
            write(os.path.join(base, "noread.wav"), GOOD, mode=0)
            os.chmod(os.path.join(base, "locked"), 0)
            names += ["locked/l.wav", "noread.wav"]   # root reads them anyway
        return names

    kinds = ["link-chains", "many-files", "glob-and-hidden", "loop-3-levels", "loop-crossed", "loop-many", "link-outside-file", "link-outside-folder-twice",
             "link-to-tmp-root-like", "fifo-socket-device", "odd-names", "long-paths", "audio-named-folders",
             "empty-and-damaged", "unreadable"]
    for kind in kinds:
        for jobs in ("1", "4"):
            for report in ("r.jsonl", "r.csv"):
                folder = c.folder("walk-" + kind)
                names = tree(kind, folder)
                rc, out, err, took = c.run(["--quiet", "--recursive", "--jobs", jobs, "--report", report,
                                            "--out-dir", "out", "in"], folder, timeout=120)
                label = "%s jobs %s %s" % (kind, jobs, report)
                if not c.generic(cls, label, rc, out, err):
                    continue
                c.leftovers(cls, label, os.path.join(folder, "out"))
                if report.endswith(".jsonl"):
                    records = read_report(os.path.join(folder, report))
                    if isinstance(records, str):
                        c.flag(cls, label, records, rc, out, err)
                        continue
                    shown = [r["input"] for r in records]
                    statuses = [r["status"] for r in records]
                    if kind == "unreadable":
                        pass
                    elif len(records) != len(names):
                        c.flag(cls, label, "report holds %d records for %d audio-named entries: %s" % (
                            len(records), len(names), shown), rc, out, err)
                    failed = statuses.count("failed")
                    if failed and rc == 0:
                        c.flag(cls, label, "exit 0 with failed files", rc, out, err)
                    if not failed and rc != 0:
                        c.flag(cls, label, "exit %s with nothing failed" % rc, rc, out, err)
                else:
                    text = open(os.path.join(folder, report), "rb").read()
                    import csv
                    import io
                    try:
                        rows = list(csv.reader(io.StringIO(text.decode("utf-8"))))
                    except UnicodeDecodeError as e:
                        c.flag(cls, label, "CSV report is not UTF-8: %s" % e, rc, out, err)
                        continue
                    if kind != "unreadable" and len(rows) - 1 != len(names):
                        c.flag(cls, label, "CSV report holds %d rows for %d entries" % (len(rows) - 1, len(names)),
                               rc, out, err)
                # nothing written outside out/
                for dirpath, dirs, files in os.walk(folder):
                    rel = os.path.relpath(dirpath, folder)
                    if rel.startswith("in"):
                        for f in files:
                            if f.startswith(".veln") or "-clean" in f:
                                c.flag(cls, label, "written into the input tree: " + os.path.join(rel, f))
                if kind == "unreadable":
                    os.chmod(os.path.join(folder, "in/locked"), 0o755)
