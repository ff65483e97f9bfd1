#include "core/MkBMP.h"
#include "core/PictureRows.h"
#include "tests/support/UprightPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qel;
using qel::test::UprightPixel;

namespace {

LoadRequest PlainRequest(uint32_t background = 0x102030) {
    JpegViewClass v; // identity gamma
    LoadRequest r = v.Request("x", PictureKinds::Gif);
    r.Background = background;
    return r;
}

uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
    return r << 16 | g << 8 | b;
}

} // namespace

// Every orientation: decoded (x, y) shows at the upright place the tag names,
// for the 24-bit and the grey form alike.
TEST(PictureRows, PlacesEveryOrientationUpright) {
    constexpr int32_t W = 3, H = 2;
    for (bool grey : {false, true})
        for (int o = 1; o <= 8; ++o) {
            const LoadRequest r = PlainRequest();
            PictureBuffer b;
            std::memset(b.Bits(), 0xAA, 64);
            PictureRows rows(b, r);
            rows.Prepare(W, H, grey, o);
            for (int32_t y = 0; y < H; ++y) {
                const int n = grey ? 1 : 3;
                uint8_t line[W * 3];
                for (int32_t x = 0; x < W; ++x) // a distinct value per pixel
                    std::memset(line + n * x, 10 + 10 * (y * W + x), size_t(n));
                rows.PutRow(line, {grey ? RowLayout::Grey : RowLayout::Rgb});
            }
            rows.Finish();
            const bool turned = o >= 5;
            ASSERT_EQ(b.PictureWidth(), turned ? H : W);
            ASSERT_EQ(b.PictureHeight(), turned ? W : H);
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const test::Place u = test::UprightPlace(o, x, y, W, H);
                    const unsigned v = 10 + 10 * unsigned(y * W + x);
                    EXPECT_EQ(UprightPixel(b, u.X, u.Y), Rgb(v, v, v))
                        << "orientation " << o << " grey " << grey << " at " << x << "," << y;
                }
        }
}

// Alpha composes on the background after the gamma: transparent shows the
// background exactly, opaque the gamma of the sample; both sample orders.
TEST(PictureRows, ComposesAlphaOnTheBackground) {
    JpegViewClass v;
    v.Gamma = 2.2L;
    v.BuildGammaTables();
    LoadRequest r = v.Request("x", PictureKinds::Webp);
    r.Background = 0x102030;
    struct Case {
        RowLayout layout;
        uint8_t px[4];
        uint32_t want;
    } cases[] = {
        {RowLayout::Rgba, {200, 100, 50, 0}, 0x102030},
        {RowLayout::Rgba,
         {200, 100, 50, 255},
         Rgb(v.GammaTable[200], v.GammaTable[100], v.GammaTable[50])},
        {RowLayout::Bgra,
         {50, 100, 200, 255},
         Rgb(v.GammaTable[200], v.GammaTable[100], v.GammaTable[50])},
        {RowLayout::Rgba,
         {200, 100, 50, 128},
         Rgb((v.GammaTable[200] * 128u + 0x10 * 127u + 127) / 255,
             (v.GammaTable[100] * 128u + 0x20 * 127u + 127) / 255,
             (v.GammaTable[50] * 128u + 0x30 * 127u + 127) / 255)},
        {RowLayout::GreyAlpha, {90, 0}, 0x102030},
        {RowLayout::GreyAlpha,
         {90, 255},
         Rgb(v.GammaTable[90], v.GammaTable[90], v.GammaTable[90])},
    };
    for (const Case& c : cases) {
        PictureBuffer b;
        PictureRows rows(b, r);
        rows.Prepare(1, 1, false);
        rows.PutRow(c.px, {c.layout});
        rows.Finish();
        EXPECT_EQ(UprightPixel(b, 0, 0), c.want) << int(c.layout) << " alpha " << int(c.px[3]);
    }
}

