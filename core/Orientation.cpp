// The EXIF Orientation tag and the upright placing of decoded rows.
#include "core/Orientation.h"

#include <algorithm>
#include <cstring>

namespace qel {

int ExifOrientation(const uint8_t* payload, size_t size) {
    constexpr size_t Header = 6; // "Exif", 0, 0
    if (!payload || size < Header + 8 || std::memcmp(payload, "Exif\0\0", Header) != 0) return 1;
    const uint8_t* tiff = payload + Header;
    const uint64_t n = size - Header;
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else
        return 1;
    // Every read below is checked against n before it is made.
    auto u16 = [&](uint64_t at) {
        return big ? uint32_t(tiff[at] << 8 | tiff[at + 1])
                   : uint32_t(tiff[at] | tiff[at + 1] << 8);
    };
    auto u32 = [&](uint64_t at) {
        return big ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16;
    };
    if (u16(2) != 42) return 1;
    const uint64_t ifd = u32(4);
    if (ifd + 2 > n) return 1;
    const uint32_t entries = u16(ifd);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t e = ifd + 2 + 12 * i;
        if (e + 12 > n) return 1; // the directory runs past the block
        if (u16(e) != 0x0112) continue;
        // One SHORT, held in the entry itself.
        if (u16(e + 2) != 3 || u32(e + 4) != 1) return 1;
        const uint32_t v = u16(e + 8);
        return v >= 1 && v <= 8 ? int(v) : 1;
    }
    return 1;
}

UprightRows::UprightRows(int orientation, int32_t width, int32_t height, int bytesPerPixel)
    : Orientation(orientation >= 1 && orientation <= 8 ? orientation : 1), Width(width),
      Height(height), Bytes(bytesPerPixel) {}

uint8_t* UprightRows::Row(uint8_t* bits, int64_t rowBytes, int32_t y) const {
    // The bitmap is bottom-up; 3 and 4 turn it upside down.
    const bool flipped = Orientation == 3 || Orientation == 4;
    return bits + int64_t(flipped ? y : Height - 1 - y) * rowBytes;
}

namespace {

template <int Bytes> void Mirror(uint8_t* row, int32_t width) {
    for (uint8_t *a = row, *b = row + int64_t(width - 1) * Bytes; a < b; a += Bytes, b -= Bytes) {
        uint8_t t[Bytes];
        std::memcpy(t, a, Bytes);
        std::memcpy(a, b, Bytes);
        std::memcpy(b, t, Bytes);
    }
}

inline uint64_t Load4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Picture column x of the decoded rows goes to bitmap row x (columnsUp) or
// width - 1 - x, rows y … y + count - 1 filling it from pixel first on,
// forwards or backwards. A block of columns is gathered row by row into runs
// of their own (all in the first-level cache), then each run is stored whole:
// the rows are read in order, and every bitmap row gets its pixels in one go.
template <int Bytes>
void PlaceColumns(const uint8_t* const* rows, int32_t count, int32_t width, uint8_t* bits,
                  int64_t rowBytes, bool columnsUp, int64_t first, bool backwards) {
    constexpr int32_t Block = 32; // columns gathered at a time
    constexpr int32_t Most = 256; // rows per pass
    constexpr size_t Run = Most * Bytes + 8;
    alignas(64) uint8_t runs[Block][Run];
    for (int32_t done = 0; done < count; done += Most) {
        const int32_t n = std::min(Most, count - done);
        auto row = [&](int32_t k) { return rows[done + (backwards ? n - 1 - k : k)]; };
        const int64_t start = backwards ? first - done - n + 1 : first + done;
        for (int32_t x0 = 0; x0 < width; x0 += Block) {
            const int32_t columns = std::min(Block, width - x0);
            const int64_t at = int64_t(x0) * Bytes;
            int32_t k = 0, wide = 0;
            if constexpr (Bytes == 3) {
                // Four rows at a time: each pixel read as four bytes (the last
                // column of the picture has no byte after it: that one goes
                // below), two pixels joined into each eight-byte store whose
                // last two bytes the next store overwrites.
                wide = x0 + columns < width ? columns : columns - 1;
                for (; k + 4 <= n; k += 4) {
                    const uint8_t *a = row(k) + at, *b = row(k + 1) + at, *c = row(k + 2) + at,
                                  *d = row(k + 3) + at;
                    uint8_t* q = &runs[0][size_t(k) * 3];
                    for (int32_t j = 0; j < wide; ++j, q += Run) {
                        const uint64_t ab = (Load4(a + 3 * j) & 0xFFFFFF) | Load4(b + 3 * j) << 24;
                        const uint64_t cd = (Load4(c + 3 * j) & 0xFFFFFF) | Load4(d + 3 * j) << 24;
                        std::memcpy(q, &ab, 8);
                        std::memcpy(q + 6, &cd, 8);
                    }
                }
            }
            // The rest pixel by pixel: rows past the last four, and the columns
            // the rows before them left.
            for (int32_t r = 0; r < n; ++r)
                for (int32_t j = r < k ? wide : 0; j < columns; ++j)
                    std::memcpy(&runs[j][size_t(r) * Bytes], row(r) + at + j * Bytes, Bytes);
            for (int32_t j = 0; j < columns; ++j) {
                const int32_t x = x0 + j;
                std::memcpy(bits + int64_t(columnsUp ? x : width - 1 - x) * rowBytes +
                                start * Bytes,
                            runs[j], size_t(n) * Bytes);
            }
        }
    }
}

} // namespace

void UprightRows::Finish(uint8_t* row) const {
    if (Orientation != 2 && Orientation != 3) return;
    if (Bytes == 1)
        Mirror<1>(row, Width);
    else if (Bytes == 4)
        Mirror<4>(row, Width);
    else
        Mirror<3>(row, Width);
}

void UprightRows::Place(uint8_t* bits, int64_t rowBytes, const uint8_t* const* rows, int32_t y,
                        int32_t count) const {
    if (!Turned() || count <= 0) return;
    // Decoded (x, y) is upright (X, Y) = 5: (y, x), 6: (H-1-y, x), 7: (H-1-y, W-1-x),
    // 8: (y, W-1-x); the bitmap keeps upright row Y at W-1-Y from the bottom.
    const bool columnsUp = Orientation == 7 || Orientation == 8;
    const bool backwards = Orientation == 6 || Orientation == 7;
    const int64_t first = backwards ? Height - 1 - y : y;
    if (Bytes == 1)
        PlaceColumns<1>(rows, count, Width, bits, rowBytes, columnsUp, first, backwards);
    else if (Bytes == 4)
        PlaceColumns<4>(rows, count, Width, bits, rowBytes, columnsUp, first, backwards);
    else
        PlaceColumns<3>(rows, count, Width, bits, rowBytes, columnsUp, first, backwards);
}

} // namespace qel
