#!/usr/bin/env python3
"""The benchmark table in one run: bench/table.py BUILD_DIR

BUILD_DIR is a configured release build:
    cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_TESTS=OFF -DQEL_BENCH=ON
The script builds the targets it runs (qel and six benchmarks), runs them one after
the other and prints a Markdown table. Photographs: QEL_PHOTOS=FOLDER, fetched once by
../shared/corpus/get-photos.sh FOLDER (after `apt-get update` on a fresh machine);
bench_png makes its PNG variants on first use (bench/make_png_variants.sh,
ImageMagick, into /dev/shm/qel-bench-png or QEL_BENCH_PNG_CACHE: a few minutes once).
The folder of 100,000 files is made under TMPDIR (default /tmp) and removed at the end.
QEL_TABLE_KEEP=FOLDER keeps each benchmark's JSON output there.
About six minutes on a 15-core machine; the figures are the fastest of repeated runs,
so that other processes disturb them least.
"""
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

BENCHES = ["bench_png", "bench_jpeg", "bench_formats", "bench_ahead", "bench_viewer",
           "bench_pane", "bench_folderscan"]
BIGGEST = "nuthatch-6028x3391-baseline.jpg"
SCAN_FILES = 100_000
missing = []


def fail(text):
    sys.exit("table.py: " + text)


def ms(run):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run["real_time"] * scale


def bench(build, name, args, env=None):
    """Runs one Google Benchmark binary; its repetitions' runs by name."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        cmd = [os.path.join(build, "bench", name), "--benchmark_out=" + out.name,
               "--benchmark_out_format=json"] + args
        print("table.py: " + " ".join(cmd[:1] + cmd[3:]), file=sys.stderr, flush=True)
        subprocess.run(cmd, stdout=subprocess.DEVNULL, env=dict(os.environ, **(env or {})),
                       check=True)
        keep = os.environ.get("QEL_TABLE_KEEP")
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copy(out.name, os.path.join(keep, name + ".json"))
        runs = json.load(open(out.name))["benchmarks"]
    by_name = {}
    for r in runs:
        if r.get("run_type") != "iteration":
            continue
        if r.get("error_occurred"):
            print("table.py: %s: %s" % (r["name"], r.get("error_message")), file=sys.stderr)
            continue
        # without the run's settings: ".../iterations:80/real_time" → "..."
        base = re.sub(r"(/(real_time|manual_time|(iterations|min_time|repeats|threads):[\d.]+))+$",
                      "", r["run_name"])
        by_name.setdefault(base, []).append(r)
    return by_name


def fastest(runs, key=None):
    """The repetition with the lowest time (or counter)."""
    return min(runs, key=(lambda r: r[key]) if key else ms)


def geomean(values):
    values = list(values)
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def pixels(name):
    m = re.search(r"(\d+)x(\d+)", name)
    return int(m.group(1)) * int(m.group(2))


def wall(cmd, runs):
    """Fastest wall time (ms) of a program run several times."""
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        best = min(best, (time.perf_counter() - t0) * 1e3)
        if p.returncode != 0:
            fail("%s: exit %d: %s" % (" ".join(cmd), p.returncode, p.stderr.strip()))
    return best


def peak(cmd, runs=3):
    """Largest peak resident size (KiB) of a program, by /usr/bin/time (whose child is
    forked from a small program; this script's own size would count in a child of it)."""
    most = 0
    for _ in range(runs):
        p = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        if p.returncode != 0:
            fail("%s: exit %d: %s" % (" ".join(cmd), p.returncode, p.stderr.strip()))
        most = max(most, int(p.stderr.split()[-1]))
    return most


def package(name):
    p = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name], capture_output=True,
                       text=True)
    if p.returncode != 0:
        return "?"
    version = re.sub(r"^\d+:|-[^-]*$", "", p.stdout)  # no epoch, no Debian revision
    return re.sub(r"^0\.0~git(\d{8}).*", r"\1", re.sub(r"\+(deb|ds|dfsg).*$", "", version))


