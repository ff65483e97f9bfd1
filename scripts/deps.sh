#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only what is missing).
# Sourced by ./run and ./test; "$1" = run|test selects the set.
set -euo pipefail

qel_packages_run=(cmake ninja-build pkg-config g++ libsdl2-dev libx11-dev libjpeg62-turbo-dev zlib1g-dev
    libisal-dev libdeflate-dev libexpat1-dev libfreetype-dev libfontconfig-dev libpng-dev
    fonts-dejavu-core)
qel_packages_test=("${qel_packages_run[@]}" clang libclang-rt-14-dev googletest libgtest-dev
    libbenchmark-dev xvfb xdotool imagemagick libjpeg-turbo-progs libturbojpeg0-dev libspng-dev
    libstb-dev clang-format)
qel_packages_test+=(time) # /usr/bin/time -v: peak resident size in the JPEG memory benchmark
qel_packages_test+=(desktop-file-utils groff-base) # the installed menu entry and man page are checked
qel_packages_test+=(python3) # fuzz/soak.py, the soak run of the viewer
qel_packages_test+=(openbox x11-utils) # a window manager for the idle test on Xvfb, xprop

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
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
