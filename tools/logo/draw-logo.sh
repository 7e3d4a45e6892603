#!/bin/sh
# Draws the maker's logo (500 x 200, transparent background) with ImageMagick 6:
# a ring with a stylised "K" of swept wings in the brand gradient, and the "KESTRAM" wordmark.
# Usage: tools/logo/draw-logo.sh [output.png]   (default: resources/logo.png)
# The PNG is committed, so building the program never needs ImageMagick.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/resources/logo.png}
font=${VELN_LOGO_FONT:-$root/.deps/fonts/Poppins-Bold.ttf}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Emblem shape as a white mask: ring plus the K (upright bar and two swept wings).
convert -size 500x200 xc:none -fill none -stroke white -strokewidth 9 \
    -draw "circle 92,100 92,36" \
    -stroke none -fill white \
    -draw "roundrectangle 62,58 76,142 3,3" \
    -draw "polygon 82,100 126,56 146,56 104,100" \
    -draw "polygon 82,100 104,100 146,144 126,144" \
    "$tmp/mask.png"

# Diagonal brand gradient, cut to the emblem.
convert -size 200x200 gradient:'#1fe0a6-#24c9ff' -rotate -45 -gravity center -crop 200x200+0+0 +repage \
    -resize 500x200! "$tmp/gradient.png"
convert "$tmp/gradient.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite "$tmp/emblem.png"

# Wordmark and an accent rule under it.
convert -size 500x200 xc:none -font "$font" -pointsize 60 -kerning 2 -fill '#e9eef8' \
    -annotate +180+122 'KESTRAM' \
    -fill '#24c9ff' -draw "roundrectangle 183,138 300,143 2,2" \
    "$tmp/word.png"

convert "$tmp/emblem.png" "$tmp/word.png" -compose Over -composite \
    -depth 8 -define png:color-type=6 -strip "$out"
echo "$out"
