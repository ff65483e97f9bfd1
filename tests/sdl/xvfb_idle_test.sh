#!/usr/bin/env bash
# Idle means asleep: qel on its own Xvfb under a window manager, used a while
# as a user would (a scroll-bar arrow held while full screen comes and goes,
# the settings dialog, a bubble, the toolbar floated and docked, the slide show
# started and stopped, a broken picture), then measured over 10 s with one
# picture shown and nothing changing; then over 10 s of a running slide show.
#   xvfb_idle_test.sh QEL SCRATCH_DIR
set -euo pipefail
qel=$1
source "$(dirname "$0")/xvfb_lib.sh" "$2"

openbox --config-file /dev/null >"$dir/wm.log" 2>&1 &
pids+=($!)
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_ok 30 wm_runs || fail "no window manager: $(cat "$dir/wm.log")"

# Sorted: a picture larger than the pane (scroll bars once fit is off), a small
# one, and a file that is no picture at all.
mkdir -p "$dir/pictures"
convert -size 1600x1200 gradient:red-blue "$dir/pictures/a.jpg"
convert -size 64x48 'xc:rgb(32,160,64)' "BMP3:$dir/pictures/b.bmp"
echo "not a picture" >"$dir/pictures/c.png"
"$qel" -s "--config=$dir/qelcfg.xml" "$dir/pictures" >"$dir/qel.log" 2>&1 &
qel_pid=$!
pids+=($qel_pid)
until_ok 30 xdotool search --name '^QEL:' || fail "no window: $(cat "$dir/qel.log")"
wid=$(xdotool search --name '^QEL:' | head -1)
title_starts() { [[ "$(xdotool getwindowname "$wid")" == "QEL:$dir/pictures/$1"* ]]; }
until_ok 30 title_starts "a.jpg   1/3 " || fail "title: $(xdotool getwindowname "$wid")"
eval "$(xdotool getwindowgeometry --shell "$wid")"
key() { xdotool windowfocus --sync "$wid" key "$@"; }
windows() { xdotool search --onlyvisible --classname qel | wc -l; }
windows_are() { [ "$(windows)" = "$1" ]; }
drag() { # FROM_X FROM_Y BY_X BY_Y, in ten steps
    local i
    xdotool mousemove "$1" "$2" mousedown 1
    for i in $(seq 1 10); do xdotool mousemove $(($1 + $3 * i / 10)) $(($2 + $4 * i / 10)); done
    xdotool mouseup 1
}
# Places in the first window (768 x 576, the toolbar docked at the left): the
# toolbar's grip, its Scale Up and Setting buttons, the vertical bar's down arrow.
grip="$((X + 16)) $((Y + 29))"
scale_up="$((X + 16)) $((Y + 117))"
setting="$((X + 16)) $((Y + 292))"
down_arrow="$((X + 756)) $((Y + 548))"

# Fit off, the settings dialog closed with Escape, a bubble over Scale Up gone
# when the pointer leaves.
xdotool mousemove $scale_up click 1
until_ok 30 title_starts "a.jpg   1/3 scale(50%)" || fail "Scale Up: $(xdotool getwindowname "$wid")"
xdotool mousemove $setting click 1
until_ok 30 windows_are 2 || fail "no settings dialog: $(windows) windows"
xdotool key Escape
until_ok 30 windows_are 1 || fail "the settings dialog stayed: $(windows) windows"
xdotool mousemove $scale_up
until_ok 30 windows_are 2 || fail "no bubble: $(windows) windows"
xdotool mousemove $((X + 400)) $((Y + 300))
until_ok 30 windows_are 1 || fail "the bubble stayed: $(windows) windows"

