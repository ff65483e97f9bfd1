#!/usr/bin/env bash
# Cold thumbnails per second of one folder of N photographs (the eight of
# get-photos.sh under N names, hard links), 128-pixel thumbnails into an empty
# freedesktop cache, side by side:
#   feh's thumbnail mode (-t, its cache on with -P, the index written to a file
#     so that no display is needed),
#   the desktop's thumbnailer gdk-pixbuf-thumbnailer, run once per file into the
#     cache's file name as the desktop's thumbnail factory runs it, one after
#     another, and (for reference) on every core at once,
#   QEL's maker with the full pool and with one loader (bench_thumbs).
# The peers come from Debian (installed here, not by scripts/deps.sh).
#   bench/overview_peers.sh BUILD [N]     BUILD holds bench/bench_thumbs (Release)
set -euo pipefail
build=${1:?usage: bench/overview_peers.sh BUILD [N]}
n=${2:-1000}
photos=${QEL_PHOTOS:-/tmp/photos}
[ -x "$build/bench/bench_thumbs" ] || { echo "no $build/bench/bench_thumbs" >&2; exit 1; }
ls "$photos"/*.jpg >/dev/null || { echo "no photographs in $photos (get-photos.sh)" >&2; exit 1; }

if ! command -v feh >/dev/null || ! command -v gdk-pixbuf-thumbnailer >/dev/null; then
    apt-get install -y feh libgdk-pixbuf2.0-bin >/dev/null
fi
version() { dpkg-query -W -f '${Version}' "$1"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pics"
mapfile -t originals < <(ls "$photos"/*.jpg | sort)
for ((i = 0; i < n; i++)); do
    ln "${originals[i % ${#originals[@]}]}" "$work/pics/photo-$(printf %04d "$i").jpg" 2>/dev/null ||
        cp "${originals[i % ${#originals[@]}]}" "$work/pics/photo-$(printf %04d "$i").jpg"
done

now() { date +%s.%N; }
rate() { awk -v n="$n" -v s="$1" -v e="$2" 'BEGIN { printf "%.1f thumbnails/s (%.1f s)", n / (e - s), e - s }'; }
made() { find "$1/thumbnails/normal" -name '*.png' | wc -l; }

echo "$n photographs, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"

cache="$work/feh-cache"
t0=$(now)
XDG_CACHE_HOME=$cache feh -t -P -y 128 -E 128 --index-info '%n' -O "$work/index.png" "$work/pics" \
    2>/dev/null
t1=$(now)
echo "feh $(version feh) -t -P: $(rate "$t0" "$t1"), $(made "$cache") in the cache"

# The desktop's thumbnailer, one file after another into the cache's own name.
thumbnail() {
    local name
    name=$(printf '%s' "file://$1" | md5sum | cut -d' ' -f1)
    gdk-pixbuf-thumbnailer -s 128 "$1" "$2/thumbnails/normal/$name.png"
}
export -f thumbnail
for way in serial parallel; do
    cache="$work/gdk-$way"
    mkdir -p "$cache/thumbnails/normal"
    jobs=1
    [ "$way" = parallel ] && jobs=$(nproc)
    t0=$(now)
    find "$work/pics" -name '*.jpg' -print0 | sort -z |
        xargs -0 -P "$jobs" -I{} bash -c 'thumbnail "$1" "$2"' _ {} "$cache"
    t1=$(now)
    echo "gdk-pixbuf-thumbnailer $(version libgdk-pixbuf2.0-bin), $jobs at a time: $(rate "$t0" "$t1"), $(made "$cache") in the cache"
done

QEL_PHOTOS=$photos QEL_THUMBS_COUNT=$n "$build/bench/bench_thumbs" --benchmark_filter='Cold' \
    --benchmark_counters_tabular=true 2>/dev/null
