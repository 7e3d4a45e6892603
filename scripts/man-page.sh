#!/usr/bin/env bash
# man-page.sh PROGRAM "one-line description" OUT.1
# Writes PROGRAM's man page from its --help, with help2man, so the two never differ. The
# --help layout help2man does not read as such is brought into its forms first: further usage
# lines ("       prog ...") become its "  or:  prog ..." lines, so each is a line of SYNOPSIS;
# the "Examples:" block becomes an EXAMPLES section with one example per line (help2man would
# run them into one paragraph). Used by scripts/package.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

program="$1"; description="$2"; out="$3"
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" --help >"$work/help" 2>&1 || die "$program --help failed"
version=$("$program" --version 2>&1 | head -n 1 | awk '{ print $NF }')
[ -n "$version" ] || die "$program --version printed nothing"

# The help without its examples, usage continuation lines as help2man's "or:" lines.
awk -v name="$name" '
    /^Examples:$/ { skip = 1; next }
    skip && /^  / { next }
    { skip = 0 }
    usage && $0 ~ "^ +" name " " { sub (/^ +/, "  or:  "); print; next }
    { usage = ($0 ~ /^Usage: / || (usage && $0 ~ /^  or:  /)); print }
' "$work/help" >"$work/help-for-man"

# The examples, each on a line of its own, in roff.
{
    echo "[EXAMPLES]"
    echo ".nf"
    awk '/^Examples:$/ { on = 1; next } on && /^  / { sub (/^  /, ""); print; next } { on = 0 }' "$work/help" \
        | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e 's/^\./\\\&./'
    echo ".fi"
} >"$work/examples"
include=(--include="$work/examples")
[ "$(wc -l <"$work/examples")" -gt 3 ] || include=()   # no Examples: block

printf '#!/bin/sh\ncase "$1" in --version) echo "%s %s" ;; *) cat "%s" ;; esac\n' \
    "$name" "$version" "$work/help-for-man" >"$work/$name"
chmod +x "$work/$name"
help2man --no-info --section=1 --name="$description" --version-string="$version" \
    "${include[@]}" "$work/$name" >"$out" || die "help2man failed on $name"
