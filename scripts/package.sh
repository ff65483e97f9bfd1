#!/usr/bin/env bash
# Builds the Debian package qel_VERSION_ARCH.deb with dpkg-buildpackage from a
# copy of the files git tracks, as they are now (edits included), so that no
# build folder or stray file goes in (a file not yet added is named and left
# out, as a clone would lack it), then runs lintian on
# the source and the binary package. The .deb, its dbgsym, the source package,
# .buildinfo and .changes go to OUT (default build/package); the last line
# printed is the .deb's path.
#   scripts/package.sh [OUT]
# QEL_PACKAGE_JOBS=N: compile with N jobs (default all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/package}")
source scripts/deps.sh
qel_install_deps package
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    { echo "package.sh: $PWD is not a git checkout; the package is built from git's file list" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(dpkg-parsechangelog -S Version)
tree=$work/qel-$version
mkdir "$tree"
untracked=$(git ls-files --others --exclude-standard)
[ -z "$untracked" ] || echo "package.sh: left out, as git does not track them:" $untracked >&2
git ls-files -z --cached |
    while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$tree"

(cd "$tree" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-} parallel=${QEL_PACKAGE_JOBS:-$(nproc)}" \
    dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; echo "package.sh: dpkg-buildpackage failed" >&2; exit 1; }
mkdir -p "$out"
deb=$(find "$work" -maxdepth 1 -name "qel_${version}_*.deb")
changes=$(find "$work" -maxdepth 1 -name "qel_${version}_*.changes")
[ -n "$deb" ] && [ -n "$changes" ] ||
    { echo "package.sh: dpkg-buildpackage made no qel_${version}_*.deb and .changes" >&2; exit 1; }
find "$work" -maxdepth 1 -type f -name "qel*_$version*" \
    -exec mv -f {} "$out/" \;
deb=$out/${deb##*/}
changes=$out/${changes##*/}
lintian --info --display-info --fail-on error "$changes" >&2 || { echo "package.sh: lintian finds errors" >&2; exit 1; }
echo "$deb"
