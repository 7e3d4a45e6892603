#!/usr/bin/python3
"""Hostile campaign against veln-render (see kit.py for what it looks for).

    tools/hostile/campaign.py [--render build/release/bin/veln-render] [--only CLASS] [--keep]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kit import ROOT, Campaign   # noqa: E402
from classes_audio import audio_cases          # noqa: E402
from classes_paths import path_cases, output_input_cases, folder_cases   # noqa: E402
from classes_options import option_cases, state_cases, loud_cases, file_cases   # noqa: E402

CLASSES = {
    "paths": path_cases,
    "audio": audio_cases,
    "options": option_cases,
    "folders": folder_cases,
    "outputs-as-inputs": output_input_cases,
    "states": state_cases,
    "loud": loud_cases,
    "files": file_cases,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--render", default=os.path.join(ROOT, "build/release/bin/veln-render"))
    parser.add_argument("--only", action="append", choices=sorted(CLASSES))
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="veln-hostile-")
    c = Campaign(os.path.abspath(args.render), work, args.verbose)
    try:
        for name in (args.only or list(CLASSES)):
            CLASSES[name](c)
    finally:
        print("\ncases per class:")
        for cls, n in c.counts.items():
            print("  %-20s %d" % (cls, n))
        print("total %d cases, %d findings" % (sum(c.counts.values()), len(c.findings)))
        for line in c.findings:
            print("  " + line)
        if c.notes:
            print("notes (refused where libsndfile reads, and the like):")
            for line in c.notes:
                print("  " + line)
        if args.keep:
            print("work folder kept: " + work)
        else:
            subprocess.run(["chmod", "-R", "u+rwx", work])
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if c.findings else 0)


if __name__ == "__main__":
    main()
