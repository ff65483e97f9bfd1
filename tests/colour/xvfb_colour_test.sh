#!/usr/bin/env bash
# The SDL host on Xvfb shows pictures in the colours of the display's profile,
# the root window's _ICC_PROFILE, from the start and as it changes.
#   xvfb_colour_test.sh QEL DISPLAY_PROFILE_HELPER SCRATCH_DIR
set -euo pipefail
qel=$1
helper=$2
source "$(dirname "$0")/../sdl/xvfb_lib.sh" "$3"

mkdir -p "$dir/pictures"
# No gAMA or sRGB chunk: an untagged picture, shown as its samples say.
convert -size 64x48 'xc:rgb(192,48,32)' -define png:exclude-chunks=all "PNG24:$dir/pictures/a.png"
plain=C03020
managed=$("$helper" expect $plain)
[ "$managed" != "$plain" ] || fail "the display's profile changes nothing: $managed"

# Within 1 of each other in every component.
near() { # RRGGBB RRGGBB
    local i a b
    for i in 0 2 4; do
        a=$((16#${1:i:2})) b=$((16#${2:i:2}))
        ((a - b <= 1 && b - a <= 1)) || return 1
    done
}
place() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
middle() { place && shoot && near "$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" "$1"; }
seen() { pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); }

"$helper" set || fail "cannot set _ICC_PROFILE"
"$qel" "--config=$dir/qelcfg.xml" "$dir/pictures/a.png" >"$dir/qel.log" 2>&1 &
pids+=($!)
until_ok 30 xdotool search --name '^QEL:' || fail "no window: $(cat "$dir/qel.log")"
wid=$(xdotool search --name '^QEL:' | head -1)
until_ok 30 middle "$managed" || fail "at the start: $(seen), not $managed"
"$helper" delete
until_ok 30 middle $plain || fail "after the profile went: $(seen), not $plain"
"$helper" set
until_ok 30 middle "$managed" || fail "after the profile came back: $(seen), not $managed"
echo "xvfb_colour_test: passed"
