#!/usr/bin/env bash
# batch_scaling.sh [veln-render] [files] [seconds per file]
# Batch throughput of veln-render against the number of jobs: makes FILES mono 48 kHz 16-bit
# WAV files of SECONDS each (default 120 x 60 s, two hours of audio; perl writes them), cleans
# them with --jobs 1, 2, 4, 8 and the number of cores, and prints a Markdown table of wall time,
# audio hours per wall hour, the speed-up over one job and the renderer's CPU time in user mode
# (all its threads), measured in the same run. The load average at the start of each run is
# printed too: other work on the machine takes cores.
set -euo pipefail
render="${1:-$(dirname "${BASH_SOURCE[0]}")/../build/release/bin/veln-render}"
files="${2:-120}"; seconds="${3:-60}"
[ -x "$render" ] || { echo "no veln-render at $render (run scripts/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
for i in $(seq 1 "$files"); do
    perl -e 'my ($s, $seed) = @ARGV; my $r = 48000; my $n = $s * $r * 2; srand($seed);
             print pack("A4VA4A4VvvVVvvA4V", "RIFF", $n + 36, "WAVE", "fmt ", 16, 1, 1, $r, $r * 2, 2, 16, "data", $n);
             print pack("s<*", map { int(rand(1600)) - 800 } 1 .. $n / 2);' "$seconds" "$i" >"$work/in/take$i.wav"
done

cores=$(nproc)
audio_hours=$(awk -v f="$files" -v s="$seconds" 'BEGIN { print f * s / 3600 }')
echo "| jobs | wall s | audio h per wall h | speed-up | CPU time (user) s | load average at start |"
echo "|---|---|---|---|---|---|"
base=""
for jobs in 1 2 4 8 "$cores"; do
    rm -rf "$work/out"
    load=$(cut -d' ' -f1 /proc/loadavg)
    start=$(date +%s.%N)
    # bash's `times` gives the user time of the children waited for so far; the difference
    # around the run is the renderer's.
    times >"$work/times"; user_before=$(tail -n 1 "$work/times" | awk '{ print $1 }')
    "$render" --quiet --jobs "$jobs" --out-dir "$work/out" "$work/in" >/dev/null
    times >"$work/times"; user_after=$(tail -n 1 "$work/times" | awk '{ print $1 }')
    wall=$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN { print a - b }')
    user=$(awk -v a="$user_after" -v b="$user_before" 'function s(t) { split(t, p, "m"); sub("s", "", p[2]); return p[1] * 60 + p[2] }
                                                       BEGIN { print s(a) - s(b) }')
    [ -n "$base" ] || base="$wall"
    awk -v j="$jobs" -v w="$wall" -v h="$audio_hours" -v b="$base" -v u="$user" -v l="$load" \
        'BEGIN { printf "| %s | %.1f | %.0f | %.2f | %.1f | %s |\n", j, w, h / (w / 3600), b / w, u, l }'
done
