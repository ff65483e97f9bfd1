#pragma once
// Reading a picture buffer by upright coordinates (X from the left, Y from the
// top), whatever its form: the tests compare pixels, not the bitmap's layout.
#include "core/PictureBuffer.h"

#include <cstdint>
#include <cstdlib>

namespace qel::test {

// 0x00RRGGBB of the pixel the viewer shows at (x, y) from the top left; an
// 8-bit buffer through its colour table.
inline uint32_t UprightPixel(const PictureBuffer& b, int32_t x, int32_t y) {
    const uint8_t* info = b.Data() + pic::Info;
    const int bits = info[14] | info[15] << 8;
    const int32_t width = b.PictureWidth(), height = b.PictureHeight();
    const int bpp = bits / 8;
    const int64_t row = (int64_t(width) * bpp + 3) / 4 * 4;
    const int32_t fromBottom = height < 0 ? y : std::abs(height) - 1 - y;
    const uint8_t* p = b.Bits() + fromBottom * row + int64_t(x) * bpp;
    if (bpp == 1) p = b.Data() + pic::ColourTable + 4 * p[0]; // blue, green, red, 0
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Where stored pixel (x, y) of a w × h picture stands upright for EXIF
// orientation o (1 to 8; EXIF's definitions, top row 0).
struct Place {
    int32_t X, Y;
};
inline Place UprightPlace(int o, int32_t x, int32_t y, int32_t w, int32_t h) {
    switch (o) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {h - 1 - y, x};
    case 7:
        return {h - 1 - y, w - 1 - x};
    case 8:
        return {y, w - 1 - x};
    default:
        return {x, y};
    }
}

} // namespace qel::test