def bmp_1x1(path):
    # 24-bit bottom-up, one pixel and its row's padding
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 58, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0))
        f.write(b"\x80\x40\x20\x00")


def loadavg():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    if len(sys.argv) != 2:
        fail("usage: bench/table.py BUILD_DIR (a configured release build)")
    build = sys.argv[1]
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cache = os.path.join(build, "CMakeCache.txt")
    if not os.path.exists(cache):
        fail("%s is not configured: cmake -S . -B %s -G Ninja -DCMAKE_BUILD_TYPE=Release "
             "-DQEL_TESTS=OFF -DQEL_BENCH=ON" % (build, build))
    kind = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", open(cache).read(), re.M)
    kind = kind.group(1) if kind else ""
    if kind != "Release":
        print("table.py: warning: %s is a %s build, not Release" % (build, kind or "plain"),
              file=sys.stderr)
    photos = os.environ.get("QEL_PHOTOS", "")
    if not os.path.exists(os.path.join(photos, BIGGEST)):
        fail("QEL_PHOTOS=FOLDER with the photographs is needed (%s not in %r); fetch them "
             "with ../shared/corpus/get-photos.sh FOLDER" % (BIGGEST, photos))
    subprocess.run(["cmake", "--build", build, "--target", "qel"] + BENCHES, check=True,
                   stdout=subprocess.DEVNULL)
    qel = os.path.join(build, "app", "qel")
    commit = subprocess.run(["git", "-C", repo, "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip()
    load_before = loadavg()
    started = time.time()

    # PNG: our decoder against the three libraries, over the photographs' variants
    # (the flat screenshot is no photograph); fastest of 3 interleaved repetitions.
    png = bench(build, "bench_png",
                ["--benchmark_filter=^(ours|libpng|libspng|stb)/[a-z-]+-[0-9]+x[0-9]+",
                 "--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true",
                 "--benchmark_min_time=0.1"])
    png_ms = {}
    for name, runs in png.items():
        decoder, image = name.split("/", 1)
        png_ms.setdefault(image, {})[decoder] = ms(fastest(runs))
    images = sorted(i for i, d in png_ms.items() if len(d) == 4)
    if len(images) < len(png_ms):
        missing.append("PNG: %d of %d images" % (len(images), len(png_ms)))

    # JPEG: each iteration decodes with both in turns; counters are the fastest of
    # each, here over two repetitions (at a load average of 20 one alone was off by 18 %).
    jpeg = bench(build, "bench_jpeg", ["--benchmark_filter=gamma1.0/", "--benchmark_repetitions=2"])
    jpeg_runs = {}
    for n, runs in jpeg.items():
        tj, q = min(r["tj_ms"] for r in runs), min(r["qel_ms"] for r in runs)
        jpeg_runs[n.split("/")[-1]] = {"tj_ms": tj, "qel_ms": q, "ratio": q / tj, "MP": runs[0]["MP"]}
    colour = sorted(n for n in jpeg_runs if "grey" not in n)

    # The newer formats' readers against their libraries, in turns in one process
    # (the pictures are made once into a cache, a minute or two).
    formats = bench(build, "bench_formats", ["--benchmark_min_time=0.5"], {"QEL_PHOTOS": photos})

    # Start-up to the first paint, Page Down to the paint (in-process, headless host).
    ahead = bench(build, "bench_ahead",
                  ["--benchmark_filter=BM_PageDownDecodedAhead|BM_PageDownAheadOff|"
                   "BM_OpenToFirstPaint|BM_PageDownEachFormat"], {"QEL_PHOTOS": photos})
    opens = {r[0].get("label"): r[0] for n, r in ahead.items() if "OpenToFirstPaint" in n}

    # One paint of a 6000 x 4000 picture in the pane, and the pane's parts of it.
    viewer = bench(build, "bench_viewer",
                   ["--benchmark_filter=BM_PaintFittedPicture/1280/960",
                    "--benchmark_repetitions=5"], {"QEL_PHOTOS": photos})
    pane = bench(build, "bench_pane",
                 ["--benchmark_filter=BM_BuildReducedCopy/24$|BM_DrawFittedPicture",
                  "--benchmark_repetitions=5"], {"QEL_PHOTOS": photos})

    # The folder of 100,000 files, as the folder-scan benchmark makes its own: a
    # quarter of them not pictures.
    scan_dir = tempfile.mkdtemp(prefix="qel-table-scan-")
    try:
        ext = [".jpg", ".png", ".bmp", ".txt"]
        for i in range(SCAN_FILES):
            open(os.path.join(scan_dir, "picture-%d%s" % (i, ext[i % 4])), "w").close()
        scan = bench(build, "bench_folderscan",
                     ["--benchmark_filter=BM_ScanFolder", "--benchmark_repetitions=5"],
                     {"QEL_SCAN_FOLDER": scan_dir})
        ls_ms = wall(["ls", "-f", scan_dir], 10)
        listed = subprocess.run(["ls", "-f", scan_dir], capture_output=True, text=True)
        ls_entries = len(listed.stdout.split()) - 2  # . and ..
    finally:
        shutil.rmtree(scan_dir)

    # Whole processes: the dump of the photograph and of a 1 x 1 picture, and the
    # viewer showing the photograph on the headless host (to idle, then quit).
    work = tempfile.mkdtemp(prefix="qel-table-")
    try:
        tiny = os.path.join(work, "tiny.bmp")
        bmp_1x1(tiny)
        script = os.path.join(work, "idle.txt")
        open(script, "w").write("idle\n")
        photo = os.path.join(photos, BIGGEST)
        dump = [qel, "--dump-buffer=/dev/null", photo]
        tiny = [qel, "--dump-buffer=/dev/null", tiny]
        show = [qel, "--backend=headless", "--script=" + script,
                "--config=" + os.path.join(work, "qel.xml"), photo]
        show_tiny = show[:-1] + [tiny[-1]]
        dump_ms, tiny_ms, show_ms = wall(dump, 10), wall(tiny, 10), wall(show, 10)
        show_tiny_ms = wall(show_tiny, 10)
        dump_kib, tiny_kib, show_kib = peak(dump), peak(tiny), peak(show)
    finally:
        shutil.rmtree(work)
    load_after = loadavg()
    minutes = (time.time() - started) / 60

    # --- the table -------------------------------------------------------------------
    rows = []

    def row(what, ours, against, theirs, ratio):
        rows.append("| %s | %s | %s | %s | %s |" % (what, ours, against, theirs, ratio))

    def rate(mpix, t):
        return "%.0f MP/s" % (mpix / t * 1e3)

    mp = {i: pixels(i) / 1e6 for i in images}
    ours_g = geomean(png_ms[i]["ours"] for i in images)
    ours_rate = geomean(mp[i] / png_ms[i]["ours"] * 1e3 for i in images)
    what = "PNG decode, %d variants of %d photographs, geometric mean" % (
        len(images), len({i.split(".")[0] for i in images}))
    for lib, label in [("libpng", "libpng " + package("libpng16-16")),
                       ("libspng", "libspng " + package("libspng0")),
                       ("stb", "stb_image " + package("libstb0"))]:
        theirs = geomean(png_ms[i][lib] for i in images)
        ratios = [png_ms[i]["ours"] / png_ms[i][lib] for i in images]
        row(what, "%.1f ms (%.0f MP/s)" % (ours_g, ours_rate), label,
            "%.1f ms (%.0f MP/s)" % (theirs, geomean(mp[i] / png_ms[i][lib] * 1e3
                                                       for i in images)),
            "%.3f (%.3f to %.3f)" % (geomean(ratios), min(ratios), max(ratios)))
        what = ""
    if images:
        worst = max(images, key=lambda i: png_ms[i]["ours"] / min(
            png_ms[i][lib] for lib in ("libpng", "libspng", "stb")))
        best = min(png_ms[worst][lib] for lib in ("libpng", "libspng", "stb"))
        row("PNG, closest to the fastest library", "%.1f ms (%s)" % (png_ms[worst]["ours"], worst),
            "fastest of the three", "%.1f ms" % best, "%.3f" % (png_ms[worst]["ours"] / best))
    if colour:
        q = [jpeg_runs[n]["qel_ms"] for n in colour]
        t = [jpeg_runs[n]["tj_ms"] for n in colour]
        r = [jpeg_runs[n]["ratio"] for n in colour]
        mps = [jpeg_runs[n]["MP"] for n in colour]
        row("JPEG decode, %d photographs, gamma 1.0, geometric mean" % len(colour),
            "%.1f ms (%.0f MP/s)" % (geomean(q), geomean(m / x * 1e3 for m, x in zip(mps, q))),
            "TurboJPEG " + package("libturbojpeg0"),
            "%.1f ms (%.0f MP/s)" % (geomean(t), geomean(m / x * 1e3 for m, x in zip(mps, t))),
            "%.3f (%.3f to %.3f)" % (geomean(r), min(r), max(r)))
        grey = sorted(n for n in jpeg_runs if "grey" in n)
        for n in grey:
            g = jpeg_runs[n]
            row("JPEG decode, " + n.replace(BIGGEST[:-4], "nuthatch"), "%.1f ms" % g["qel_ms"],
                "TurboJPEG", "%.1f ms" % g["tj_ms"], "%.3f" % g["ratio"])
    else:
        missing.append("JPEG")

    big = opens.get("nuthatch")
    if big:
        row("Start-up to the first paint, nuthatch 20 MP (`bench_ahead`, fastest of 10)",
            "%.1f ms" % big["first_paint_ms"], "its full decode in a fresh viewer object",
            "%.1f ms" % big["decode_ms"], "%.3f" % (big["first_paint_ms"] / big["decode_ms"]))
        row("Start-up to the whole picture, nuthatch", "%.1f ms" % big["whole_ms"],
            "its full decode in a fresh viewer object", "%.1f ms" % big["decode_ms"],
            "%.3f" % (big["whole_ms"] / big["decode_ms"]))
    else:
        missing.append("start-up")
    if len(opens) > 1:
        firsts = [o["first_paint_ms"] for o in opens.values()]
        decodes = [o["decode_ms"] for o in opens.values()]
        row("Start-up to the first paint, %d photographs, geometric mean" % len(opens),
            "%.1f ms" % geomean(firsts), "their full decodes", "%.1f ms" % geomean(decodes),
            "%.3f" % geomean(f / d for f, d in zip(firsts, decodes)))
    row("Whole process `qel --dump-buffer=/dev/null`, nuthatch (fastest of 10)",
        "%.1f ms" % dump_ms, "the same of a 1 × 1 BMP (start and exit)", "%.1f ms" % tiny_ms,
        "")
    row("Whole process, the viewer showing nuthatch on the headless host until idle",
        "%.1f ms" % show_ms, "the same of a 1 × 1 BMP", "%.1f ms" % show_tiny_ms, "")
    for key, what in [("BM_PageDownDecodedAhead", "next photograph decoded ahead"),
                      ("BM_PageDownAheadOff", "`--preload-megabytes=0`")]:
        run = ahead.get(key)
        if not run:
            missing.append(key)
            continue
        run = run[0]
        row("Page Down to the paint, %s, %d steps over 8 photographs" % (what, run["iterations"]),
            "median %.2f ms, max %.2f ms" % (run["median_ms"], run["max_ms"]), "", "", "")
    by_format = {}
    for n, runs in formats.items():
        parts = n.split("/")
        threads = parts[2] if len(parts) > 2 else ""
        by_format.setdefault((parts[0], threads), []).append(runs[0])
    for (fmt, threads), runs in sorted(by_format.items()):
        r = [x["ratio"] for x in runs]
        row("%s decode, %d pictures%s, geometric mean (`bench_formats`)"
            % (fmt, len(runs), {"allcores": ", every core", "1core": ", one core"}.get(threads, "")),
            "%.1f ms" % geomean(x["qel_ms"] for x in runs), runs[0].get("label", "its library"),
            "%.1f ms" % geomean(x["lib_ms"] for x in runs),
            "%.3f (%.3f to %.3f)" % (geomean(r), min(r), max(r)))
    each = ahead.get("BM_PageDownEachFormat")
    if each:
        c = each[0]
        for fmt in sorted(k[:-len("_median_ms")] for k in c if k.endswith("_median_ms")):
            row("Page Down to the paint, %s folder, decoded ahead" % fmt,
                "median %.2f ms, max %.2f ms" % (c[fmt + "_median_ms"], c[fmt + "_max_ms"]),
                "", "", "")
    else:
        missing.append("BM_PageDownEachFormat")
    paint = viewer.get("BM_PaintFittedPicture/1280/960")
    draws = {n: ms(fastest(r)) for n, r in pane.items()}
    plain, reduced = draws.get("BM_DrawFittedPicture/0"), draws.get("BM_DrawFittedPicture/1")
    if paint and reduced:
        p = fastest(paint)
        row("One paint of a 6000 × 4000 picture fitted into the %d × %d pane, fastest of 5 "
            "(bands and title included)" % (p["pane_w"], p["pane_h"]), "%.2f ms" % ms(p),
            "its `DrawPicture` of the reduced copy alone", "%.2f ms" % reduced,
            "%.2f" % (ms(p) / reduced))
    else:
        missing.append("paint")
    if reduced and plain:
        row("`DrawPicture` of the reduced copy", "%.2f ms" % reduced,
            "`DrawPicture` with the plain stretch from the picture", "%.2f ms" % plain,
            "%.3f" % (reduced / plain))
    copy = draws.get("BM_BuildReducedCopy/24")
    if copy:
        row("Building the pane's reduced copy of it (once per picture and size)",
            "%.1f ms" % copy, "", "", "")
    for key, what in [("BM_ScanFolder", "unsorted"), ("BM_ScanFolderSorted", "sorted (`-s`)")]:
        run = scan.get(key)
        if not run:
            missing.append(key)
            continue
        run = fastest(run)
        row("Folder scan, {:,} files ({:,} listed), {}, fastest of 5".format(
            int(run["files"]), int(run["listed"]), what), "%.0f ms" % ms(run),
            "`ls -f` of the same folder ({:,} entries), fastest of 10".format(ls_entries),
            "%.0f ms" % ls_ms, "%.1f" % (ms(run) / ls_ms))
    w, h = 6028, 3391
    bitmap = ((w * 3 + 3) // 4 * 4) * h
    row("Peak memory, the viewer showing nuthatch (6028 × 3391) on the headless host",
        "%.1f MB" % (show_kib * 1024 / 1e6), "its bitmap (rows padded to 4 bytes)",
        "%.1f MB" % (bitmap / 1e6), "%.2f" % (show_kib * 1024 / bitmap))
    row("Peak memory, `qel --dump-buffer=/dev/null` of nuthatch", "%.1f MB" % (
        dump_kib * 1024 / 1e6), "its bitmap", "%.1f MB" % (bitmap / 1e6),
        "%.2f" % (dump_kib * 1024 / bitmap))
    row("Peak memory, `qel --dump-buffer=/dev/null` of a 1 × 1 BMP", "%.1f MB" % (
        tiny_kib * 1024 / 1e6), "", "", "")

    cpu = re.search(r"^model name\s*:\s*(.*)$", open("/proc/cpuinfo").read(), re.M)
    print("`bench/table.py %s` at %s (%s build), %s UTC, %.1f minutes" % (
        build, commit, kind or "plain", time.strftime("%Y-%m-%d %H:%M", time.gmtime(started)),
        minutes))
    print("%s, %d cores; load average %s before, %s after" % (
        cpu.group(1).strip() if cpu else "CPU", os.cpu_count(), load_before, load_after))
    print()
    print("| measure | qel | against | its figure | qel / it |")
    print("|---|---|---|---|---|")
    print("\n".join(rows))
    if missing:
        print("\nmissing: " + ", ".join(missing))
        sys.exit(1)


if __name__ == "__main__":
    main()
