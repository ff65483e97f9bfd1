#include "tests/bmp/BmpBytes.h"
#include "platform/pm/DeviceBitmap.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

std::string Decode(const Bytes& info, const Bytes& bits, DeviceBitmap& out) {
    return DecodeBitmap(info.data(), info.size(), bits.data(), bits.size(), out);
}

} // namespace

TEST(DeviceBitmap, RefusesWithAReason) {
    struct Case {
        const char* what;
        Bytes info;
        Bytes bits;
        const char* reason;
    } cases[] = {
        {"header size", InfoHeader(66, 4, 4, 24), Bytes().zeros(64),
         "unknown bitmap header size 66"},
        {"tiny header", Bytes().u32(8).zeros(4), {}, "unknown bitmap header size 8"},
        {"header past info", Bytes().u32(40).zeros(20), {}, "bitmap header cut short"},
        {"width", InfoHeader(40, -4, 4, 24), Bytes().zeros(64), "invalid bitmap width -4"},
        {"height", InfoHeader(40, 4, 0, 24), {}, "invalid bitmap height 0"},
        {"bit count", InfoHeader(40, 4, 4, 3), Bytes().zeros(64), "unsupported bit count 3"},
        {"jpeg", InfoHeader(124, 4, 4, 0, 4), {}, "embedded JPEG not supported"},
        {"bit count 0", InfoHeader(40, 4, 4, 0), {}, "unsupported bit count 0"},
        {"png", InfoHeader(40, 4, 4, 24, 5), {}, "embedded PNG not supported"},
        {"huffman", InfoHeader(64, 4, 4, 1, 3), {}, "Huffman 1D compression not supported"},
        {"rle24", InfoHeader(64, 4, 4, 24, 4), {}, "RLE24 compression not supported"},
        {"rle8 at 4 bits", InfoHeader(40, 4, 4, 4, 1), {}, "RLE8 needs 8 bits per pixel"},
        {"rle top-down", InfoHeader(40, 4, -4, 8, 1), {}, "RLE bitmap cannot be top-down"},
        {"bitfields 24",
         InfoHeader(40, 4, 4, 24, 3).zeros(12),
         {},
         "bit fields need 16 or 32 bits per pixel"},
        {"masks missing", InfoHeader(40, 4, 4, 16, 3).zeros(8), {}, "bit-field masks missing"},
        {"mask gaps",
         InfoHeader(40, 4, 4, 16, 3).u32(0xF0F).u32(0xF0).u32(0),
         {},
         "bit-field mask is not contiguous"},
        {"palette",
         InfoHeader(40, 4, 4, 8, 0, 257),
         {},
         "colour table of 257 entries for 8-bit pixels"},
        {"short bits", InfoHeader(40, 4, 4, 24), Bytes().zeros(47), "bitmap bits cut short"},
        {"huge rows", InfoHeader(40, 0x7FFFFFFF, 0x7FFFFFFF, 32), Bytes().zeros(16),
         "bitmap bits cut short"},
        {"huge rle", InfoHeader(40, 0x7FFFFFFF, 0x7FFFFFFF, 8, 1), Bytes().raw({0, 1}),
         "too large"},
    };
    for (const Case& c : cases) {
        DeviceBitmap out;
        out.Width = 7;
        EXPECT_EQ(Decode(c.info, c.bits, out), c.reason) << c.what;
        EXPECT_EQ(out.Width, 0) << c.what;
        EXPECT_TRUE(out.Pixels.empty()) << c.what;
    }
}

