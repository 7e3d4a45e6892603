#!/usr/bin/env bash
# shards_under_parallel.sh <veln-render>
# Four shards run side by side by GNU parallel give the same outputs, byte for byte, as one
# unsharded run, and every file is done by exactly one shard.
set -euo pipefail
render="$1"
command -v parallel >/dev/null || { echo "FAIL: GNU parallel is missing (scripts/install-packages.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 16-bit mono WAV files of random noise, of different lengths, in two folders (perl is part of
# every Debian system).
wav() {   # wav FILE SECONDS RATE SEED
    perl -e 'my ($s, $r, $seed) = @ARGV; my $n = $s * $r * 2; srand($seed);
             print pack("A4VA4A4VvvVVvvA4V", "RIFF", $n + 36, "WAVE", "fmt ", 16, 1, 1, $r, $r * 2, 2, 16, "data", $n);
             print pack("s<*", map { int(rand(2000)) - 1000 } 1 .. $n / 2);' "$2" "$3" "$4" >"$1"
}
mkdir -p "$work/in/one" "$work/in/two"
for i in $(seq 1 11); do
    wav "$work/in/$([ $((i % 2)) = 0 ] && echo one || echo two)/take$i.wav" $((1 + i % 3)) 16000 "$i"
done

"$render" --quiet --out-dir "$work/whole" --recursive "$work/in" >"$work/whole.log" 2>&1 \
    || { cat "$work/whole.log"; echo "FAIL: the unsharded run failed"; exit 1; }

parallel --will-cite -j 4 "$render" --quiet --out-dir "$work/sharded" --recursive \
    --report "$work/report{}.jsonl" --shard {}/4 "$work/in" ::: 1 2 3 4 >"$work/shards.log" 2>&1 \
    || { cat "$work/shards.log"; echo "FAIL: a shard failed"; exit 1; }

[ "$(find "$work/whole" -type f -name '*.wav' | wc -l)" = 11 ] || { echo "FAIL: the unsharded run did not write 11 files"; exit 1; }
diff -r "$work/whole" "$work/sharded" || { echo "FAIL: the shards' outputs differ from one unsharded run"; exit 1; }

done_lines=$(cat "$work"/report?.jsonl | grep -c '"status":"done"')
unique=$(cat "$work"/report?.jsonl | grep '"status":"done"' | sed 's/.*"input":"\([^"]*\)".*/\1/' | sort -u | wc -l)
[ "$done_lines" = 11 ] && [ "$unique" = 11 ] \
    || { cat "$work"/report?.jsonl; echo "FAIL: $done_lines files done by the shards ($unique different), expected 11"; exit 1; }
for k in 1 2 3 4; do
    [ "$(grep -c . "$work/report$k.jsonl")" -ge 2 ] || { echo "FAIL: shard $k did fewer than 2 of the 11 files"; exit 1; }
done
echo "4 shards under GNU parallel: 11 files, each done once, outputs identical to one run"