# The picture scrolls: its down arrow held while Ctrl+f hides the bars,
# released in full screen; then back.
xdotool mousemove $down_arrow mousedown 1
sleep 0.6
key ctrl+f
full() { eval "$(xdotool getwindowgeometry --shell --prefix F "$wid")" && ((FWIDTH == 1024)); }
until_ok 30 full || fail "full screen: ${FWIDTH}x$FHEIGHT"
xdotool mouseup 1
key ctrl+f
windowed() { ! full; }
until_ok 30 windowed || fail "full screen stayed"

# The toolbar floated and docked at the left by its grip (a toolbar that full
# screen left floating is docked at once): the grab point follows the pointer.
sleep 0.5
if windows_are 1; then
    drag $grip 300 200
    until_ok 30 windows_are 2 || fail "the toolbar did not float: $(windows) windows"
    grab_x=$((X + 16 + 300)) grab_y=$((Y + 29 + 200))
else # a row: the grip at its left end
    toolbar=$(xdotool search --onlyvisible --classname qel | grep -vx "$wid" | head -1)
    eval "$(xdotool getwindowgeometry --shell --prefix T "$toolbar")"
    grab_x=$((TX + 6)) grab_y=$((TY + THEIGHT / 2))
fi
toolbar=$(xdotool search --onlyvisible --classname qel | grep -vx "$wid" | head -1)
eval "$(xdotool getwindowgeometry --shell --prefix T "$toolbar")"
# The dragged outline's left edge onto the frame's, halfway up the pane.
drag $grab_x $grab_y $((X + 2 - TX)) $((Y + HEIGHT / 2 - grab_y))
until_ok 30 windows_are 1 || fail "the toolbar was not docked: $(windows) windows"

# The slide show started and stopped; then the broken file.
key ctrl+r
until_ok 30 title_starts "b.bmp   2/3 " || fail "the slide show: $(xdotool getwindowname "$wid")"
key space
sleep 1.2 # a step the show had begun ends; the show is halted
for _ in 1 2 3; do
    title_starts "c.png   3/3 " && break
    key Next
    sleep 0.5
done
title_starts "c.png   3/3 " || fail "the broken file: $(xdotool getwindowname "$wid")"
xdotool mousemove 1020 760

# Voluntary context switches of every thread and the CPU time, over 10 s.
switches() { cat /proc/"$qel_pid"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
ticks() { awk '{ print $14 + $15 }' /proc/"$qel_pid"/stat; }
hz=$(getconf CLK_TCK)
measure() { # SECONDS: sets woke and cpu (ticks)
    local s0 c0
    s0=$(switches) c0=$(ticks)
    sleep "$1"
    woke=$(($(switches) - s0)) cpu=$(($(ticks) - c0))
}
sleep 1.5 # what the last step started (the picture ahead) is done
measure 10
echo "idle 10 s: $woke voluntary context switches, $cpu of $hz CPU ticks a second"
((woke < 10)) || fail "idle woke $woke times in 10 s"
# Below 0.5 % of a core: 0.05 s of 10 s.
((cpu * 200 < hz * 10)) || fail "idle used $cpu CPU ticks in 10 s"

# The slide show at its 1 s cycle: a timer, a load on the loader thread and
# its end, a paint each cycle; a few wakes each, never a steady poll. A
# sanitizer build on a loaded machine wakes up to about 11 times a cycle
# (locks contended); a 60 ms poll alone would be 167.
key ctrl+r
until_ok 30 title_starts "a.jpg   1/3 " || fail "the slide show again: $(xdotool getwindowname "$wid")"
xdotool mousemove 1020 760
measure 10
echo "slide show 10 s: $woke voluntary context switches, $cpu CPU ticks"
((woke >= 8 && woke <= 150)) || fail "the slide show woke $woke times in 10 s at a 1 s cycle"
key ctrl+w
ended() { ! kill -0 "$qel_pid"; }
until_ok 30 ended || fail "Ctrl+w did not end qel"
wait "$qel_pid" || fail "qel ended with $?: $(cat "$dir/qel.log")"
echo "qel on Xvfb under a window manager: asleep when idle after use, wakes with the slide show's cycle"
