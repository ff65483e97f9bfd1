// LoadBmp and the device-bitmap decoding over arbitrary file contents.
#include "core/MkBMP.h"
#include "core/PictureBitmap.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The process ID keeps fuzzers running side by side from overwriting each other's file.
const std::string& InputName() {
    static const std::string name = "/dev/shm/qel-fuzz-bmp-" + std::to_string(getpid()) + ".bmp";
    return name;
}

} // namespace

// Passes each input through a scratch file to LoadBmp, then draws a loaded picture in two ways:
// decoded into a DeviceBitmap, and straight from its header and bits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qel::BitmapViewClass viewer;
    viewer.MaxPixels = 4'000'000; // keeps decoding within the fuzzer's memory limit
    std::FILE* f = std::fopen(InputName().c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;

    viewer.FileName = InputName();
    const qel::LoadResult r = viewer.LoadBmp();
    if (!r.IsFailed()) {
        pm::DeviceBitmap bitmap;
        uint32_t surface[16 * 8];
        pm::SurfaceView view{surface, 16, 8, 16};
        // An empty string means that decoding succeeded. Both stretch calls combine a rectangle
        // starting at negative coordinates with one that lies within the 16 × 8 surface.
        if (qel::DecodePictureBuffer(viewer.Picture, bitmap).empty())
            pm::StretchBitmap(bitmap, {-3, -2, 13, 9}, {0, 0, 16, 8}, view);
        const uint8_t* p = viewer.Picture.Data();
        pm::StretchBits(p + qel::pic::Info, qel::pic::Bits - qel::pic::Info, p + qel::pic::Bits,
                        size_t(viewer.Picture.BitsLength), {-5, 1, 40, 7}, {1, 0, 15, 8}, view);
    }
    std::remove(InputName().c_str());
    return 0;
}
