#!/usr/bin/env bash
# check_package_refusals.sh <build dir>
# scripts/package.sh packages only a build folder of its own checkout: run from a copied
# checkout whose build folder came along, or given a copy of a build folder, it refuses with a
# message before it installs, builds or writes anything.
set -euo pipefail
build="$1"
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# copy_build <folder>: the parts of the build that name its folders (cache, install script).
copy_build() { mkdir -p "$1"; cp "$build/CMakeCache.txt" "$build/cmake_install.cmake" "$1/"; }

# A copied checkout (its scripts) with the original's build folder inside it.
mkdir -p "$work/copy"
cp -r "$root_dir/scripts" "$work/copy/"
copy_build "$work/copy/build/release"
# A copy of the build folder itself, in this checkout's tree or anywhere.
copy_build "$work/copied-build"

# name | script | BUILD_DIR | what the message says
cases=(
    "copied checkout|$work/copy/scripts/package.sh||was configured from $(realpath "$root_dir"), not from this checkout"
    "copied build folder|$root_dir/scripts/package.sh|$work/copied-build|is a copy of the build folder"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name script build_dir want <<<"$entry"
    before=$(find "$work" -type f ! -name log | sort | xargs md5sum)
    status=0
    env ${build_dir:+BUILD_DIR="$build_dir"} PACKAGE_DIR="$work/out" VELN_MAINTAINER="Test <test@example.org>" \
        bash "$script" >"$work/log" 2>&1 || status=$?
    after=$(find "$work" -type f ! -name log | sort | xargs md5sum)
    if [ "$status" -eq 0 ] || ! grep -qF "$want" "$work/log"; then
        echo "FAIL: $name: status $status, expected a refusal saying \"$want\""; cat "$work/log"; failures=$((failures + 1))
    elif [ "$before" != "$after" ] || [ -e "$work/out" ]; then
        echo "FAIL: $name: refused, but files were written"; failures=$((failures + 1))
    else
        echo "$name: refused: $(grep -F "$want" "$work/log")"
    fi
done
[ "$failures" -eq 0 ]
