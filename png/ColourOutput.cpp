// Colour output: every pixel format through the file gamma (SampleMap, or the
// palette mapped when PLTE was read) and the display gamma into 24-bit rows.
#include "png/MiNG.h"
#include "png/RowStore.h"

namespace qel {

namespace {

constexpr int64_t BitsOffset = 1108; // where the pixel rows start in the picture buffer

inline int SubByte(const uint8_t* data, int32_t i, int bits) {
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (i % perByte + 1);
    return (data[i / perByte] >> shift) & ((1 << bits) - 1);
}

// Adam7 pass of each pixel of an 8 x 8 block, derived from the pass table.
struct PassMatrix {
    uint8_t Of[8][8] = {};
    PassMatrix() {
        for (int p = 1; p <= 7; ++p)
            for (int y = PassTable[p].FirstRow; y < 8; y += PassTable[p].RowStep)
                for (int x = PassTable[p].FirstColumn; x < 8; x += PassTable[p].ColumnStep)
                    if (!Of[y][x]) Of[y][x] = uint8_t(p);
    }
};

} // namespace

void tMiNGObject::EmitRow() {
    const uint8_t* s = CurrentRow + 1;
    const PassGeometry& g = PassTable[Pass];
    const int32_t* m = SampleMap;
    for (int32_t i = 0; i < PassWidth; ++i) {
        PixelValue p{};
        switch (Format) {
        case FormatRgb8:
            p = {m[s[3 * i]], m[s[3 * i + 1]], m[s[3 * i + 2]], 0};
            break;
        case FormatRgb16:
            p = {m[s[6 * i]], m[s[6 * i + 2]], m[s[6 * i + 4]], 0};
            break;
        case FormatRgba8:
            p = {m[s[4 * i]], m[s[4 * i + 1]], m[s[4 * i + 2]], s[4 * i + 3]};
            break;
        case FormatRgba16:
            p = {m[s[8 * i]], m[s[8 * i + 2]], m[s[8 * i + 4]], s[8 * i + 6]};
            break;
        case FormatGrey8:
            p.Red = p.Green = p.Blue = m[s[i]];
            break;
        case FormatGrey16:
            p.Red = p.Green = p.Blue = m[s[2 * i]];
            break;
        case FormatGrey4:
            p.Red = p.Green = p.Blue = m[SubByte(s, i, 4) * 17];
            break;
        case FormatGrey2:
            p.Red = p.Green = p.Blue = m[SubByte(s, i, 2) * 85];
            break;
        case FormatGrey1:
            p.Red = p.Green = p.Blue = SubByte(s, i, 1) * 255;
            break;
        case FormatGreyAlpha8:
            p = {m[s[2 * i]], m[s[2 * i]], m[s[2 * i]], s[2 * i + 1]};
            break;
        case FormatGreyAlpha16: // the one format that bypasses the file gamma
            p = {s[4 * i], s[4 * i], s[4 * i], (s[4 * i + 2] << 8) | s[4 * i + 3]};
            break;
        case FormatPalette8:
            p = PaletteChunk.Palette[s[i]];
            break;
        case FormatPalette4:
            p = PaletteChunk.Palette[SubByte(s, i, 4)];
            break;
        case FormatPalette2:
            p = PaletteChunk.Palette[SubByte(s, i, 2)];
            break;
        case FormatPalette1:
            p = PaletteChunk.Palette[SubByte(s, i, 1)];
            break;
        default:
            return;
        }
        PutPixel(i * g.ColumnStep + g.FirstColumn, Row, p);
    }
}

void tMingBMPObject::PutPixel(int32_t x, int32_t y, PixelValue colour) {
    uint8_t* at = Target + BitsOffset + int64_t(BitmapHeight - 1 - y) * 3 * PaddedWidth + 3 * x;
    at[0] = DisplayGamma[uint8_t(colour.Blue)];
    at[1] = DisplayGamma[uint8_t(colour.Green)];
    at[2] = DisplayGamma[uint8_t(colour.Red)];
}

void tMingBMPObject::RefreshTables() {
    SampleIdentity = true;
    for (int i = 0; i < 256; ++i) {
        SampleLut[i] = DisplayGamma[uint8_t(SampleMap[i])];
        SampleIdentity = SampleIdentity && SampleLut[i] == i;
        const PixelValue& p = PaletteChunk.Palette[i];
        PaletteBgr[i][0] = DisplayGamma[uint8_t(p.Blue)];
        PaletteBgr[i][1] = DisplayGamma[uint8_t(p.Green)];
        PaletteBgr[i][2] = DisplayGamma[uint8_t(p.Red)];
        PaletteBgr[i][3] = 0;
    }
    TablesChanged = false;
}

namespace {

// One row of a pass: n pixels from s, stored step bytes apart from out. Byte
// stores may alias anything, so each loop keeps its state in locals.
struct RowJob {
    const uint8_t* s;
    uint8_t* out;
    int32_t n;
    int64_t step;
    bool dense; // full-width row: a pixel may store 4 bytes, the next overwrites the fourth
    bool plain; // dense, with identity tables: vector shuffles apply
};

void StoreRgb(const RowJob j, const uint8_t* lut, int bytesPerPixel, int channelStride) {
    int32_t i = 0;
    if (j.plain)
        i = channelStride == 1 ? rowstore::Rgb8(j.s, j.out, j.n, bytesPerPixel)
                               : rowstore::Rgb16(j.s, j.out, j.n, bytesPerPixel);
    const uint8_t* s = j.s + int64_t(i) * bytesPerPixel;
    uint8_t* out = j.out + i * j.step;
    for (; i < j.n; ++i, s += bytesPerPixel, out += j.step) {
        out[0] = lut[s[2 * channelStride]];
        out[1] = lut[s[channelStride]];
        out[2] = lut[s[0]];
    }
}

void StoreGrey(const RowJob j, const uint8_t* table, int bytesPerPixel, bool vector) {
    int32_t i = vector && j.plain && bytesPerPixel == 1 ? rowstore::Grey8(j.s, j.out, j.n) : 0;
    const uint8_t* s = j.s + int64_t(i) * bytesPerPixel;
    uint8_t* out = j.out + i * j.step;
    if (j.dense)
        for (; i + 1 < j.n; ++i, s += bytesPerPixel, out += j.step) {
            const uint32_t v = table[s[0]] * 0x01010101u;
            std::memcpy(out, &v, 4);
        }
    for (; i < j.n; ++i, s += bytesPerPixel, out += j.step)
        out[0] = out[1] = out[2] = table[s[0]];
}

void StoreGreyBits(const RowJob j, const uint8_t* lut, int bits, int scale) {
    uint8_t* out = j.out;
    for (int32_t i = 0; i < j.n; ++i, out += j.step)
        out[0] = out[1] = out[2] = lut[SubByte(j.s, i, bits) * scale];
}

void StorePalette(const RowJob j, const uint8_t (*palette)[4], int bits) {
    int32_t i = 0;
    uint8_t* out = j.out;
    if (bits == 8 && j.dense) {
        // Two pixels per 8-byte store; the entries' fourth bytes are zero.
        const uint8_t* s = j.s;
        for (; i + 2 < j.n; i += 2, out += 6) {
            uint32_t a, b;
            std::memcpy(&a, palette[s[i]], 4);
            std::memcpy(&b, palette[s[i + 1]], 4);
            const uint64_t v = a | uint64_t(b) << 24;
            std::memcpy(out, &v, 8);
        }
    }
    for (; i < j.n; ++i, out += j.step) {
        const uint8_t* p = palette[bits == 8 ? j.s[i] : SubByte(j.s, i, bits)];
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    }
}

} // namespace

// The same bytes as PutPixel for every pixel, a row at a time with both
// gamma stages folded into one table.
void tMingBMPObject::EmitRow() {
    if (TablesChanged) RefreshTables();
    const PassGeometry& g = PassTable[Pass];
    RowJob j;
    j.s = CurrentRow + 1;
    j.out = Target + BitsOffset + int64_t(BitmapHeight - 1 - Row) * 3 * PaddedWidth +
            3 * int64_t(g.FirstColumn);
    j.n = PassWidth;
    j.step = 3 * int64_t(g.ColumnStep);
    j.dense = g.ColumnStep == 1;
    j.plain = j.dense && SampleIdentity;
    // Full rows are built in a row buffer that stays in the cache, then
    // streamed into the bitmap.
    uint8_t* bitmapRow = nullptr;
    if (j.dense) {
        bitmapRow = j.out;
        j.out = OutputRow;
    }
    const uint8_t* lut = SampleLut;
    switch (Format) {
    case FormatRgb8:
        StoreRgb(j, lut, 3, 1);
        break;
    case FormatRgb16:
        StoreRgb(j, lut, 6, 2);
        break;
    case FormatRgba8:
        StoreRgb(j, lut, 4, 1);
        break;
    case FormatRgba16:
        StoreRgb(j, lut, 8, 2);
        break;
    case FormatGrey8:
        StoreGrey(j, lut, 1, true);
        break;
    case FormatGrey16:
        StoreGrey(j, lut, 2, true);
        break;
    case FormatGrey4:
        StoreGreyBits(j, lut, 4, 17);
        break;
    case FormatGrey2:
        StoreGreyBits(j, lut, 2, 85);
        break;
    case FormatGrey1:
        StoreGreyBits(j, lut, 1, 255);
        break;
    case FormatGreyAlpha8:
        StoreGrey(j, lut, 2, true);
        break;
    case FormatGreyAlpha16:
        StoreGrey(j, DisplayGamma, 4, false);
        break; // bypasses the file gamma
    case FormatPalette8:
        StorePalette(j, PaletteBgr, 8);
        break;
    case FormatPalette4:
        StorePalette(j, PaletteBgr, 4);
        break;
    case FormatPalette2:
        StorePalette(j, PaletteBgr, 2);
        break;
    case FormatPalette1:
        StorePalette(j, PaletteBgr, 1);
        break;
    default:
        break;
    }
    if (bitmapRow) rowstore::StreamCopy(bitmapRow, OutputRow, 3 * size_t(j.n));
}

void tMingBMPObject::CompleteBitmap() {
    if (!Target || PaddedWidth <= 0 || BitmapHeight <= 0) return;
    const int64_t rowLength = 3 * int64_t(PaddedWidth);
    uint8_t* bits = Target + BitsOffset;
    const int32_t width = ImageWidth, height = BitmapHeight;
    if (Stop != DecodeStop::None) {
        // Clear what the decode did not reach; image row y is bitmap row height-1-y.
        if (Pass == 0) {
            std::memset(bits, 0, size_t(int64_t(height - Row) * rowLength));
        } else {
            static const PassMatrix matrix;
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* line = bits + int64_t(height - 1 - y) * rowLength;
                for (int32_t x = 0; x < width; ++x) {
                    const int p = matrix.Of[y & 7][x & 7];
                    if (p > Pass || (p == Pass && y >= Row))
                        std::memset(line + 3 * int64_t(x), 0, 3);
                }
            }
        }
    }
    // No stale strip at the right edge: the padding columns repeat the last one.
    if (width < PaddedWidth)
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* line = bits + int64_t(y) * rowLength;
            const uint8_t* last = line + 3 * int64_t(width - 1);
            for (int32_t x = width; x < PaddedWidth; ++x)
                std::memcpy(line + 3 * int64_t(x), last, 3);
        }
}

} // namespace qel
