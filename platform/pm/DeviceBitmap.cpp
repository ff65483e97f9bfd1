// Device bitmaps from BMP-style headers, and the plain nearest-neighbour stretch.
#include "platform/pm/DeviceBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace pm {
namespace {

// Decodes BMP and OS/2 bitmaps into 0x00RRGGBB pixels with the bottom row first, and stretches
// them onto a surface whose top row comes first. A header is parsed into a BitmapFormat and
// checked against the bytes at hand before pixel data is read. Uncompressed rows go through a
// RowReader, which turns chosen source columns into colours, while RLE data goes through one
// walker that reports pixels to a callback. The whole decode, the piecewise decode and the direct
// stretch share these parts and differ in where the pixels land.
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Num(int64_t v) {
    return std::to_string(v);
}

// The answer also decides how compression codes are read: 3 means bit fields for these sizes, but
// Huffman 1D for an OS/2 header.
bool IsWindowsHeader(uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a bit-field pixel, scaled to 0..255 with rounding.
struct Channel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint64_t Max = 0;

    // A zero mask has to skip the shift, because countr_zero would give 32. Max then stays 0 and
    // the channel reads 0 for every pixel. Mask 0x7C00 gives Shift 10 and Max 31.
    explicit Channel(uint32_t mask) : Mask(mask) {
        if (mask) {
            Shift = std::countr_zero(mask);
            Max = mask >> Shift;
        }
    }
    uint32_t operator()(uint32_t v) const {
        if (!Max) return 0;
        const uint64_t x = (v & Mask) >> Shift;
        if (Max == 255) return uint32_t(x);
        // Adding Max / 2 rounds to the nearest value: with Max 31, x = 16 gives (4080 + 15) / 31 =
        // 132 and x = 31 gives 255. The product needs 64 bits because Max can reach 2^32 - 1.
        return uint32_t((x * 255 + Max / 2) / Max);
    }
};

bool Contiguous(uint32_t mask) {
    if (!mask) return true;
    // Moves the lowest set bit to position 0; a solid run of ones then shares no bit with the
    // number after it. 0x7C00 becomes 0x1F, and 0x1F & 0x20 is 0, while a gapped mask such as 5
    // leaves 5 & 6 = 4.
    const uint32_t m = mask >> std::countr_zero(mask);
    return (m & (m + 1)) == 0;
}

// Walks RLE4/RLE8 codes; put(x, y, index) gets every pixel the codes set, always
// inside the bitmap. Skipped pixels are left to the caller.
template <class Put> RleEnd WalkRle(const BitmapFormat& f, const uint8_t* p, size_t n, Put&& put) {
    const bool four = f.Coding == BitmapCoding::Rle4;
    const int64_t w = f.Width, h = f.Height;
    int64_t x = 0, y = 0;
    size_t i = 0;
    for (;;) {
        // Tested before each code, so put never sees y == h, and a stream that closes its last row
        // with an end-of-line code needs no end-of-bitmap code.
        if (y >= h) return RleEnd::EndOfBitmap;
        // i never passes n, so this unsigned difference cannot wrap.
        if (n - i < 2) return RleEnd::DataEnded;
        const uint8_t c = p[i], d = p[i + 1];
        i += 2;
        if (c > 0) { // a run of c pixels
            // A run has to fit in what is left of its row and does not flow into the next one. x
            // may equal w afterwards, which leaves no room for pixels until an end-of-line code
            // resets it.
            if (x + c > w) return RleEnd::BadCode;
            // In RLE4 the two nibbles of d alternate, high one first: c = 3 with d = 0x3A sets 3,
            // 10, 3.
            for (int k = 0; k < c; ++k)
                put(x + k, y, four ? (k & 1 ? d & 15 : d >> 4) : d);
            x += c;
        } else if (d == 0) { // end of line
            x = 0;
            ++y;
        } else if (d == 1) {
            return RleEnd::EndOfBitmap;
        } else if (d == 2) { // delta: right and up
            if (n - i < 2) return RleEnd::DataEnded;
            const int64_t dx = p[i], dy = p[i + 1];
            i += 2;
            // Landing exactly on w or h is allowed: y == h ends the walk on the next turn, and x
            // == w only blocks pixels until the next end of line.
            if (x + dx > w || y + dy > h) return RleEnd::BadCode;
            x += dx;
            y += dy;
        } else { // d literal pixels, padded to 16 bits
            // RLE4 packs two pixels in a byte, so d = 5 takes 3 bytes, and 4 with the padding.
            const size_t bytes = four ? (d + 1u) / 2 : d;
            if (x + d > w) return RleEnd::BadCode;
            if (n - i < bytes) return RleEnd::DataEnded;
            for (int k = 0; k < d; ++k)
                put(x + k, y, four ? (k & 1 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]);
            x += d;
            // The pad byte may be absent at the very end of the data. Stopping i at n keeps the n
            // - i tests valid.
            i += std::min(n - i, (bytes + 1) & ~size_t(1));
        }
    }
}

} // namespace

