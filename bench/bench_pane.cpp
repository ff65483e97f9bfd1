// What the pane does to a picture besides the plain stretch: the reduced copy
// of a 24-megapixel picture fitted into a 1280 x 960 pane (building it, and one
// paint with it against the plain stretch's), and the upright turn of a
// 20-megapixel JPEG (the placing alone, and the whole decode with and without
// the tag).
//   QEL_PHOTOS=FOLDER (from get-photos.sh) for the photograph.
#include "app/GraphScreen.h"
#include "app/MainWindow.h"
#include "app/SavedSettings.h"
#include "app/Viewer.h"
#include "core/Orientation.h"
#include "core/ReducedCopy.h"
#include "platform/host/Hosts.h"
#include "platform/host/headless/Headless.h"
#include "tests/support/ExifJpeg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t W = 6000, H = 4000;

// A picture of W x H in the given form (24-bit, or 8-bit grey through its table).
qel::PictureBuffer& Picture(int bits) {
    static qel::PictureBuffer p24, p8;
    qel::PictureBuffer& p = bits == 8 ? p8 : p24;
    if (p.PictureWidth() == 0) {
        if (bits == 8) {
            qel::GreyPalette ramp;
            for (int i = 0; i < 256; ++i)
                for (int k = 0; k < 4; ++k)
                    ramp[i][k] = uint8_t(i);
            p.PrepareBitmap8(W, H, qel::DefaultMaxPixels, ramp);
        } else {
            p.PrepareBitmap24(W, H, qel::DefaultMaxPixels);
        }
        uint8_t* b = p.Bits();
        for (int64_t i = 0; i < p.BitsLength; ++i)
            b[i] = uint8_t(i * 7 + (i >> 13));
    }
    return p;
}

