#!/usr/bin/env bash
# scripts/package.sh builds the Debian package (lintian finds no error), and
# the package unpacked into a fresh root runs from there: --version, a headless
# script and the SDL host's module, with LD_LIBRARY_PATH unset; each file a
# user meets is where the package's file list says, and the menu entry, the
# metainfo and the completion are read from their installed places.
# Exit 77 (skipped) without the Debian package tools.
#   package_test.sh SOURCE_DIR SAMPLE_PICTURE
# QEL_PACKAGE_DEB=FILE tests that .deb instead of building one.
set -euo pipefail
src=$(realpath "$1") picture=$(realpath "$2")
for tool in dpkg-buildpackage dh lintian appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null || { echo "package_test: no $tool here (scripts/deps.sh package set)"; exit 77; }
done
[ -f /usr/share/bash-completion/bash_completion ] || { echo "package_test: no bash-completion here"; exit 77; }
scratch=$(mktemp -d)
qel_pid=
trap '[ -z "$qel_pid" ] || kill "$qel_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
    echo "package_test: $*" >&2
    exit 1
}

if [ -n "${QEL_PACKAGE_DEB:-}" ]; then
    deb=$(realpath "$QEL_PACKAGE_DEB")
else
    start=$SECONDS
    deb=$(QEL_PACKAGE_JOBS=${QEL_PACKAGE_JOBS:-4} "$src/scripts/package.sh" "$scratch/out" 2>"$scratch/err" | tail -1) ||
        fail "scripts/package.sh failed: $(tail -20 "$scratch/err")"
    echo "built ${deb##*/} in $((SECONDS - start)) s"
fi
version=$(dpkg-deb -f "$deb" Version) arch=$(dpkg-deb -f "$deb" Architecture)
[ "${deb##*/}" = "qel_${version}_$arch.deb" ] || fail "the package is named ${deb##*/}"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libjpeg62-turbo fonts-dejavu-core; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root=$scratch/root
dpkg -x "$deb" "$root"
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH)
id=$(sed -nE 's|.*<id>(.*)</id>.*|\1|p' "$src/data/qel.metainfo.xml")
listed=$(dpkg -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
for f in usr/bin/qel "usr/lib/$multiarch/qel/host-sdl.so" usr/share/man/man1/qel.1.gz \
    "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
    usr/share/bash-completion/completions/qel usr/share/icons/hicolor/48x48/apps/qel.png \
    usr/share/doc/qel/copyright; do
    grep -qxF "$f" <<<"$listed" || fail "the package does not list $f"
    [ -f "$root/$f" ] || fail "$f is listed but not unpacked"
done

unset LD_LIBRARY_PATH
qel=$root/usr/bin/qel
got=$("$qel" --version) || fail "the unpacked qel does not run"
[ "$got" = "qel $version" ] || fail "the unpacked qel --version says \"$got\", the package is $version"
zcat "$root/usr/share/man/man1/qel.1.gz" | grep -qF "\"qel $version\"" || fail "the man page is not for $version"

printf 'idle\nprint title\nscreenshot %s\n' "$scratch/shot.png" >"$scratch/steps.txt"
got=$("$qel" --backend=headless --script="$scratch/steps.txt" --config="$scratch/qelcfg.xml" "$picture") ||
    fail "the headless run ended with $?"
[[ $got == "title: QEL:$picture "* ]] || fail "the headless run printed: $got"
[ "$(head -c 8 "$scratch/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the headless run wrote no PNG screenshot"

# The SDL host (SDL's dummy display) loads the module from the unpacked root,
# found from the program's own place.
module=$root/usr/lib/$multiarch/qel/host-sdl.so
SDL_VIDEODRIVER=dummy "$qel" --config="$scratch/qelcfg.xml" "$picture" 2>"$scratch/err" &
qel_pid=$!
loaded=0
for ((i = 0; i < 300 && !loaded; i++)); do
    grep -qF "$module" "/proc/$qel_pid/maps" 2>/dev/null && loaded=1 || sleep 0.1
done
kill "$qel_pid" 2>/dev/null || true
wait "$qel_pid" || true
qel_pid=
[ $loaded -eq 1 ] || fail "the unpacked qel did not load $module: $(cat "$scratch/err")"

report=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) && [ -z "$report" ] ||
    fail "desktop-file-validate: $report"
report=$(appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
    fail "appstreamcli: $report"
# bash-completion finds the completion by the command's name below XDG_DATA_DIRS.
got=$(XDG_DATA_DIRS=$root/usr/share BASH_COMPLETION_USER_DIR=$scratch/none bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion qel && complete -p qel') || fail "bash-completion does not find the completion of qel"
[[ $got == *"-F _qel qel" ]] || fail "bash-completion loads for qel: $got"
echo "qel $version ($arch) unpacked, ran and holds its files where its list says"
