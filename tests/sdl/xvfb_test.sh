#!/usr/bin/env bash
# End to end on a real X server: pm-demo on the SDL host under its own Xvfb,
# driven with xdotool, looked at with ImageMagick's import.
#   xvfb_test.sh PM_DEMO SCRATCH_DIR
set -euo pipefail
demo=$1
dir=$2
rm -rf "$dir" && mkdir -p "$dir"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# Polls a command until it succeeds, at most $1 seconds.
until_ok() {
    local limit=$1 start=$SECONDS
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS - start < limit)) || return 1
        sleep 0.1
    done
}

# Our own X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
until_ok 30 test -s "$dir/display" || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
export DISPLAY=":$(head -1 "$dir/display")"
until_ok 30 xdotool getmouselocation || fail "no connection to $DISPLAY"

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
pixel() { convert "$dir/shot.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }
shown() {
    import -window root "$dir/shot.png" && [ "$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" = "$1" ]
}
until_ok 30 shown C03020 || fail "the picture is not on the screen: $(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))"

# Ctrl+w goes through the accelerator table and ends the program.
xdotool windowfocus --sync "$wid" key ctrl+w
until_ok 30 bash -c "! kill -0 $demo_pid" || fail "Ctrl+w did not end pm-demo"
wait "$demo_pid" || fail "pm-demo ended with $?"
echo "pm-demo on Xvfb: window, title, picture on the screen, Ctrl+w"
