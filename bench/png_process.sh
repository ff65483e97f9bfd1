#!/usr/bin/env bash
# The whole process on PNG files: `qel --dump-buffer=/dev/null FILE` against
# bench_png_libpng FILE (libpng's classic decode), each run RUNS times in
# turn, the fastest wall time of each kept.
#   bench/png_process.sh QEL BENCH_PNG_LIBPNG FILE...   (RUNS=5 by default)
set -euo pipefail
qel=$1 libpng=$2
shift 2
runs=${RUNS:-5}
ms() { # command... -> wall milliseconds of one run
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}
printf '%-44s %9s %9s %7s\n' file "qel ms" "libpng" ratio
for f in "$@"; do
    best_q=999999999 best_l=999999999
    for _ in $(seq "$runs"); do
        q=$(ms "$qel" --dump-buffer=/dev/null "$f")
        l=$(ms "$libpng" "$f")
        ((q < best_q)) && best_q=$q
        ((l < best_l)) && best_l=$l
    done
    awk -v n="$(basename "$f" .png)" -v q="$best_q" -v l="$best_l" \
        'BEGIN { printf "%-44s %9.1f %9.1f %7.3f\n", n, q / 1000, l / 1000, q / l }'
done
