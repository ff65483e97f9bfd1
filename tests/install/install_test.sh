#!/usr/bin/env bash
# cmake --install into a temporary prefix puts exactly the listed files there:
# the program runs from it, desktop-file-validate accepts the menu entry, and
# each icon has its size and the program icon's pixels, and the program starts
# its display host from the module installed beside it.
#   install_test.sh CMAKE BUILD_DIR LIBDIR
set -euo pipefail
cmake=$1 build=$2 libdir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail() {
    echo "install_test: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

sizes=(16 32 48 128)
module=$libdir/qel/host-sdl.so
id=$(sed -nE 's|.*<id>(.*)</id>.*|\1|p' "$(dirname "$0")/../../data/qel.metainfo.xml")
expected=(bin/qel "$module" "share/applications/$id.desktop" share/man/man1/qel.1
    "share/metainfo/$id.metainfo.xml" share/bash-completion/completions/qel)
for n in "${sizes[@]}"; do expected+=("share/icons/hicolor/${n}x$n/apps/qel.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
    fail "the installed files differ from the list (< missing, > not expected)"

[ -x "$prefix/bin/qel" ] || fail "bin/qel is not executable"
version=$("$prefix/bin/qel" --version) || fail "the installed qel does not run"
[[ $version == "qel "* ]] || fail "the installed qel --version printed: $version"
grep -qF "\"$version\"" "$prefix/share/man/man1/qel.1" || fail "the man page is not for $version"

desktop=$prefix/share/applications/$id.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate has remarks: $report"
for line in 'Exec=qel -q %F' 'MimeType=image/jpeg;image/png;image/bmp;image/gif;image/webp;image/tiff;image/avif;image/heif;image/heic;image/jxl;' 'Categories=Graphics;Viewer;' \
    'Icon=qel' 'Type=Application'; do
    grep -qxF "$line" "$desktop" || fail "qel.desktop lacks the line $line"
done
grep -qE '^Name=.+' "$desktop" && grep -qE '^Comment=.+' "$desktop" || fail "qel.desktop lacks a name or comment"
# The entry run as a file manager runs it (%F: the selected files): one picture
# comes with its folder, from that picture; several are listed as given.
pictures=$scratch/pictures
mkdir "$pictures"
for n in a b c; do cp "$prefix/share/icons/hicolor/16x16/apps/qel.png" "$pictures/$n.png"; done
printf 'idle\nprint title\n' >"$scratch/title.txt"
open_with() {
    local words=() word
    for word in $(sed -n 's/^Exec=//p' "$desktop"); do
        case $word in
        qel) words+=("$prefix/bin/qel" --backend=headless --script="$scratch/title.txt"
            --config="$scratch/qelcfg.xml") ;;
        %F) words+=("$@") ;;
        *) words+=("$word") ;;
        esac
    done
    "${words[@]}" | sed -nE 's/^title: QEL:(.*) scale.*/\1/p'
}
for run in "b.png|$pictures/b.png   2/3" "a.png c.png|$pictures/a.png   1/2" \
    "c.png b.png|$pictures/c.png   1/2"; do
    IFS='|' read -r names want <<<"$run"
    read -ra files <<<"$names"
    got=$(open_with "${files[@]/#/$pictures/}")
    [ "$got" = "$want" ] || fail "the menu entry opening $names shows \"$got\", not \"$want\""
done

# The icon's 32 x 32 map: black frame, the sun at (21, 8), the green hill at (21, 24).
icon=$prefix/share/icons/hicolor
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
declare -A want=([0, 0]='srgb(30,30,30)' [21, 8]='srgb(240,174,30)' [21, 24]='srgb(68,179,90)')
for at in "${!want[@]}"; do
    read -r x y <<<"${at/,/ }"
    got=$(pixel "$icon/32x32/apps/qel.png" "$x" "$y")
    [ "$got" = "${want[$at]}" ] || fail "32x32 icon at $x,$y is $got, not ${want[$at]}"
done
for n in "${sizes[@]}"; do
    f=$icon/${n}x$n/apps/qel.png
    [ "$(identify -format '%m %wx%h' "$f")" = "PNG ${n}x$n" ] || fail "$f is not a ${n}x$n PNG"
done
# Each size is the 32 x 32 map scaled by area averaging, as ImageMagick's
# -scale does it (128 repeats every pixel 4 times exactly; elsewhere the
# rounding may differ by one step).
for n in 16 48 128; do
    convert "$icon/32x32/apps/qel.png" -scale "${n}x$n" "$scratch/check.png"
    fuzz=$([ "$n" = 128 ] && echo 0 || echo 1%)
    differ=$(compare -metric AE -fuzz "$fuzz" "$icon/${n}x$n/apps/qel.png" "$scratch/check.png" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "the ${n}x$n icon differs from the 32 one scaled in $differ pixels"
done
# The display host is the installed module, loaded when the SDL host starts
# (SDL's dummy display here); without it the SDL host names the file it missed.
picture=$icon/32x32/apps/qel.png
SDL_VIDEODRIVER=dummy "$prefix/bin/qel" --config="$scratch/qelcfg.xml" "$picture" 2>"$scratch/err" &
qel=$!
loaded=0
for ((i = 0; i < 300 && !loaded; i++)); do
    grep -qF "$prefix/$module" "/proc/$qel/maps" 2>/dev/null && loaded=1 || sleep 0.1
done
kill "$qel" 2>/dev/null || true
wait "$qel" || true
[ $loaded -eq 1 ] || fail "the installed qel did not load $module: $(cat "$scratch/err")"
mv "$prefix/$module" "$scratch/"
code=0
SDL_VIDEODRIVER=dummy "$prefix/bin/qel" --backend=sdl --config="$scratch/qelcfg.xml" "$picture" \
    2>"$scratch/err" || code=$?
[ $code -eq 255 ] || fail "without its module qel ended with $code, not 255"
[ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -qF "$prefix/$module" "$scratch/err" &&
    grep -qF -- "--backend=headless" "$scratch/err" ||
    fail "without its module qel said: $(cat "$scratch/err")"
echo "installed: ${expected[*]}"
