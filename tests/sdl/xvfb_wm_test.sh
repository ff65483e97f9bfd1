#!/usr/bin/env bash
# End to end on a real X server with a window manager (openbox): the minimise
# button iconifies the window through the manager and the window comes back
# from it painted and whole; full screen and back leaves the toolbar docked
# and the keyboard focus on the main window; the geometry saved while iconified
# is the window's own.
#   xvfb_wm_test.sh QEL SCRATCH_DIR
set -euo pipefail
qel=$1
source "$(dirname "$0")/xvfb_lib.sh" "$2"

openbox --sm-disable >"$dir/openbox.log" 2>&1 &
pids+=($!)
manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_ok 30 manager_runs || fail "openbox did not start: $(cat "$dir/openbox.log")"

mkdir -p "$dir/pictures" "$dir/settings"
convert -size 64x48 'xc:rgb(192,48,32)' "BMP3:$dir/pictures/a.bmp"
config=$dir/settings/qelcfg.xml
"$qel" "--config=$config" "$dir/pictures/a.bmp" >"$dir/qel.log" 2>&1 &
qel_pid=$!
pids+=($qel_pid)
until_ok 30 xdotool search --onlyvisible --name '^QEL:' || fail "no window: $(cat "$dir/qel.log")"
wid=$(xdotool search --onlyvisible --name '^QEL:' | head -1)
place() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
middle() { place && shoot && [ "$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" = "$1" ]; }
until_ok 30 middle C03020 || fail "the picture is not in the pane"
place
x0=$X y0=$Y w0=$WIDTH h0=$HEIGHT
at_start() { place && ((X == x0 && Y == y0 && WIDTH == w0 && HEIGHT == h0)); }
state() { xprop -id "$wid" WM_STATE | grep -q "window state: $1"; }

# The minimise button, the left one of the two at the title bar's right end
# (inside the 4-pixel border, 20-pixel buttons), twice: each time an icon of
# the manager's, given back by activating the window as a task bar does.
for round in 1 2; do
    sleep 1 # a click of its own, not the second of a double click
    xdotool mousemove $((x0 + w0 - 4 - 30)) $((y0 + 4 + 10)) click 1
    until_ok 30 state Iconic || fail "round $round: not iconified: $(xprop -id "$wid" WM_STATE)"
    xdotool windowactivate "$wid"
    until_ok 30 state Normal || fail "round $round: not restored: $(xprop -id "$wid" WM_STATE)"
    until_ok 30 at_start || fail "round $round: restored to ${WIDTH}x$HEIGHT at $X,$Y"
    until_ok 30 middle C03020 || fail "round $round: the restored pane shows no picture"
done

# Full screen and back: the toolbar is docked again (no window of its own
# that the manager would leave behind when the window moves), and the keys
# go to the main window even after the settings dialog was closed with Escape.
qel_windows() { xdotool search --onlyvisible --classname qel | grep -vx "$wid" || true; }
xdotool windowfocus --sync "$wid" key ctrl+f
full() { place && ((WIDTH == 1024 && HEIGHT == 768)); }
until_ok 30 full || fail "no full screen: ${WIDTH}x$HEIGHT"
floating() { [ -n "$(qel_windows)" ]; }
until_ok 30 floating || fail "no floating toolbar in full screen"
toolbar=$(qel_windows | head -1)
eval "$(xdotool getwindowgeometry --shell "$toolbar" | sed 's/^/TB_/')"
# The Setting button: the twelfth item of the row, 259 pixels in.
xdotool mousemove $((TB_X + 270)) $((TB_Y + 14)) click 1
dialog_open() { [ "$(qel_windows | grep -vx "$toolbar" | wc -l)" -ge 1 ]; }
until_ok 30 dialog_open || fail "the settings dialog did not open"
xdotool key Escape
dialog_gone() { ! dialog_open; }
until_ok 30 dialog_gone || fail "Escape did not close the settings dialog"
xdotool key ctrl+f
until_ok 30 at_start || fail "left full screen to ${WIDTH}x$HEIGHT at $X,$Y"
alone() { [ -z "$(qel_windows)" ]; }
until_ok 30 alone || fail "a toolbar still floats after full screen: $(qel_windows)"
focused() { [ "$(xdotool getwindowfocus)" = "$wid" ]; }
until_ok 30 focused || fail "the focus is on $(xdotool getwindowfocus), not the main window $wid"

# Quitting while iconified saves the window's own place (y counted from the bottom).
xdotool mousemove $((x0 + w0 - 4 - 30)) $((y0 + 4 + 10)) click 1
until_ok 30 state Iconic || fail "not iconified before quitting"
kill -TERM "$qel_pid"
ended() { ! kill -0 "$qel_pid"; }
until_ok 30 ended || fail "SIGTERM did not end qel"
wait "$qel_pid" || fail "qel ended with $?: $(cat "$dir/qel.log")"
own="<window x=\"$x0\" y=\"$((768 - y0 - h0))\" width=\"$w0\" height=\"$h0\"/>"
grep -qF "$own" "$config" || fail "the settings file, not $own: $(cat "$config" 2>&1)"
echo "qel under openbox: minimise through the manager and back twice, full screen and back with the toolbar docked and the focus on the main window, the own place saved while iconified"
