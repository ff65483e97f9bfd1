#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only what is missing).
# Sourced by ./run, ./test, .ci/run and scripts/package.sh; qel_install_deps
# run|test|package installs a set.
set -euo pipefail

qel_packages_run=(cmake ninja-build pkg-config g++ libsdl2-dev libx11-dev libjpeg62-turbo-dev zlib1g-dev
    libisal-dev libdeflate-dev libexpat1-dev libfreetype-dev libfontconfig-dev libpng-dev
    fonts-dejavu-core)
qel_packages_run+=(libgif-dev libwebp-dev libtiff-dev) # the GIF, WebP and TIFF readers (the tests write with their encoders too)
qel_packages_run+=(libavif-dev libheif-dev libjxl-dev) # the AVIF, HEIF and JPEG XL readers
qel_packages_run+=(libmd-dev) # MD5 names of the desktop's thumbnail cache
qel_packages_run+=(liblcms2-dev) # colour management: the pictures' profiles to the display's
qel_packages_test=("${qel_packages_run[@]}" clang libclang-rt-14-dev googletest libgtest-dev
    libbenchmark-dev xvfb xdotool imagemagick libjpeg-turbo-progs libturbojpeg0-dev libspng-dev
    libstb-dev clang-format)
qel_packages_test+=(libavif-bin libheif-examples libjxl-tools) # avifenc, heif-enc, cjxl: test pictures
qel_packages_test+=(webp) # cwebp, img2webp: bench_formats' pictures
qel_packages_test+=(time) # /usr/bin/time -v: peak resident size in the JPEG memory benchmark
qel_packages_test+=(desktop-file-utils groff-base) # the installed menu entry and man page are checked
qel_packages_test+=(python3) # fuzz/soak.py, the soak run of the viewer; tests/package reads XML with it
qel_packages_test+=(appstream bash-completion) # the metainfo is validated, the completion run
qel_packages_test+=(openbox x11-utils) # a window manager on Xvfb (minimising, the idle test); xprop and xwininfo

# The Debian package's tools: scripts/package.sh builds it with these on top of
# the run set (debian/control's Build-Depends), tests/package checks the result.
qel_packages_package=("${qel_packages_run[@]}" dpkg-dev debhelper lintian appstream desktop-file-utils
    bash-completion)

# apt-get "$@", waiting while another install holds the package manager's lock
# (apt-get alone fails at once then): it says so once and tries again every 2 s
# for up to QEL_LOCK_WAIT seconds (default 300). Its output shows on failure.
qel_apt_get() {
    local out waited=0 most=${QEL_LOCK_WAIT:-300}
    while ! out=$(apt-get "$@" 2>&1); do
        if ! grep -qE 'Could not get lock|Unable to acquire|Unable to lock' <<<"$out" ||
            [ "$waited" -ge "$most" ]; then
            printf '%s\n' "$out" >&2
            return 1
        fi
        [ "$waited" -gt 0 ] ||
            echo "waiting for another install to release the package manager's lock (at most $((most / 60)) min)" >&2
        sleep 2
        waited=$((waited + 2))
    done
}

qel_install_deps() {
    local set=$1 missing=() p
    local -n want="qel_packages_$set"
    for p in "${want[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing Debian packages (install them as root): ${missing[*]}" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    qel_apt_get update -qq
    DEBIAN_FRONTEND=noninteractive qel_apt_get install -y -qq --no-install-recommends "${missing[@]}"
}
