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

} // namespace qel::test
