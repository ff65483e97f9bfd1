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
# The whole screen into $dir/shot.png; pixel X Y then gives its RRGGBB there.
shoot() { import -window root "$dir/shot.png"; }
pixel() { convert "$dir/shot.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }

# -noreset: what a test sets on the root window stays when its last client goes.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
until_ok 30 test -s "$dir/display" || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
export DISPLAY=":$(head -1 "$dir/display")"
until_ok 30 xdotool getmouselocation || fail "no connection to $DISPLAY"