TEST(DeviceBitmap, IndexedFormsAndRowOrder) {
    // OS/2 1.x, 3-byte entries, 1 bit: rows bottom first, entry 0 then 1.
    Bytes core = CoreHeader(3, 2, 1);
    core.raw({0x10, 0x20, 0x30, 0xFF, 0xFE, 0xFD});
    Bytes rows;
    rows.raw({0b10100000, 0, 0, 0}).raw({0b01000000, 0, 0, 0});
    DeviceBitmap out;
    ASSERT_EQ(Decode(core, rows, out), "");
    EXPECT_EQ(out.Width, 3);
    EXPECT_EQ(out.Height, 2);
    const uint32_t a = 0x302010, b = 0xFDFEFF;
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{b, a, b, a, b, a}));

    // 4 bits, top-down, a short table: index 2 has no entry and is black.
    Bytes info = InfoHeader(40, 3, -2, 4, 0, 2);
    info.raw({1, 2, 3, 0, 4, 5, 6, 0});
    Bytes bits;
    bits.raw({0x01, 0x20, 0, 0}).raw({0x10, 0x00, 0, 0});
    ASSERT_EQ(Decode(info, bits, out), "");
    EXPECT_EQ(out.Height, 2);
    const uint32_t e0 = 0x030201, e1 = 0x060504;
    // Row 0 of the result is the bottom row: the file's second row.
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{e1, e0, e0, e0, e1, 0}));

    // 2 bits per pixel and an index the table does not hold.
    info = InfoHeader(16, 5, 1, 2);
    info.raw({9, 9, 9, 0, 1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0});
    bits = Bytes().raw({0b00011011, 0b11000000, 0, 0});
    ASSERT_EQ(Decode(info, bits, out), "");
    EXPECT_EQ(out.Pixels,
              (std::vector<uint32_t>{0x090909, 0x010101, 0x020202, 0x030303, 0x030303}));
}

TEST(DeviceBitmap, DirectColourAndBitFields) {
    DeviceBitmap out;
    // Default 5-5-5: full channels scale to 255, the top bit is ignored.
    Bytes bits = Bytes().u16(0xFFFF).u16(0x7C00).u16(0x0010).u16(0);
    ASSERT_EQ(Decode(InfoHeader(40, 4, 1, 16), bits, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0xFFFFFF, 0xFF0000, 0x000084, 0}));

    // 5-6-5 bit fields after a 40-byte header; a zero mask gives 0.
    Bytes info = InfoHeader(40, 2, 1, 16, 3).u32(0xF800).u32(0x07E0).u32(0);
    bits = Bytes().u16(0xFFFF).u16(0x0020);
    ASSERT_EQ(Decode(info, bits, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0xFFFF00, 0x000400}));

    // Masks inside a V5 header, 32 bits, unusual order; alpha bits ignored.
    info = InfoHeader(124, 1, 1, 32, 3);
    info[40] = 0xFF; // red in the lowest byte
    info[45] = 0xFF; // green next
    info[50] = 0xFF; // blue
    info[55] = 0xFF; // alpha
    bits = Bytes().raw({0x11, 0x22, 0x33, 0x44});
    ASSERT_EQ(Decode(info, bits, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0x112233}));

    // 24 and plain 32 bits, rows padded to 4 bytes.
    bits = Bytes().raw({1, 2, 3, 4, 5, 6, 0, 0}).raw({7, 8, 9, 10, 11, 12, 0, 0});
    ASSERT_EQ(Decode(InfoHeader(64, 2, 2, 24), bits, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0x030201, 0x060504, 0x090807, 0x0C0B0A}));
    bits = Bytes().raw({1, 2, 3, 0xEE});
    ASSERT_EQ(Decode(InfoHeader(40, 1, 1, 32), bits, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0x030201}));
}

