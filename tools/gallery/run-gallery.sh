#!/bin/sh
# Builds the gallery and writes its pictures: tools/gallery/run-gallery.sh [build-dir] [out-dir] [scale]
# Needs no display; the pictures are painted into images.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/gallery}
out=${2:-$build/gallery}
scale=${3:-1}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target veln-gallery -j6 >/dev/null
"$build/tools/gallery/veln-gallery" --out "$out" --scale "$scale"
