#!/usr/bin/env bash
# End to end on a real X server: pm-demo on the SDL host under its own Xvfb,
# driven with xdotool, looked at with ImageMagick's import.
#   xvfb_pm_demo_test.sh PM_DEMO SCRATCH_DIR
set -euo pipefail
demo=$1
source "$(dirname "$0")/xvfb_lib.sh" "$2"

# A picture of one colour: wherever the client shows it, that colour is on the screen.
convert -size 64x48 'xc:rgb(192,48,32)' "BMP3:$dir/red.bmp"
"$demo" --backend=sdl "$dir/red.bmp" >"$dir/demo.log" 2>&1 &
demo_pid=$!
pids+=($demo_pid)
until_ok 30 xdotool search --name '^pm-demo: ' || fail "no window: $(cat "$dir/demo.log")"
wid=$(xdotool search --name '^pm-demo: ' | head -1)
[ "$(xdotool getwindowname "$wid")" = "pm-demo: $dir/red.bmp" ] || fail "title"

# The window stands where the window system placed it, the picture in its middle.
eval "$(xdotool getwindowgeometry --shell "$wid")"
shown() { shoot && [ "$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" = "$1" ]; }
until_ok 30 shown C03020 || fail "the picture is not on the screen: $(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))"

# Ctrl+w goes through the accelerator table and ends the program.
xdotool windowfocus --sync "$wid" key ctrl+w
until_ok 30 bash -c "! kill -0 $demo_pid" || fail "Ctrl+w did not end pm-demo"
wait "$demo_pid" || fail "pm-demo ended with $?"
echo "pm-demo on Xvfb: window, title, picture on the screen, Ctrl+w"