// The copy for 1280 x 853 (the fit into 1280 x 960), built whole each time;
// the shown size alternates by one pixel so that every build starts afresh
// with the copy's memory already there.
void BM_BuildReducedCopy(benchmark::State& state) {
    qel::PictureBuffer& p = Picture(int(state.range(0)));
    qel::ReducedCopy copy;
    int32_t flip = 0;
    for (auto _ : state) {
        p.SetShownSize(1280 - flip, 853 - flip);
        flip ^= 1;
        if (!copy.Build(p, INT64_MAX) || !copy.Ready(p)) state.SkipWithError("no copy");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
}
BENCHMARK(BM_BuildReducedCopy)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

// The viewer's pane at 1280 x 960 in this process, and the 24-bit picture
// fitted into it (1280 x 853, centred) with its reduced copy.
struct Pane {
    HPS Hps = 0;
    RECTL Rect{0, 53, 1280, 906};
    qel::PictureBuffer* Shown = nullptr;
    qel::ReducedCopy Copy;
    Pane() {
        qel::LongOptions options;
        options.Host.Backend = "headless";
        std::string error;
        qel::host::ReadHostOption("--desktop=2048x1536", options.Host, error);
        if (qel::StartWindowSystem(options, std::cerr) != 0) return;
        qel::SetConfigFile("/dev/shm/qel-bench-pane-" + std::to_string(getpid()) + ".xml");
        if (!qel::OpenViewer({"qel"})) return;
        const HWND pane = qel::TheViewer->PaneWindow;
        SWP frame;
        WinQueryWindowPos(qel::MainFrame, &frame);
        RECTL r;
        WinQueryWindowRect(pane, &r);
        WinSetWindowPos(qel::MainFrame, 0, 0, 0, frame.cx + 1280 - r.xRight,
                        frame.cy + 960 - r.yTop, SWP_MOVE | SWP_SIZE);
        qel::headless::RunScript("idle\n", &error);
        Hps = WinGetPS(pane);
        Shown = &Picture(24);
        Shown->SetShownSize(1280, 853);
        Copy.Build(*Shown, INT64_MAX);
    }
};

// DrawPicture as the pane's paint calls it: the plain stretch from the picture
// buffer (0), or the reduced copy one to one (1).
void BM_DrawFittedPicture(benchmark::State& state) {
    static Pane p;
    const bool reduced = state.range(0) == 1;
    const qel::PictureBuffer* drawn = reduced ? p.Copy.Ready(*p.Shown) : p.Shown;
    if (!p.Hps || !drawn) {
        state.SkipWithError("no pane");
        return;
    }
    for (auto _ : state)
        if (!qel::DrawPicture(*drawn, p.Hps, p.Rect).empty()) state.SkipWithError("refused");
    state.SetLabel(reduced ? "reduced copy" : "plain stretch");
    state.SetItemsProcessed(state.iterations() * 1280 * 853);
}
BENCHMARK(BM_DrawFittedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Decoded rows of a 20-megapixel picture (5472 x 3648) placed upright by
// orientation, in strips of 128 rows as the reader gathers them (the strip
// freshly written, so in the cache): 1 as rows in place, which is a plain copy,
// 3 mirrored, 6 a quarter turn.
void BM_PlaceUpright(benchmark::State& state) {
    constexpr int32_t w = 5472, h = 3648;
    const int orientation = int(state.range(0));
    const int32_t strip = int32_t(state.range(1));
    const qel::UprightRows upright(orientation, w, h, 3);
    const int64_t row = (int64_t(w) * 3 + 3) / 4 * 4;
    const int64_t bitmapRow = (int64_t(upright.UprightWidth()) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> decoded(size_t(row) * size_t(strip));
    static std::vector<uint8_t> bitmap(size_t(row + 4) * w + 4);
    std::vector<const uint8_t*> rows(static_cast<size_t>(strip), nullptr);
    for (int32_t i = 0; i < strip; ++i)
        rows[size_t(i)] = decoded.data() + int64_t(i) * row;
    for (auto _ : state) {
        for (int32_t y = 0; y < h; y += strip) {
            const int32_t count = std::min(strip, h - y);
            std::memset(decoded.data(), uint8_t(y), decoded.size()); // as the decoder writes it
            if (upright.Turned()) {
                upright.Place(bitmap.data(), bitmapRow, rows.data(), y, count);
            } else {
                for (int32_t i = 0; i < count; ++i) {
                    uint8_t* to = upright.Row(bitmap.data(), row, y + i);
                    std::memcpy(to, rows[size_t(i)], size_t(row));
                    upright.Finish(to);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_PlaceUpright)
    ->Args({1, 128})
    ->Args({3, 128})
    ->Args({6, 128})
    ->Unit(benchmark::kMillisecond);

// The photograph with an EXIF block of the given orientation after its SOI.
std::string TaggedPhoto(int orientation) {
    const char* folder = std::getenv("QEL_PHOTOS");
    std::ifstream in(std::string(folder ? folder : "photos") + "/nuthatch-6028x3391-baseline.jpg",
                     std::ios::binary);
    std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), {}};
    if (f.size() < 2) return "";
    const std::vector<uint8_t> exif = qel::test::ExifBlock(orientation);
    const size_t length = exif.size() + 2;
    std::vector<uint8_t> marker = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
    marker.insert(marker.end(), exif.begin(), exif.end());
    f.insert(f.begin() + 2, marker.begin(), marker.end());
    const std::string name = "/dev/shm/qel-bench-pane-" + std::to_string(getpid()) + "-" +
                             std::to_string(orientation) + ".jpg";
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    return name;
}

// LoadJpeg of the 20.4-megapixel photograph tagged 1 (as it is) or 6 (turned).
void BM_LoadTaggedPhoto(benchmark::State& state) {
    const std::string name = TaggedPhoto(int(state.range(0)));
    qel::BitmapViewClass v;
    v.FileName = name;
    if (name.empty() || !v.LoadJpeg().IsDone()) {
        state.SkipWithError("no photograph (QEL_PHOTOS?)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(v.LoadJpeg());
    state.counters["width"] = v.Picture.PictureWidth();
    std::remove(name.c_str());
}
BENCHMARK(BM_LoadTaggedPhoto)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
