#!/usr/bin/env bash
# check_binaries.sh <binary> <expected exported symbol...>
# A plug-in binary exports exactly its entry points and needs no sound-card, audio-file or
# FFTW library: the host's copies must never bind to the plug-in's, nor the other way round.
set -euo pipefail
binary="$1"; shift
[ -f "$binary" ] || { echo "FAIL: $binary is missing"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

exported=$(nm -D --defined-only "$binary" | awk '{ print $3 }' | sort)
expected=$(printf '%s\n' "$@" | sort)
count=$(printf '%s\n' "$exported" | grep -c . || true)
echo "$(basename "$binary"): $count exported symbols"
[ "$exported" = "$expected" ] || fail "exports are [$(echo $exported)], expected [$(echo $expected)]"

needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "NEEDED: $(echo $needed)"
for lib in $needed; do
    case "$lib" in
        libFLAC*|libvorbis*|libogg*|libasound*|libjack*|libfftw*|libcurl*)
            fail "$lib is NEEDED" ;;
    esac
done

# Undefined symbols may only come from the libraries it names (nothing left to the host).
if command -v ldd >/dev/null && ldd -r "$binary" 2>&1 | grep -q "undefined symbol"; then
    fail "undefined symbols: $(ldd -r "$binary" 2>&1 | grep "undefined symbol" | head -3)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