TEST(DeviceBitmap, RleCodes) {
    Bytes info = InfoHeader(40, 4, 3, 8, 1, 3);
    info.raw({0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0});
    const uint32_t c0 = 0x10, c1 = 0x20, c2 = 0x30;
    // Row 0: run of 2 x entry 1, delta (1, 1) to (3, 1), one literal...
    Bytes bits;
    bits.raw({2, 1, 0, 2, 1, 1, 1, 2, 0, 0}) // run, delta, run of 1 at x 3, end of line
        .raw({0, 3, 2, 1, 2, 0})             // row 2: literal 2 1 2, padded
        .raw({0, 1});                        // end of bitmap
    DeviceBitmap out;
    ASSERT_EQ(Decode(info, bits, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{c1, c1, c0, c0, //
                                                 c0, c0, c0, c2, //
                                                 c2, c1, c2, c0}));
    BitmapFormat f;
    ASSERT_EQ(ReadBitmapFormat(info.data(), info.size(), f), "");
    EXPECT_EQ(ScanRle(f, bits.data(), bits.size()), RleEnd::EndOfBitmap);
    EXPECT_EQ(ScanRle(f, bits.data(), 9), RleEnd::DataEnded);

    struct Bad {
        const char* what;
        Bytes bits;
    } bad[] = {
        {"run past the row", Bytes().raw({5, 1})},
        {"literal past the row", Bytes().raw({0, 3, 1, 1, 1, 0, 2, 1})},
        {"delta past the row", Bytes().raw({0, 2, 5, 0})},
        {"delta past the top", Bytes().raw({0, 2, 0, 4})},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(ScanRle(f, b.bits.data(), b.bits.size()), RleEnd::BadCode) << b.what;
        ASSERT_EQ(Decode(info, b.bits, out), "") << b.what; // shown as far as decoded
    }
    // Lines filled to the last row end the bitmap without an end code.
    Bytes full = Bytes().raw({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(ScanRle(f, full.data(), full.size()), RleEnd::EndOfBitmap);

    // RLE4: a run alternates the two nibbles; literals pack two per byte.
    info = InfoHeader(40, 5, 1, 4, 2, 3);
    info.raw({0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0});
    bits = Bytes().raw({2, 0x12, 0, 3, 0x21, 0x20, 0, 1});
    ASSERT_EQ(Decode(info, bits, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{c1, c2, c2, c1, c2}));
}

// Gathers the pieces, checking that each follows the one before; stops after
// `stopAfter` pieces.
struct Gathered : PixelSink {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Got;
    int Pieces = 0, StopAfter = -1;
    bool InOrder = true;
    bool Start(int32_t width, int32_t height) override {
        Width = width;
        Height = height;
        return true;
    }
    bool Pixels(int64_t first, int64_t count, const uint32_t* pixels) override {
        InOrder = InOrder && first == int64_t(Got.size()) && count > 0;
        Got.insert(Got.end(), pixels, pixels + count);
        return ++Pieces != StopAfter;
    }
};

TEST(DecodeBitmapPieces, EveryPieceSizeGivesDecodeBitmapsPixels) {
    Bytes palette;
    for (uint32_t i = 0; i < 16; ++i)
        palette.u32(i * 0x112233 + 0x0A0B0C); // skipped pixels show entry 0, not black
    auto indexed = [&](Bytes info) { return info.add(palette); };
    Bytes rows4; // 7 x 3 at 4 bits: rows of 4 bytes
    for (unsigned i = 0; i < 12; ++i)
        rows4.u8(i * 37 + 5);
    const struct {
        const char* what;
        Bytes info, bits;
    } cases[] = {
        // Skipped pixels (end of line, delta, the rows above the end code).
        {"RLE8", indexed(InfoHeader(40, 5, 4, 8, 1, 16)),
         Bytes().raw({2, 3, 0, 0, 0, 2, 1, 1, 0, 3, 4, 5, 6, 0, 0, 1})},
        {"RLE8 cut short", indexed(InfoHeader(40, 5, 4, 8, 1, 16)), Bytes().raw({3, 7, 0, 0, 2})},
        {"RLE8 bad code", indexed(InfoHeader(40, 5, 4, 8, 1, 16)), Bytes().raw({0, 0, 2, 9, 6, 1})},
        {"RLE4", indexed(InfoHeader(40, 7, 3, 4, 2, 16)),
         Bytes().raw({3, 0x1F, 0, 0, 0, 5, 0x23, 0x45, 0x60, 0, 0, 1})},
        {"4 bits", indexed(InfoHeader(40, 7, 3, 4, 0, 16)), rows4},
        {"4 bits, top-down", indexed(InfoHeader(40, 7, -3, 4, 0, 16)), rows4},
        {"24 bits", InfoHeader(40, 2, 3, 24),
         Bytes().raw(
             {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 13, 14, 15, 16, 17, 18, 0, 0})},
    };
    for (const auto& c : cases) {
        DeviceBitmap whole;
        ASSERT_EQ(Decode(c.info, c.bits, whole), "") << c.what;
        const int64_t all = int64_t(whole.Width) * whole.Height;
        for (int64_t piece = 1; piece <= all + 1; ++piece) {
            Gathered g;
            ASSERT_EQ(DecodeBitmapPieces(c.info.data(), c.info.size(), c.bits.data(), c.bits.size(),
                                         piece, g),
                      "");
            EXPECT_TRUE(g.InOrder) << c.what << " in pieces of " << piece;
            EXPECT_EQ(g.Width, whole.Width);
            EXPECT_EQ(g.Height, whole.Height);
            EXPECT_EQ(g.Got, whole.Pixels) << c.what << " in pieces of " << piece;
        }
        Gathered stopped; // a sink that stops gets no more
        stopped.StopAfter = 1;
        EXPECT_EQ(DecodeBitmapPieces(c.info.data(), c.info.size(), c.bits.data(), c.bits.size(), 2,
                                     stopped),
                  "");
        EXPECT_EQ(stopped.Pieces, 1) << c.what;
    }
    Gathered refused;
    const Bytes info = InfoHeader(40, 4, 4, 24);
    EXPECT_EQ(DecodeBitmapPieces(info.data(), info.size(), nullptr, 47, 8, refused),
              "bitmap bits cut short");
    EXPECT_EQ(refused.Width, 0); // never started
}

TEST(StretchBitmap, NearestNeighbourIntoTheClip) {
    // 2 x 2 source: bottom row 1 2, top row 3 4.
    DeviceBitmap src{2, 2, {1, 2, 3, 4}};
    std::vector<uint32_t> pixels(6 * 4, 0xAA);
    SurfaceView s{pixels.data(), 5, 4, 6}; // stride wider than the surface
    auto at = [&](int x, int rowFromTop) { return pixels[size_t(rowFromTop * 6 + x)]; };

    // Twice the size at (1, 0): the bottom surface rows get the bottom source row.
    StretchBitmap(src, {1, 0, 5, 4}, {0, 0, 5, 4}, s);
    const uint32_t want[4][5] = {
        {0xAA, 3, 3, 4, 4}, {0xAA, 3, 3, 4, 4}, {0xAA, 1, 1, 2, 2}, {0xAA, 1, 1, 2, 2}};
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(x, r), want[r][x]) << x << "," << r;
    EXPECT_EQ(pixels[5], 0xAAu); // the stride's spare column is never written

    // Only inside the clip: a 1-pixel clip at (2, 3) (the top row).
    std::fill(pixels.begin(), pixels.end(), 0);
    StretchBitmap(src, {1, 0, 5, 4}, {2, 3, 3, 4}, s);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(x, r), r == 0 && x == 2 ? 3u : 0u);

    // Shrinking takes the pixel under each destination centre; a destination
    // reaching past the surface's edges is cut there.
    DeviceBitmap wide{4, 1, {10, 11, 12, 13}};
    std::fill(pixels.begin(), pixels.end(), 0);
    StretchBitmap(wide, {0, 0, 2, 1}, {0, 0, 5, 4}, s);
    EXPECT_EQ(at(0, 3), 11u);
    EXPECT_EQ(at(1, 3), 13u);
    StretchBitmap(wide, {-2, 3, 6, 7}, {-100, -100, 100, 100}, s);
    EXPECT_EQ(at(0, 0), 11u);
    EXPECT_EQ(at(4, 0), 13u);
    EXPECT_EQ(at(0, 1), 0u);

    // Empty or inverted rectangles draw nothing.
    std::fill(pixels.begin(), pixels.end(), 0);
    StretchBitmap(src, {3, 3, 3, 4}, {0, 0, 5, 4}, s);
    StretchBitmap(src, {0, 0, 5, 4}, {4, 0, 2, 4}, s);
    StretchBitmap(DeviceBitmap{}, {0, 0, 5, 4}, {0, 0, 5, 4}, s);
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0u);
}
