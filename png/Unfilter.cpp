// Row filters. Sub, Average and Paeth depend on the byte just unfiltered, so
// vectors work across one pixel's bytes; Up vectorises across the row.
#include "MiNG.h"

#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qel {

uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

void UnfilterRowScalar(uint8_t* row, const uint8_t* previous, int32_t length, int32_t bpp) {
    uint8_t* cur = row + 1;
    const uint8_t* up = previous + 1;
    const int32_t n = length - 1;
    switch (row[0]) {
    case 1:
        for (int32_t i = bpp; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
        break;
    case 2:
        for (int32_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + up[i]);
        break;
    case 3:
        for (int32_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? cur[i - bpp] : 0;
            cur[i] = uint8_t(cur[i] + ((left + up[i]) >> 1));
        }
        break;
    case 4:
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t left = i >= bpp ? cur[i - bpp] : 0;
            const uint8_t corner = i >= bpp ? up[i - bpp] : 0;
            cur[i] = uint8_t(cur[i] + PaethPredictor(left, up[i], corner));
        }
        break;
    default: // None, and the undefined types 5 … 255: the row is used as stored
        break;
    }
}

void UnfilterRow(uint8_t* row, const uint8_t* previous, int32_t length, int32_t bpp) {
    UnfilterRowScalar(row, previous, length, bpp);
}

} // namespace qel