// Deeper samples round to the nearest 8-bit value, out-of-range ones clamp;
// the HDR curves keep black black, show reference white bright (never
// clipped or wrapped) and rise with the signal.
TEST(PictureRows, RoundsAndToneMapsDeepSamples) {
    struct Case {
        int bits;
        SampleTransfer transfer;
        uint16_t value;
        int low, high;
    } cases[] = {
        {16, SampleTransfer::Sdr, 65535, 255, 255},
        {16, SampleTransfer::Sdr, 32896, 128, 128},
        {16, SampleTransfer::Sdr, 128, 0, 0},
        {16, SampleTransfer::Sdr, 129, 1, 1},
        {10, SampleTransfer::Sdr, 1023, 255, 255},
        {10, SampleTransfer::Sdr, 512, 128, 128},
        {10, SampleTransfer::Sdr, 4000, 255, 255},
        {12, SampleTransfer::Sdr, 2048, 128, 128},
        {10, SampleTransfer::Pq, 0, 0, 0},
        {10, SampleTransfer::Pq, 1023, 250, 255},
        // 203 nits, PQ signal 0.58: the reference white.
        {10, SampleTransfer::Pq, 594, 236, 248},
        {10, SampleTransfer::Hlg, 0, 0, 0},
        {10, SampleTransfer::Hlg, 767, 236, 248},
        {10, SampleTransfer::Hlg, 1023, 245, 255},
    };
    const LoadRequest r = PlainRequest();
    for (const Case& c : cases) {
        PictureBuffer b;
        PictureRows rows(b, r);
        rows.Prepare(1, 1, false);
        const uint16_t px[3] = {c.value, c.value, c.value};
        rows.PutRow(px, {RowLayout::Rgb, c.bits, c.transfer});
        rows.Finish();
        const int got = int(UprightPixel(b, 0, 0) & 0xFF);
        EXPECT_GE(got, c.low) << c.bits << " bits, value " << c.value;
        EXPECT_LE(got, c.high) << c.bits << " bits, value " << c.value;
    }
    for (SampleTransfer t : {SampleTransfer::Pq, SampleTransfer::Hlg}) {
        int last = -1;
        for (uint16_t v = 0; v < 1024; v += 31) {
            PictureBuffer b;
            PictureRows rows(b, r);
            rows.Prepare(1, 1, false);
            const uint16_t px[3] = {v, v, v};
            rows.PutRow(px, {RowLayout::Rgb, 10, t});
            rows.Finish();
            const int got = int(UprightPixel(b, 0, 0) & 0xFF);
            EXPECT_GE(got, last) << "transfer " << int(t) << " value " << v;
            last = got;
        }
    }
}

// A cut file: the rows never decoded show the background, not what an
// earlier picture left in the reused block, and the count says what came.
TEST(PictureRows, FillsRowsNeverPutWithTheBackground) {
    for (int o : {1, 6}) {
        const LoadRequest r = PlainRequest(0x405060);
        PictureBuffer b;
        std::memset(b.Bits(), 0xAA, 4096);
        PictureRows rows(b, r);
        rows.Prepare(4, 3, false, o);
        const uint8_t line[12] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
        rows.PutRow(line, {RowLayout::Rgb});
        rows.Finish();
        EXPECT_EQ(rows.RowsWritten(), 1);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const int32_t X = o == 6 ? 2 - y : x, Y = o == 6 ? x : y;
                EXPECT_EQ(UprightPixel(b, X, Y), y == 0 ? 0x010203u : 0x405060u)
                    << "orientation " << o << " at " << x << "," << y;
            }
    }
}

TEST(PictureRows, KeepsTheBudget) {
    LoadRequest r = PlainRequest();
    r.MaxPixels = 1 << 20;
    EXPECT_GT(PictureRows::BitmapBytes(r, 1024, 1024, false), 0);
    EXPECT_EQ(PictureRows::BitmapBytes(r, 1025, 1024, false), -1);
    EXPECT_EQ(PictureRows::BitmapBytes(r, 0, 25, false), -1);
    EXPECT_EQ(PictureRows::WorkingLeft(r, 1025, 1024, false), 0);
    // The library's working memory shares the 4 bytes a pixel with the bitmap.
    const int64_t left = PictureRows::WorkingLeft(r, 100, 100, false);
    EXPECT_EQ(left, 4 * r.MaxPixels - PictureBuffer::BytesFor(100, 100));
    EXPECT_GT(PictureRows::BitmapBytes(r, 100, 100, false, 1, left), 0);
    EXPECT_EQ(PictureRows::BitmapBytes(r, 100, 100, false, 1, left + 1), -1);
    // A turned picture's strip of gathered rows is counted too.
    EXPECT_LT(PictureRows::WorkingLeft(r, 100, 100, false, 6), left);
    PictureBuffer b;
    PictureRows rows(b, r);
    EXPECT_THROW(rows.Prepare(2000, 1000, false), PictureTooLarge);
    EXPECT_THROW(rows.Prepare(100, 100, false, 1, left + 1), PictureTooLarge);
}

// Rows put at once on several threads land as the same rows put one by one,
// after rows put singly and in every orientation.
TEST(PictureRows, PutsManyRowsAtOnceAsOneByOne) {
    constexpr int32_t W = 37, H = 700;
    std::vector<uint8_t> px(size_t(W) * H * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 7 + i / 13);
    const LoadRequest r = PlainRequest();
    const RowFormat format{RowLayout::Rgba};
    for (int o : {1, 2, 3, 4, 6}) {
        PictureBuffer single, many;
        PictureRows one(single, r), all(many, r);
        one.Prepare(W, H, false, o);
        all.Prepare(W, H, false, o);
        for (int32_t y = 0; y < H; ++y)
            one.PutRow(&px[size_t(y) * W * 4], format);
        all.PutRow(px.data(), format);
        all.PutRows(&px[W * 4], W * 4, H - 1, format, 4);
        EXPECT_EQ(all.RowsWritten(), H);
        one.Finish();
        all.Finish();
        ASSERT_EQ(single.BitsLength, many.BitsLength);
        EXPECT_EQ(std::memcmp(single.Bits(), many.Bits(), size_t(single.BitsLength)), 0)
            << "orientation " << o;
    }
}
