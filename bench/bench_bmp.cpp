// BMP loading, device-bitmap decoding and the stretch into a pane, on a
// 6000 x 4000 picture made at start-up (24-bit and 8-bit).
#include "core/MkBMP.h"
#include "core/PictureBitmap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// At 6000 pixels a row is 18,000 bytes in 24 bits and 6,000 in 8, both already multiples of four,
// so neither picture has padding bytes.
constexpr int32_t W = 6000, H = 4000;

// Stores v lowest byte first, the order BMP headers use, whatever the machine's own order. The
// product binds before the shift, so k = 1 writes v >> 8.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = uint8_t(v >> 8 * k);
}

// A bottom-up BMP of W x H pixels at the given bit count (8 or 24).
std::string MakeBmp(int bits) {
    const std::string name =
        "/dev/shm/qel-bench-" + std::to_string(getpid()) + "-" + std::to_string(bits) + ".bmp";
    // An 8-bit file carries 256 palette entries of four bytes each; a 24-bit one has none.
    const size_t table = bits == 8 ? 1024 : 0;
    const size_t row = (size_t(W) * bits / 8 + 3) / 4 * 4;
    std::vector<uint8_t> f(54 + table + row * H);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    // Offset of the first pixel byte: 54 for 24 bits, 1078 for 8 bits.
    Put32(f, 10, uint32_t(54 + table));
    Put32(f, 14, 40);
    Put32(f, 18, W);
    Put32(f, 22, H);
    f[26] = 1;
    f[28] = uint8_t(bits);
    // A grey ramp: bytes 40 to 42 of the table belong to entry 10 and get the value 10. The fourth
    // byte of each entry stays zero from the vector's fill.
    for (size_t i = 0; i < table; i += 4)
        f[54 + i] = f[55 + i] = f[56 + i] = uint8_t(i / 4);
    for (size_t i = 54 + table; i < f.size(); ++i)
        f[i] = uint8_t(i * 7);
    std::FILE* out = std::fopen(name.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return name;
}

// Keeps its file on disk for as long as it lives, because BM_LoadBmp reads it again by name in
// each iteration.
struct Picture {
    std::string Name;
    qel::BitmapViewClass Viewer;
    explicit Picture(int bits) : Name(MakeBmp(bits)) {
        Viewer.FileName = Name;
        Viewer.LoadBmp();
    }
    ~Picture() { std::remove(Name.c_str()); }
};

// The first call writes and loads both pictures, whichever is asked for. Callers therefore fetch
// theirs before the timed loop.
Picture& Get(int bits) {
    static Picture p24(24), p8(8);
    return bits == 8 ? p8 : p24;
}

void BM_LoadBmp(benchmark::State& state) {
    Picture& p = Get(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Viewer.LoadBmp());
    state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
    state.SetBytesProcessed(state.iterations() * p.Viewer.Picture.BitsLength);
}
BENCHMARK(BM_LoadBmp)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DecodePictureBuffer(benchmark::State& state) {
    Picture& p = Get(int(state.range(0)));
    pm::DeviceBitmap b;
    for (auto _ : state)
        benchmark::DoNotOptimize(qel::DecodePictureBuffer(p.Viewer.Picture, b));
    state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
}
BENCHMARK(BM_DecodePictureBuffer)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

// Fitting the picture into a 1024 x 768 pane: 1024 x 683 destination pixels.
void BM_StretchIntoPane(benchmark::State& state) {
    pm::DeviceBitmap b;
    qel::DecodePictureBuffer(Get(24).Viewer.Picture, b);
    std::vector<uint32_t> surface(1024 * 768);
    pm::SurfaceView view{surface.data(), 1024, 768, 1024};
    for (auto _ : state) {
        // 4000 rows scaled by 1024 / 6000 give 682.7, rounded to 683: rows 42 to 725, which leaves
        // 42 free on one side and 43 on the other.
        pm::StretchBitmap(b, {0, 42, 1024, 725}, {0, 0, 1024, 768}, view);
        // Makes the compiler treat the surface as read, so the pixel writes can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 683);
}
BENCHMARK(BM_StretchIntoPane)->Unit(benchmark::kMicrosecond);

// The same fit straight from the picture buffer, without decoding it first.
void BM_StretchBitsIntoPane(benchmark::State& state) {
    const qel::BitmapViewClass& v = Get(int(state.range(0))).Viewer;
    // Taken once: nothing in the loop reloads the picture, so the pointer holds throughout.
    const uint8_t* p = v.Picture.Data();
    std::vector<uint32_t> surface(1024 * 768);
    pm::SurfaceView view{surface.data(), 1024, 768, 1024};
    for (auto _ : state) {
        pm::StretchBits(p + qel::pic::Info, qel::pic::Bits - qel::pic::Info, p + qel::pic::Bits,
                        size_t(v.Picture.BitsLength), {0, 42, 1024, 725}, {0, 0, 1024, 768}, view);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 683);
}
BENCHMARK(BM_StretchBitsIntoPane)->Arg(24)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