// Each refusal returns at once, so f may then be only partly filled and is not to be used. On
// success Width and Height are positive and the coding fits the bit count.
std::string ReadBitmapFormat(const uint8_t* info, size_t infoBytes, BitmapFormat& f) {
    f = BitmapFormat{};
    if (!info || infoBytes < 4) return "bitmap header missing";
    const uint32_t size = U32(info);
    // The copy into h relies on this test, as it reads up to size bytes of info.
    if (size > infoBytes) return "bitmap header cut short";
    const bool os2v1 = size == 12;
    const bool windows = IsWindowsHeader(size);
    if (!os2v1 && !windows && (size < 16 || size > 64))
        return "unknown bitmap header size " + Num(size);

    // Fields beyond a short OS/2 2.x header read as zero.
    uint8_t h[64] = {};
    // 64 bytes are enough for the 108 and 124 byte headers too: the last field read from h is the
    // third mask, which ends at byte 52.
    std::memcpy(h, info, std::min<size_t>(size, sizeof h));
    int64_t width, height;
    uint32_t compression = 0, colours = 0;
    if (os2v1) {
        // This header holds unsigned 16-bit sizes, so such a bitmap is never top-down.
        width = U16(h + 4);
        height = U16(h + 6);
        f.BitCount = U16(h + 10);
        f.EntryBytes = 3;
    } else {
        width = int32_t(U32(h + 4));
        height = int32_t(U32(h + 8));
        f.BitCount = U16(h + 14);
        compression = U32(h + 16);
        colours = U32(h + 32);
    }
    if (width <= 0) return "invalid bitmap width " + Num(width);
    // The smallest int32 has no positive counterpart, so its negation would not fit in Height.
    if (height == 0 || height == std::numeric_limits<int32_t>::min())
        return "invalid bitmap height " + Num(height);
    f.TopDown = height < 0;
    f.Width = int32_t(width);
    f.Height = int32_t(f.TopDown ? -height : height);
    f.HeaderBytes = size;

    switch (compression) {
    case 0:
        f.Coding = BitmapCoding::Rgb;
        break;
    case 1:
        f.Coding = BitmapCoding::Rle8;
        break;
    case 2:
        f.Coding = BitmapCoding::Rle4;
        break;
    case 3:
        if (!windows) return "Huffman 1D compression not supported";
        f.Coding = BitmapCoding::BitFields;
        break;
    case 4:
        return windows ? "embedded JPEG not supported" : "RLE24 compression not supported";
    case 5:
        if (windows) return "embedded PNG not supported";
        return "unsupported compression 5";
    case 6:
        if (!windows) return "unsupported compression 6";
        f.Coding = BitmapCoding::BitFields;
        break;
    default:
        return "unsupported compression " + Num(compression);
    }
    // Embedded JPEG and PNG carry no bit count of their own: refused above.
    switch (f.BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return "unsupported bit count " + Num(f.BitCount);
    }

    if (f.Coding == BitmapCoding::Rle8 && f.BitCount != 8) return "RLE8 needs 8 bits per pixel";
    if (f.Coding == BitmapCoding::Rle4 && f.BitCount != 4) return "RLE4 needs 4 bits per pixel";
    const bool rle = f.Coding == BitmapCoding::Rle8 || f.Coding == BitmapCoding::Rle4;
    if (rle && f.TopDown) return "RLE bitmap cannot be top-down";

    if (f.Coding == BitmapCoding::BitFields) {
        if (f.BitCount != 16 && f.BitCount != 32) return "bit fields need 16 or 32 bits per pixel";
        const uint8_t* m = h + 40;
        if (size == 40) { // the masks follow the header
            // Compression 6 brings a fourth mask. It is not read, but it counts towards MaskBytes
            // and so towards TableOffset.
            f.MaskBytes = compression == 6 ? 16 : 12;
            if (infoBytes < 40 + f.MaskBytes) return "bit-field masks missing";
            m = info + 40;
        }
        for (int c = 0; c < 3; ++c) {
            f.Masks[c] = U32(m + 4 * c);
            if (!Contiguous(f.Masks[c])) return "bit-field mask is not contiguous";
        }
    } else if (f.BitCount == 16) {
        // Five bits for each colour; the top bit is unused.
        f.Masks[0] = 0x7C00, f.Masks[1] = 0x03E0, f.Masks[2] = 0x001F;
    } else if (f.BitCount == 32) {
        f.Masks[0] = 0xFF0000, f.Masks[1] = 0xFF00, f.Masks[2] = 0xFF;
    }

    f.TableOffset = size + f.MaskBytes;
    if (f.BitCount <= 8) {
        const uint32_t most = 1u << f.BitCount;
        // RowReader's table of 256 colours depends on this bound. A count of 0 stands for the full
        // table, so 4-bit pixels get 16 entries.
        if (colours > most)
            return "colour table of " + Num(colours) + " entries for " + Num(f.BitCount) +
                   "-bit pixels";
        f.TableEntries = colours ? colours : most;
    }
    // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits make 120 bits, (120 + 31) / 32 =
    // 4 units, 16 bytes. RLE formats keep 0, which makes CheckBitmap skip its length test.
    if (!rle) f.RowBytes = (int64_t(f.Width) * f.BitCount + 31) / 32 * 4;
    return "";
}

