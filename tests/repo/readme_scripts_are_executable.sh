#!/usr/bin/env bash
# readme_scripts_are_executable.sh <project root>
# Every scripts/*.sh and bench/*.sh that README.md or render/README.md names must exist and be
# executable, in the work tree and in git's index (a fresh clone takes its mode from there).
set -u
root="$1"
cd "$root" || exit 1
fail=0
count=0

for script in $(grep -ohE '(scripts|bench)/[A-Za-z0-9_.-]+\.sh' README.md render/README.md | sort -u); do
    count=$((count + 1))

    if [ ! -x "$script" ]; then
        echo "FAIL: $script, named in the README, is missing or not executable" >&2
        fail=1
    fi

    if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
        mode=$(git -C "$root" ls-files -s -- "$script" | cut -d' ' -f1)

        if [ -n "$mode" ] && [ "$mode" != 100755 ]; then
            echo "FAIL: $script is mode $mode in git, not 100755" >&2
            fail=1
        fi
    fi
done

[ "$count" -gt 0 ] || { echo "FAIL: no scripts found in the README" >&2; exit 1; }
[ "$fail" -eq 0 ] && echo "the $count scripts the README names are executable"
exit "$fail"
