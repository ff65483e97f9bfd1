// The reduced copy of a picture shown below 100 %: building it for a 24-megapixel
// picture fitted into a 1280 x 960 pane, and the paint with it against the plain
// stretch.
#include "core/ReducedCopy.h"

#include <benchmark/benchmark.h>

#include <cstdint>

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

} // namespace

BENCHMARK_MAIN();