RleEnd ScanRle(const BitmapFormat& format, const uint8_t* bits, size_t bitsBytes, int64_t* pixels,
               uint8_t* rows) {
    // Worked out here because format.RowBytes is 0 for RLE.
    const int64_t rowBytes = (int64_t(format.Width) * format.BitCount + 31) / 32 * 4;
    const bool four = format.Coding == BitmapCoding::Rle4;
    int64_t count = 0;
    const RleEnd end = WalkRle(format, bits, bitsBytes, [&](int64_t x, int64_t y, unsigned index) {
        ++count;
        if (!rows) return;
        uint8_t* row = rows + y * rowBytes;
        // For 4-bit rows an even x is the high nibble and an odd x the low one. The other half of
        // the byte is kept, so a pixel does not wipe out its neighbour.
        if (!four)
            row[x] = uint8_t(index);
        else if (x & 1)
            row[x / 2] = uint8_t((row[x / 2] & 0xF0) | index);
        else
            row[x / 2] = uint8_t((row[x / 2] & 0x0F) | index << 4);
    });
    if (pixels) *pixels = count;
    return end;
}

namespace {

// Turns stored rows of an uncompressed bitmap into 0x00RRGGBB pixels.
class RowReader {
  public:
    // f is held by reference and has to outlive the reader; info is read only during construction.
    RowReader(const BitmapFormat& f, const uint8_t* info, size_t infoBytes)
        : F(f), Red(f.Masks[0]), Green(f.Masks[1]), Blue(f.Masks[2]) {
        // Colour entries present in info; the rest of the 2^BitCount are black.
        if (f.BitCount <= 8 && f.TableOffset < infoBytes) {
            // TableOffset is known to be below infoBytes here, so the subtraction cannot wrap. The
            // division drops a cut-off last entry: 10 bytes left at 4 per entry give 2.
            const size_t present =
                std::min(f.TableEntries, (infoBytes - f.TableOffset) / f.EntryBytes);
            for (size_t i = 0; i < present; ++i) {
                const uint8_t* e = info + f.TableOffset + i * f.EntryBytes;
                // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is
                // ignored.
                Lut[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
            }
        }
        // Converts each possible 16-bit value once, so a pixel later costs one lookup instead of
        // three scalings.
        if (f.BitCount == 16) {
            Lut16.resize(65536);
            for (uint32_t v = 0; v < 65536; ++v)
                Lut16[v] = Pixel(v);
        }
        // With these masks a 32-bit pixel already has the output layout and only needs its top
        // byte cleared.
        Plain32 = f.Masks[0] == 0xFF0000 && f.Masks[1] == 0xFF00 && f.Masks[2] == 0xFF;
    }

    uint32_t Entry(unsigned index) const { return Lut[index]; }

    // out[i] := the pixel at source column col(i) of the stored row s.
    template <class Col> void Row(const uint8_t* s, uint32_t* out, size_t n, Col col) const {
        // col lets the same code serve whole rows, parts of rows and stretched rows. It must stay
        // within the source width, because nothing here checks it.
        switch (F.BitCount) {
        case 8:
            for (size_t i = 0; i < n; ++i)
                out[i] = Lut[s[col(i)]];
            break;
        case 1:
        case 2:
        case 4: {
            const int b = F.BitCount;
            const unsigned mask = (1u << b) - 1;
            for (size_t i = 0; i < n; ++i) {
                // The leftmost pixel sits in the highest bits of a byte. With 4-bit pixels, column
                // 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, so the low nibble.
                const size_t bit = size_t(col(i)) * b;
                out[i] = Lut[(s[bit >> 3] >> (8 - b - (bit & 7))) & mask];
            }
            break;
        }
        case 16:
            for (size_t i = 0; i < n; ++i)
                out[i] = Lut16[U16(s + 2 * size_t(col(i)))];
            break;
        case 24:
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = s + 3 * size_t(col(i));
                out[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            break;
        case 32:
            if (Plain32) {
                for (size_t i = 0; i < n; ++i)
                    out[i] = U32(s + 4 * size_t(col(i))) & 0xFFFFFF;
            } else {
                for (size_t i = 0; i < n; ++i)
                    out[i] = Pixel(U32(s + 4 * size_t(col(i))));
            }
            break;
        }
    }

  private:
    uint32_t Pixel(uint32_t v) const { return Red(v) << 16 | Green(v) << 8 | Blue(v); }

    const BitmapFormat& F;
    Channel Red, Green, Blue;
    uint32_t Lut[256] = {};
    std::vector<uint32_t> Lut16;
    bool Plain32 = false;
};

bool IsRle(const BitmapFormat& f) {
    return f.Coding == BitmapCoding::Rle8 || f.Coding == BitmapCoding::Rle4;
}

// Reads the header and checks that uncompressed rows are all there.
std::string CheckBitmap(const uint8_t* info, size_t infoBytes, size_t bitsBytes, BitmapFormat& f) {
    if (std::string why = ReadBitmapFormat(info, infoBytes, f); !why.empty()) return why;
    int64_t need;
    // The product can leave the int64 range: a row of nearly 2^31 pixels at 32 bits is nearly 2^33
    // bytes, times up to nearly 2^31 rows. The padding of the last row must be present too.
    if (f.RowBytes && (__builtin_mul_overflow(f.RowBytes, int64_t(f.Height), &need) ||
                       uint64_t(need) > bitsBytes))
        return "bitmap bits cut short";
    return "";
}

// Calls row(sourceRow, columns, count, surfaceRow) for every surface row that
// dest, clip and the surface share; sourceRow counts from the bottom, and each
// destination pixel takes the source pixel under its centre.
template <class RowFn>
void ForEachDestinationRow(int32_t srcWidth, int32_t srcHeight, const BitmapRect& dest,
                           const BitmapRect& clip, SurfaceView& to, RowFn&& row) {
    if (srcWidth <= 0 || srcHeight <= 0 || !to.Pixels || to.Width <= 0 || to.Height <= 0) return;
    // Taken in 64 bits, since the difference of two int32 edges can overflow. An empty or reversed
    // dest draws nothing.
    const int64_t dw = int64_t(dest.xRight) - dest.xLeft;
    const int64_t dh = int64_t(dest.yTop) - dest.yBottom;
    if (dw <= 0 || dh <= 0) return;
    // The overlap only limits what is drawn. Sampling still measures from the edges of dest, so
    // clipping does not shift the picture.
    const int64_t x0 = std::max<int64_t>({dest.xLeft, clip.xLeft, 0});
    const int64_t x1 = std::min<int64_t>({dest.xRight, clip.xRight, to.Width});
    const int64_t y0 = std::max<int64_t>({dest.yBottom, clip.yBottom, 0});
    const int64_t y1 = std::min<int64_t>({dest.yTop, clip.yTop, to.Height});
    if (x0 >= x1 || y0 >= y1) return;

    // Pixel i has its centre at (2i + 1) / 2, scaled by srcLen / dstLen and cut to a whole number.
    // Stretching 2 pixels to 4 gives 2/8, 6/8, 10/8 and 14/8, so columns 0, 0, 1, 1. As i is below
    // dstLen, the result stays below srcLen.
    auto sample = [](int64_t i, int64_t srcLen, int64_t dstLen) {
        return int64_t((__int128(2 * i + 1) * srcLen) / (2 * __int128(dstLen)));
    };
    // The source columns are the same for each row, so they are worked out once.
    std::vector<int32_t> column(size_t(x1 - x0));
    for (int64_t x = x0; x < x1; ++x)
        column[size_t(x - x0)] = int32_t(sample(x - dest.xLeft, srcWidth, dw));
    // y counts up from the bottom while the surface stores its top row first, hence Height - 1 -
    // y: on a surface 100 rows high, y = 0 lands in row 99.
    for (int64_t y = y0; y < y1; ++y)
        row(sample(y - dest.yBottom, srcHeight, dh), column.data(), column.size(),
            to.Pixels + (to.Height - 1 - y) * int64_t(to.Stride) + x0);
}

} // namespace

std::string DecodeBitmap(const uint8_t* info, size_t infoBytes, const uint8_t* bits,
                         size_t bitsBytes, DeviceBitmap& out) {
    // Emptied before anything can fail, so a refusal leaves no earlier picture behind.
    out.Width = out.Height = 0;
    out.Pixels.clear(); // keeps its memory for the next decode
    BitmapFormat f;
    if (std::string why = CheckBitmap(info, infoBytes, bitsBytes, f); !why.empty()) return why;
    const int64_t w = f.Width, h = f.Height;
    if (w * h > std::numeric_limits<int32_t>::max()) return "too large";
    const RowReader reader(f, info, infoBytes);
    try {
        // Filling with colour 0 gives RLE pixels that no code sets their value; uncompressed rows
        // overwrite the fill.
        out.Pixels.resize(size_t(w * h), reader.Entry(0));
    } catch (const std::bad_alloc&) {
        out = DeviceBitmap{};
        return "too large";
    }
    out.Width = f.Width;
    out.Height = f.Height;
    uint32_t* px = out.Pixels.data();

    if (IsRle(f)) {
        // Damaged streams show what was decoded up to the bad code.
        WalkRle(f, bits, bitsBytes,
                [&](int64_t x, int64_t y, unsigned index) { px[y * w + x] = reader.Entry(index); });
        return "";
    }
    // A top-down bitmap stores its top row first, so with h = 3 stored row 0 goes to row 2 of the
    // output.
    for (int64_t r = 0; r < h; ++r)
        reader.Row(bits + r * f.RowBytes, px + (f.TopDown ? h - 1 - r : r) * w, size_t(w),
                   [](size_t i) { return i; });
    return "";
}

std::string DecodeBitmapPieces(const uint8_t* info, size_t infoBytes, const uint8_t* bits,
                               size_t bitsBytes, int64_t piecePixels, PixelSink& sink) {
    BitmapFormat f;
    if (std::string why = CheckBitmap(info, infoBytes, bitsBytes, f); !why.empty()) return why;
    const int64_t w = f.Width, h = f.Height, total = w * h;
    const int64_t most = std::max<int64_t>(1, piecePixels);
    // Cuts a piece down to whole rows when at least one fits: with w = 100, a limit of 250 gives
    // 200 pixels, while a limit of 60 stays 60 and pieces then begin inside rows.
    const int64_t size = std::min(total, most >= w ? most / w * w : most);
    const RowReader reader(f, info, infoBytes);
    std::vector<uint32_t> piece;
    try {
        piece.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return "too large";
    }
    if (!sink.Start(f.Width, f.Height)) return "";

    if (IsRle(f)) {
        // The codes only go up and to the right: one walk fills piece after
        // piece, pixels the codes skip in colour 0 as DecodeBitmap leaves them.
        std::fill(piece.begin(), piece.end(), reader.Entry(0));
        int64_t first = 0;
        bool going = true;
        auto passTo = [&](int64_t at) { // hands on every piece before pixel `at`
            while (going && first < total && at >= first + size) {
                going = sink.Pixels(first, std::min(size, total - first), piece.data());
                first += size;
                std::fill(piece.begin(), piece.end(), reader.Entry(0));
            }
        };
        WalkRle(f, bits, bitsBytes, [&](int64_t x, int64_t y, unsigned index) {
            passTo(y * w + x);
            // After the sink has stopped, first no longer follows the walk, and this index could
            // run past the piece.
            if (going) piece[size_t(y * w + x - first)] = reader.Entry(index);
        });
        // This position lies a full piece beyond the end, so the loop also hands on the pieces
        // that no code reached.
        passTo(total + size); // the rest, the last piece shorter
        return "";
    }
    for (int64_t first = 0; first < total; first += size) {
        const int64_t count = std::min(size, total - first);
        for (int64_t done = 0; done < count;) { // row by row, or a part of one
            const int64_t y = (first + done) / w, x = (first + done) % w;
            // Stops at the end of the row or of the piece, whichever is nearer. With w = 100 and
            // pieces of 60, the second piece takes 40 pixels from row 0 and then 20 from row 1.
            const int64_t n = std::min(w - x, count - done);
            reader.Row(bits + (f.TopDown ? h - 1 - y : y) * f.RowBytes, piece.data() + done,
                       size_t(n), [x](size_t i) { return size_t(x) + i; });
            done += n;
        }
        if (!sink.Pixels(first, count, piece.data())) break;
    }
    return "";
}

void StretchBitmap(const DeviceBitmap& src, const BitmapRect& dest, const BitmapRect& clip,
                   SurfaceView& to) {
    // A bitmap holding fewer pixels than its size calls for draws nothing, since the copy below
    // indexes without checks.
    if (src.Pixels.size() < size_t(std::max(src.Width, 0)) * size_t(std::max(src.Height, 0)))
        return;
    ForEachDestinationRow(src.Width, src.Height, dest, clip, to,
                          [&](int64_t sy, const int32_t* column, size_t n, uint32_t* d) {
                              const uint32_t* s = src.Pixels.data() + sy * src.Width;
                              for (size_t i = 0; i < n; ++i)
                                  d[i] = s[column[i]];
                          });
}

std::string StretchBits(const uint8_t* info, size_t infoBytes, const uint8_t* bits,
                        size_t bitsBytes, const BitmapRect& dest, const BitmapRect& clip,
                        SurfaceView& to) {
    BitmapFormat f;
    if (std::string why = CheckBitmap(info, infoBytes, bitsBytes, f); !why.empty()) return why;
    if (IsRle(f)) { // the codes have to be walked from the start anyway
        // Going through DecodeBitmap puts RLE input under its limit on the pixel count, which the
        // uncompressed path does not have.
        DeviceBitmap whole;
        if (std::string why = DecodeBitmap(info, infoBytes, bits, bitsBytes, whole); !why.empty())
            return why;
        StretchBitmap(whole, dest, clip, to);
        return "";
    }
    const RowReader reader(f, info, infoBytes);
    ForEachDestinationRow(f.Width, f.Height, dest, clip, to,
                          [&](int64_t sy, const int32_t* column, size_t n, uint32_t* d) {
                              const int64_t stored = f.TopDown ? f.Height - 1 - sy : sy;
                              reader.Row(bits + stored * f.RowBytes, d, n,
                                         [column](size_t i) { return column[i]; });
                          });
    return "";
}

} // namespace pm
