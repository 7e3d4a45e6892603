#!/usr/bin/env bash
# shards_race_on_one_out_dir.sh <veln-render>
# Eight shards started at once on one output folder create the same nested folders at the same
# moment; a mkdir that another shard won must not fail a file. Several rounds, each on a fresh
# output folder, every file done exactly once.
set -euo pipefail
render="$1"
shards=8 rounds=4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Tiny 16-bit mono WAV files (0.1 s), each in folders of its own that all shards must create.
wav() {   # wav FILE SEED
    perl -e 'my ($seed) = @ARGV; my $r = 8000; my $n = $r / 10 * 2; srand($seed);
             print pack("A4VA4A4VvvVVvvA4V", "RIFF", $n + 36, "WAVE", "fmt ", 16, 1, 1, $r, $r * 2, 2, 16, "data", $n);
             print pack("s<*", map { int(rand(2000)) - 1000 } 1 .. $n / 2);' "$2" >"$1"
}
for i in $(seq 1 32); do
    mkdir -p "$work/in/shared/deep/d$((i % 4))/e$i"
    wav "$work/in/shared/deep/d$((i % 4))/e$i/take.wav" "$i"
done

for round in $(seq 1 "$rounds"); do
    out="$work/out$round"
    pids=()
    for k in $(seq 1 "$shards"); do
        "$render" --quiet --jobs 2 --recursive --shard "$k/$shards" --report "$work/r$round-$k.jsonl" \
            --out-dir "$out" "$work/in" >"$work/log$round-$k" 2>&1 &
        pids+=($!)
    done
    failed=0
    for k in $(seq 1 "$shards"); do
        wait "${pids[$((k - 1))]}" || { failed=1; cat "$work/log$round-$k"; }
    done
    [ "$failed" = 0 ] || { echo "FAIL: a shard failed in round $round"; exit 1; }
    made=$(find "$out" -name take.wav | wc -l)
    done_count=$(cat "$work"/r"$round"-*.jsonl | grep -c '"status":"done"')
    [ "$made" = 32 ] && [ "$done_count" = 32 ] \
        || { echo "FAIL: round $round wrote $made outputs, $done_count done, expected 32"; exit 1; }
done
echo "$shards shards x $rounds rounds on one output folder: every file done once, no folder failed"
