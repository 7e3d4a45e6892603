#!/usr/bin/env bash
# Checks the C++ sources against the project's one style (.clang-format, clang-format 14 as
# Debian 12 has it) without changing anything.
#   scripts/check-format.sh            every tracked .h and .cpp: lists the files clang-format
#                                      would change, fails when there is any
#   scripts/check-format.sh --changed [BASE]
#                                      only the lines changed since BASE (default: main), as
#                                      git clang-format sees them; fails when one is off style
#   scripts/check-format.sh --fix      reformats every tracked file (one commit of its own)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

command -v clang-format >/dev/null || die "clang-format is missing (scripts/install-packages.sh installs it)"
cd "$ROOT"

files() { git ls-files -- '*.h' '*.cpp'; }

case "${1:-}" in
    --changed)
        base="${2:-main}"
        out=$(git clang-format --style=file --diff "$base" -- $(files) 2>&1) || true
        if [ -z "$out" ] || grep -qE '^(no modified files to format|clang-format did not modify any files)' <<<"$out"; then
            note "the lines changed since $base follow .clang-format"
            exit 0
        fi
        printf '%s\n' "$out"
        die "lines changed since $base are not in the style of .clang-format (git clang-format $base fixes them)"
        ;;
    --fix)
        files | xargs -r -P "${JOBS:-4}" clang-format --style=file -i
        note "reformatted $(files | wc -l) files; review and commit them on their own"
        ;;
    "")
        off=$(files | xargs -r -P "${JOBS:-4}" -I{} sh -c 'clang-format --style=file --dry-run "{}" 2>&1 | grep -q . && echo "{}"; true' | sort)
        total=$(files | wc -l)
        if [ -n "$off" ]; then
            printf '%s\n' "$off"
            die "$(wc -l <<<"$off") of $total files are not in the style of .clang-format (scripts/check-format.sh --fix)"
        fi
        note "all $total files follow .clang-format"
        ;;
    *)
        die "usage: scripts/check-format.sh [--changed [BASE] | --fix]"
        ;;
esac
