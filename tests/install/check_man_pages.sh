#!/usr/bin/env bash
# check_man_pages.sh <veln-render> <voq-veln-mic> <voq-veln.1>
# The man pages read right: those made from --help (scripts/man-page.sh) have every usage line
# of the help as a line of SYNOPSIS and every example as a line of EXAMPLES; every page renders
# without a warning from groff.
set -euo pipefail
render="$1"; mic="$2"; app_page="$3"
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# section <rendered page> <heading>: the lines of that section, without their indent.
section() { awk -v h="$2" '/\([0-9]\)$/ { next } /^[A-Z]/ { on = ($0 == h); next } on && NF { sub (/^ +/, ""); print }' "$1"; }

for program in "$render" "$mic"; do
    name=$(basename "$program")
    bash "$root_dir/scripts/man-page.sh" "$program" "a test" "$work/$name.1" || { fail "man-page.sh failed on $name"; continue; }
    groff -ww -z -man "$work/$name.1" 2>"$work/groff.log" && [ ! -s "$work/groff.log" ] \
        || { cat "$work/groff.log"; fail "groff warns about $name.1"; }
    MANWIDTH=200 man -l "$work/$name.1" 2>/dev/null | col -b >"$work/$name.txt"
    "$program" --help >"$work/$name.help" 2>&1

    # The usage lines: "Usage: NAME ..." and the lines under it that start with the name.
    awk -v n="$name" '/^Usage: / { sub (/^Usage: +/, ""); print; on = 1; next }
                      on && $0 ~ "^ +" n " " { sub (/^ +/, ""); print; next } { on = 0 }' "$work/$name.help" >"$work/usage"
    section "$work/$name.txt" SYNOPSIS >"$work/synopsis"
    diff "$work/usage" "$work/synopsis" >/dev/null \
        || { diff "$work/usage" "$work/synopsis" || true; fail "$name.1's SYNOPSIS is not the usage lines of --help"; }

    awk '/^Examples:$/ { on = 1; next } on && /^  / { sub (/^ +/, ""); print; next } { on = 0 }' "$work/$name.help" >"$work/examples"
    if [ -s "$work/examples" ]; then
        section "$work/$name.txt" EXAMPLES >"$work/man-examples"
        diff "$work/examples" "$work/man-examples" >/dev/null \
            || { diff "$work/examples" "$work/man-examples" || true; fail "$name.1's EXAMPLES are not the examples of --help, one a line"; }
    fi
    echo "$name.1: SYNOPSIS $(wc -l <"$work/synopsis") line(s), EXAMPLES $(wc -l <"$work/examples") line(s), as in --help"
done

groff -ww -z -man "$app_page" 2>"$work/groff.log" && [ ! -s "$work/groff.log" ] \
    || { cat "$work/groff.log"; fail "groff warns about $(basename "$app_page")"; }
MANWIDTH=200 man -l "$app_page" 2>/dev/null | col -b >"$work/app.txt"
for path in "~/.VOQ-VELN/VOQ-VELN.settings" "~/Documents/KESTRAM/VOQ-VELN/Presets/" "~/Documents/KESTRAM/VOQ/"; do
    section "$work/app.txt" FILES | grep -qxF "$path" || fail "$(basename "$app_page") has no FILES entry $path"
done
[ "$failures" -eq 0 ]
