#pragma once
// Device bitmaps: what GpiCreateBitmap builds from a bitmap header, colour table
// and bits, and the nearest-neighbour stretch of WinDrawBitmap(DBM_STRETCH).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pm {

// 0x00RRGGBB pixels, Width * Height of them; row 0 is the bottom row, also for
// top-down sources (Height is always positive).
struct DeviceBitmap {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
};

// How the pixel data of a bitmap is coded.
enum class BitmapCoding { Rgb, Rle8, Rle4, BitFields };

// What a bitmap header describes, as far as decoding needs it.
struct BitmapFormat {
    int32_t Width = 0;
    int32_t Height = 0; // always positive; TopDown tells the row order
    bool TopDown = false;
    uint16_t BitCount = 0;
    BitmapCoding Coding = BitmapCoding::Rgb;
    uint32_t Masks[3] = {};  // red, green, blue (16 and 32 bits)
    size_t HeaderBytes = 0;  // cbFix
    size_t MaskBytes = 0;    // bit-field masks stored behind a 40-byte header
    size_t TableOffset = 0;  // colour table, from the start of the header
    size_t EntryBytes = 4;   // 3 for OS/2 1.x headers
    size_t TableEntries = 0; // entries the pixels can index (0 above 8 bits)
    int64_t RowBytes = 0;    // uncompressed rows, padded to 4 bytes (0 for RLE)
};

// Reads and checks the header; returns "" or the reason the bitmap is refused.
// info holds infoBytes readable bytes: the header, then masks and colour table
// (a table may be shorter than TableEntries; missing entries are black).
std::string ReadBitmapFormat(const uint8_t* info, size_t infoBytes, BitmapFormat& out);

// How an RLE stream ended.
enum class RleEnd { EndOfBitmap, DataEnded, BadCode };
// Walks the RLE codes without writing pixels: EndOfBitmap when an end-of-bitmap
// code (or the last row) is reached, DataEnded when the bytes run out first,
// BadCode when a code runs past the row or the bitmap. *pixels, when given,
// counts the pixels the codes set before the walk ended. rows, when given, gets
// those pixels as the uncompressed form of the same bit count: bottom-up rows
// padded to 4 bytes, which the caller has zeroed (colour 0, as DecodeBitmap
// shows pixels the codes skip).
RleEnd ScanRle(const BitmapFormat& format, const uint8_t* bits, size_t bitsBytes,
               int64_t* pixels = nullptr, uint8_t* rows = nullptr);

// info = the info header (a BITMAPINFOHEADER2 or any shorter BMP info header)
// followed by its colour table, infoBytes readable bytes there. Returns "" or the
// reason the bitmap is refused (out is then empty).
std::string DecodeBitmap(const uint8_t* info, size_t infoBytes, const uint8_t* bits,
                         size_t bitsBytes, DeviceBitmap& out);

// Takes a bitmap a piece at a time (DecodeBitmapPieces).
class PixelSink {
  public:
    virtual ~PixelSink() = default;
    // The bitmap's size, before any piece; false stops the decode.
    virtual bool Start(int32_t width, int32_t height) = 0;
    // count pixels from pixel `first` on, counted as DecodeBitmap's Pixels
    // hold them (row by row from the bottom: first = y * width + x); each
    // piece follows the one before. false stops the decode.
    virtual bool Pixels(int64_t first, int64_t count, const uint32_t* pixels) = 0;
};

// DecodeBitmap's pixels in pieces of at most piecePixels (whole rows when a
// row fits), without the whole bitmap in memory. Returns "" or the reason the
// bitmap is refused (before Start); a sink that stops is no refusal.
std::string DecodeBitmapPieces(const uint8_t* info, size_t infoBytes, const uint8_t* bits,
                               size_t bitsBytes, int64_t piecePixels, PixelSink& sink);

// Window-system coordinates: origin bottom-left, y up, exclusive right and top.
struct BitmapRect {
    int32_t xLeft, yBottom, xRight, yTop;
};

// A 32-bit 0x00RRGGBB surface; row 0 is the TOP row, Stride in pixels.
struct SurfaceView {
    uint32_t* Pixels;
    int32_t Width, Height, Stride;
};

// Nearest neighbour into dest, only inside clip and the surface, reading only the
// source pixels the destination needs.
void StretchBitmap(const DeviceBitmap& src, const BitmapRect& dest, const BitmapRect& clip,
                   SurfaceView& to);

// The same stretch straight from a bitmap's header, colour table and bits (the
// arguments of DecodeBitmap): uncompressed forms read only the source pixels the
// destination shows, so painting a huge picture costs the pane's pixels. Returns
// "" or the reason the bitmap is refused (nothing is drawn then).
std::string StretchBits(const uint8_t* info, size_t infoBytes, const uint8_t* bits,
                        size_t bitsBytes, const BitmapRect& dest, const BitmapRect& clip,
                        SurfaceView& to);

} // namespace pm
