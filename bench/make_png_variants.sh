#!/usr/bin/env bash
# Saves each photograph as the PNG variants bench_png decodes, plus one flat
# screenshot-like picture: make_png_variants.sh PHOTO_DIR OUT_DIR
# Files already made are kept; nothing here is committed.
set -euo pipefail
photos=$1 out=$2
mkdir -p "$out"
export MAGICK_THREAD_LIMIT=${MAGICK_THREAD_LIMIT:-2}
make() { # name, output format, then convert's input and options
    local dst=$1 fmt=$2
    shift 2
    [ -s "$out/$dst" ] && return
    convert "$@" "$fmt:$out/$dst.tmp"
    mv -f "$out/$dst.tmp" "$out/$dst"
}
for jpg in "$photos"/*.jpg; do
    n=$(basename "$jpg" .jpg)
    make "$n.rgb8.png" PNG24 "$jpg" -strip
    # Alpha from the picture's own brightness, so it costs what real alpha costs.
    make "$n.rgba8.png" PNG32 "$jpg" -strip \( +clone -colorspace Gray \) -alpha off \
        -compose CopyOpacity -composite
    make "$n.grey8.png" PNG "$jpg" -strip -colorspace Gray -define png:color-type=0 \
        -define png:bit-depth=8
    make "$n.palette8.png" PNG8 "$jpg" -strip -colors 256
    make "$n.rgb16.png" PNG48 "$jpg" -strip -depth 16
    make "$n.adam7.png" PNG24 "$jpg" -strip -interlace PNG
done
# A desktop-like picture: flat panels, title bars, rules and text.
if [ ! -s "$out/screenshot.rgb8.png" ]; then
    draw=()
    for i in 0 1 2 3 4 5; do
        x=$((40 + i * 300)) y=$((60 + (i % 3) * 320))
        draw+=(-fill '#d4d0c8' -draw "rectangle $x,$y $((x + 560)),$((y + 380))"
               -fill '#0a246a' -draw "rectangle $x,$y $((x + 560)),$((y + 22))"
               -fill white -draw "text $((x + 8)),$((y + 16)) 'Window $i - Picture viewer'"
               -fill black)
        for l in $(seq 1 14); do draw+=(-draw "text $((x + 14)),$((y + 30 + l * 22)) 'Line $l: the quick brown fox jumps over the lazy dog 0123456789'"); done
    done
    convert -size 2560x1440 xc:'#3a6ea5' -font DejaVu-Sans -pointsize 13 "${draw[@]}" \
        -strip PNG24:"$out/screenshot.rgb8.png"
fi
