#!/usr/bin/env bash
# unpatched_tree_is_refused.sh <project root> <patched JUCE modules folder> <cmake>
# Builds small JUCE trees from the patched one (each patched file, or that file with its patch
# taken out again) and checks what cmake/JucePatches.cmake and a configure say of them.
set -u
root="$1" patched="$2" cmake="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mapfile -t entries < <(grep -oE '^[[:space:]]*"[^ "]+\.patch usr/share/juce/modules/[^ "]+ ' "$root/scripts/fetch-juce.sh" \
    | sed -E 's/^[[:space:]]*"([^ ]+) usr\/share\/juce\/modules\/([^ ]+) $/\1 \2/')
[ "${#entries[@]}" -ge 4 ] || fail "found ${#entries[@]} patches in scripts/fetch-juce.sh"

# make_tree <folder> <patch left out, or "">: the listed files, patched except the one named.
make_tree() {
    local tree="$1" without="$2" entry name rel
    for entry in "${entries[@]}"; do
        read -r name rel <<<"$entry"
        mkdir -p "$(dirname "$tree/modules/$rel")"
        if [ "$name" = "$without" ] || [ "$without" = all ]; then
            patch --reverse --force --silent -o "$tree/modules/$rel" "$patched/$rel" "$root/scripts/patches/$name" >/dev/null \
                || fail "could not take $name out of $rel"
        else
            cp "$patched/$rel" "$tree/modules/$rel"
        fi
    done
}

# CMake wraps its messages: the output is read as one line.
flat() { tr -s ' \n' ' '; }
check() { "$cmake" -DROOT="$root" -DMODULES="$1/modules" -P "$root/cmake/JucePatches.cmake" 2>&1 | flat; return "${PIPESTATUS[0]}"; }

# Every patch in place: accepted.
make_tree "$work/full" ""
out=$(check "$work/full") || fail "a fully patched tree was refused: $out"

# One patch left out at a time: refused, naming that patch and no other.
for entry in "${entries[@]}"; do
    read -r name rel <<<"$entry"
    make_tree "$work/without-$name" "$name"
    out=$(check "$work/without-$name") && fail "a tree without $name was accepted"
    grep -q "lacks these patches" <<<"$out" || fail "no refusal message without $name: $out"
    grep -q "$name (modules/$rel)" <<<"$out" || fail "the refusal does not name $name: $out"
    for other in "${entries[@]}"; do
        read -r other_name _ <<<"$other"
        [ "$other_name" = "$name" ] || ! grep -q "$other_name" <<<"$out" || fail "without $name, $other_name is named too"
    done
done

# A configure against an unpatched tree (an upstream checkout's layout) stops with the message.
make_tree "$work/upstream" all
mkdir -p "$work/upstream/modules/juce_core" "$work/upstream/extras/Build/CMake"
touch "$work/upstream/modules/juce_core/juce_core.h" "$work/upstream/extras/Build/CMake/JUCEUtils.cmake"
out=$("$cmake" -S "$root" -B "$work/build" -DVELN_JUCE_DIR="$work/upstream" -DVELN_BUILD_TESTS=OFF \
      -DVELN_BUILD_TOOLS=OFF -DVELN_BUILD_BENCHMARKS=OFF 2>&1 | flat; exit "${PIPESTATUS[0]}") && fail "the configure accepted an unpatched JUCE"
for entry in "${entries[@]}"; do
    read -r name _ <<<"$entry"
    grep -q "$name" <<<"$out" || fail "the configure's refusal does not name $name: $out"
done

echo "an unpatched JUCE tree is refused, naming each missing patch (${#entries[@]} patches)"
