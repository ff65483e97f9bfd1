#!/usr/bin/env bash
# Remakes data/screenshot.png, the README's picture of the viewer: qel on the
# headless host over samples/, the window placed by a settings file of its
# own, at the rings picture of samples/, the pointer resting on the toolbar's
# "next picture" button.
#   data/make-screenshot.sh BUILD/app/qel      (or: cmake --build BUILD --target screenshot)
set -euo pipefail
qel=$(realpath "$1")
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
desktop=800x560
printf '<?xml version="1.0"?>\r\n<CONFIG>\r\n  <qel>\r\n    <window x="16" y="16" width="768" height="528"/>\r\n  </qel>\r\n</CONFIG>\r\n' >"$work/qelcfg.xml"
options=(--backend=headless --desktop=$desktop --config="$work/qelcfg.xml")
pictures=(samples)
# Page Down from the first picture to the rings: the list is in name order.
steps=$(LC_ALL=C ls samples | grep -iE '\.(jpe?g|png|bmp)' | grep -nx 'os2-v1.bmp' | cut -d: -f1)
[ -n "$steps" ] || { echo "make-screenshot: samples/os2-v1.bmp is missing" >&2; exit 1; }

# Where the button is: its rectangle in the window tree.
printf 'idle\nprint tree\n' >"$work/find.txt"
at=$("$qel" "${options[@]}" --script="$work/find.txt" "${pictures[@]}" |
    awk '$3 == 12002 { split($5, r, ","); print r[1] + r[3] / 2, r[2] + r[4] / 2; exit }')
[ -n "$at" ] || { echo "make-screenshot: no next-picture button in the window tree" >&2; exit 1; }
{
    for ((i = 1; i < steps; i++)); do printf 'key PageDown\n'; done
    printf 'idle\nmove %s\nwait 1000\nidle\nscreenshot %s\n' "$at" "$work/shot.png"
} >"$work/shot.txt"
"$qel" "${options[@]}" --script="$work/shot.txt" "${pictures[@]}" >/dev/null
mv "$work/shot.png" data/screenshot.png
echo "data/screenshot.png: $(identify -format '%wx%h' data/screenshot.png 2>/dev/null || true)"
