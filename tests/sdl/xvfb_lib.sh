# Sourced by the end-to-end tests on a real X server: their own Xvfb on a
# display number it picks itself, polling with a limit, every process they
# started stopped at the end, and pixels of screenshots.
#   source xvfb_lib.sh SCRATCH_DIR   (sets dir and DISPLAY)
dir=$1
rm -rf "$dir" && mkdir -p "$dir"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
# The X server's own log comes with every failure: a display that went away
# or refused a client says so there.
fail() {
    echo "FAILED: $*" >&2
    if [ -s "$dir/xvfb.log" ]; then
        echo "--- Xvfb log ($dir/xvfb.log):" >&2
        cat "$dir/xvfb.log" >&2
    fi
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
# The whole screen into $dir/shot.png; pixel X Y then gives its RRGGBB there.
shoot() { import -window root "$dir/shot.png"; }
pixel() { convert "$dir/shot.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }

# -noreset: the server never resets when its last client goes. A reset drops
# the clients still connecting, and under load one often is: the program
# started after a check that has just left (its X connection closed, SDL says
# "x11 not available"). What a test sets on the root window stays, too.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
until_ok 30 test -s "$dir/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$dir/display")"
# Ready: a client of it is served, and the screen is the one asked for.
serves_screen() { [ "$(xdotool getdisplaygeometry)" = "1024 768" ]; }
until_ok 30 serves_screen ||
    fail "$DISPLAY does not serve its 1024x768 screen: $(xdotool getdisplaygeometry 2>&1)"
