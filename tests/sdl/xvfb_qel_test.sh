#!/usr/bin/env bash
# End to end on a real X server: qel on the SDL host under its own Xvfb, driven
# with xdotool as a user would, looked at with ImageMagick's import.
#   xvfb_qel_test.sh QEL SCRATCH_DIR
set -euo pipefail
qel=$1
source "$(dirname "$0")/xvfb_lib.sh" "$2"

# Two pictures of one colour each, shaped like the screen, so that a fitted one
# fills a full-screen pane to its edges.
mkdir -p "$dir/pictures" "$dir/settings"
convert -size 64x48 'xc:rgb(192,48,32)' "BMP3:$dir/pictures/a.bmp"
convert -size 64x48 'xc:rgb(32,160,64)' "BMP3:$dir/pictures/b.bmp"
config=$dir/settings/qelcfg.xml
start() {
    "$qel" -s "--config=$config" "$dir/pictures" >"$dir/qel.log" 2>&1 &
    qel_pid=$!
    pids+=($qel_pid)
    until_ok 30 xdotool search --name '^QEL:' || fail "no window: $(cat "$dir/qel.log")"
    wid=$(xdotool search --name '^QEL:' | head -1)
}
title_starts() { [[ "$(xdotool getwindowname "$wid")" == "$1"* ]]; }
# The main window's geometry: X, Y, WIDTH, HEIGHT.
place() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
middle() { place && shoot && [ "$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" = "$1" ]; }
ended() { ! kill -0 "$qel_pid"; }

start
until_ok 30 title_starts "QEL:$dir/pictures/a.bmp   1/2 " || fail "title: $(xdotool getwindowname "$wid")"
until_ok 30 middle C03020 || fail "the first picture is not in the pane: $(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))"
place
((WIDTH < 1024 && HEIGHT < 768)) || fail "a first window of ${WIDTH}x$HEIGHT"

# Drags as a user makes them, a step per event: the title bar moves the window
# with the pointer to the pixel (the window follows while the X server still
# counts points from where it was), the bottom-right corner sizes it.
drag() { # FROM_X FROM_Y BY_X BY_Y, in ten steps
    local i
    xdotool mousemove "$1" "$2" mousedown 1
    for i in $(seq 1 10); do xdotool mousemove $(($1 + $3 * i / 10)) $(($2 + $4 * i / 10)); done
    xdotool mouseup 1
}
at() { place && ((X == $1 && Y == $2 && WIDTH == $3 && HEIGHT == $4)); }
x0=$X y0=$Y w0=$WIDTH h0=$HEIGHT
drag $((X + WIDTH / 2)) $((Y + 10)) 120 60
until_ok 30 at $((x0 + 120)) $((y0 + 60)) "$w0" "$h0" || fail "moved to ${WIDTH}x$HEIGHT at $X,$Y"
drag $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) -100 -50
until_ok 30 at $((x0 + 120)) $((y0 + 60)) $((w0 - 100)) $((h0 - 50)) ||
    fail "sized to ${WIDTH}x$HEIGHT at $X,$Y"
until_ok 30 middle C03020 || fail "the picture is not in the sized pane"

# Page Down through the accelerator table: the next picture, its name in the title.
xdotool windowfocus --sync "$wid" key Next
until_ok 30 title_starts "QEL:$dir/pictures/b.bmp   2/2 " || fail "title after Page Down: $(xdotool getwindowname "$wid")"
until_ok 30 middle 20A040 || fail "the second picture is not in the pane: $(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))"

# Ctrl+f: the main window covers the display, the picture fills it to the corners.
xdotool mousemove 1020 4 # away from every button: no bubble
xdotool windowfocus --sync "$wid" key ctrl+f
covers() { # COLOUR
    place && ((X == 0 && Y == 0 && WIDTH == 1024 && HEIGHT == 768)) && shoot &&
        for p in "4 4" "1019 4" "4 763" "1019 763" "512 384"; do
            [ "$(pixel $p)" = "$1" ] || return 1
        done
}
until_ok 30 covers 20A040 || fail "full screen: ${WIDTH}x$HEIGHT at $X,$Y, corners $(pixel 4 4) $(pixel 1019 4) $(pixel 4 763) $(pixel 1019 763)"

# Ctrl+f again: the window as it was, the toolbar docked in it again (no
# window of its own); then full screen once more, the floating toolbar above
# the main window (X lists the root's children top first).
xdotool windowfocus --sync "$wid" key ctrl+f
until_ok 30 at $((x0 + 120)) $((y0 + 60)) $((w0 - 100)) $((h0 - 50)) ||
    fail "left full screen to ${WIDTH}x$HEIGHT at $X,$Y"
floating_toolbar() { xdotool search --onlyvisible --classname qel | grep -vx "$wid" | head -1; }
docked() { [ -z "$(floating_toolbar)" ]; }
until_ok 30 docked || fail "the toolbar still floats after full screen"
toolbar_above() {
    local toolbar order
    toolbar=$(floating_toolbar)
    [ -n "$toolbar" ] || return 1
    order=$(xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | tr -d ' ')
    [[ "$order" == *"$(printf '0x%x' "$toolbar")"*"$(printf '0x%x' "$wid")"* ]]
}
xdotool windowfocus --sync "$wid" key ctrl+f
until_ok 30 covers 20A040 || fail "full screen again: ${WIDTH}x$HEIGHT at $X,$Y"
until_ok 30 toolbar_above || fail "the floating toolbar is below the main window"

# Ctrl+w (the keys still reach the main window beside the floating toolbar):
# the settings are written with the window's own place, the one leaving full
# screen gives back (the file counts y from the bottom).
xdotool windowfocus --sync "$wid" key ctrl+w
until_ok 30 ended || fail "Ctrl+w did not end qel"
wait "$qel_pid" || fail "qel ended with $?: $(cat "$dir/qel.log")"
own="<window x=\"$((x0 + 120))\" y=\"$((768 - (y0 + 60) - (h0 - 50)))\" width=\"$((w0 - 100))\" height=\"$((h0 - 50))\"/>"
grep -qF "$own" "$config" || fail "the settings file, not $own: $(cat "$config" 2>&1)"

# The session's end (SIGTERM) comes to the main window as a close: written again.
rm "$config"
start
kill -TERM "$qel_pid"
until_ok 30 ended || fail "SIGTERM did not end qel"
wait "$qel_pid" || fail "qel ended with $? on SIGTERM: $(cat "$dir/qel.log")"
[ -s "$config" ] || fail "no settings written at SIGTERM"
# A desktop with panels, 24 pixels at the top and at the bottom (what a window
# manager says in _NET_WORKAREA): full screen still covers the whole display.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,24,1024,720"
rm "$config"
start
place
((Y >= 24 && Y + HEIGHT <= 744)) || fail "a first window of ${WIDTH}x$HEIGHT at $X,$Y beside the panels"
xdotool windowfocus --sync "$wid" key ctrl+f
until_ok 30 covers C03020 || fail "full screen with panels: ${WIDTH}x$HEIGHT at $X,$Y, corners $(pixel 4 4) $(pixel 1019 4) $(pixel 4 763) $(pixel 1019 763)"
xdotool windowfocus --sync "$wid" key ctrl+w
until_ok 30 ended || fail "Ctrl+w did not end qel"
wait "$qel_pid" || fail "qel ended with $?: $(cat "$dir/qel.log")"
echo "qel on Xvfb: drags, title after Page Down, pictures in the pane, full screen, settings at Ctrl+w and SIGTERM, full screen beside panels"
