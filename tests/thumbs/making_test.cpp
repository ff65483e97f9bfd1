// One thumbnail at a time: the JPEG's reduced decode against a full decode,
// the EXIF preview where it is large enough, the other formats upright, and
// the one-line reason of a file that cannot be made.
#include "core/ExifThumbnail.h"
#include "core/GraphData.h"
#include "core/PictureBitmap.h"
#include "core/ReducedCopy.h"
#include "core/Thumbnails.h"
#include "tests/formats/MakePictures.h"
#include "tests/support/ExifJpeg.h"
#include "tests/support/JpegFile.h"
#include "tests/support/TempTree.h"
#include "tests/support/UprightPixels.h"
#include "tests/thumbs/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qel;
using namespace qel::test;

namespace {

// The folder of sample pictures, given by the build; the bmpsuite files below are read from it.
const std::string Corpus = QEL_CORPUS;

// Makes one thumbnail with a viewer of its own, so that nothing is carried over from one call to
// the next.
Thumbnail Make(const std::string& name, PictureKinds kind, int32_t cell = 128) {
    GraphDataClass viewer;
    return MakeThumbnail(viewer, {name, kind}, {.CellSize = cell, .CacheRoot = ""});
}

// Little-endian EXIF: IFD0 with the Orientation, IFD1 pointing at preview.
std::vector<uint8_t> ExifWithPreview(int orientation, const std::string& preview) {
    // Six bytes of "Exif" and zeros, then the TIFF header. Offsets in the TIFF part count from the
    // first 'I', so offset 8, where IFD0 begins, is byte 14 of the block.
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    // Low half first, as the "II" byte order asks; u16 does the same with the two bytes.
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(1);
    // One entry of 12 bytes: tag, type SHORT, count, value. A SHORT fills only half of the
    // four-byte value field, hence the zero after it.
    u16(0x0112), u16(3), u32(1), u16(uint32_t(orientation)), u16(0);
    // 8 + 2 for the entry count + 12 for the entry + 4 for this link = 26. Another entry in IFD0
    // would move this offset and the preview's by 12.
    u32(26); // IFD1
    u16(2);
    // The preview's offset: 26 + 2 + 2 x 12 + 4 = 56, right behind IFD1. The next entry gives its
    // length in bytes.
    u16(0x0201), u16(4), u32(1), u32(56);
    u16(0x0202), u16(4), u32(1), u32(uint32_t(preview.size()));
    u32(0);
    b.insert(b.end(), preview.begin(), preview.end());
    return b;
}

Samples Filled(int w, int h, uint32_t colour) {
    Samples s{w, h, 3, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    // The samples lie as R, G, B in turn: i % 3 of 0, 1, 2 shifts the colour by 16, 8, 0 bits.
    for (size_t i = 0; i < s.Values.size(); ++i)
        s.Values[i] = uint8_t(colour >> (16 - 8 * (i % 3)));
    return s;
}

std::string Solid(int w, int h, uint32_t colour) {
    return EncodeJpeg(w, h, [colour](int, int) { return colour; }, {.FullChroma = true});
}

// Likeness in decibels over the three colour channels; higher is closer. Both bitmaps must have
// the same size, since pixels are paired by index, and must not be empty, since the sum is divided
// by the count. A mean squared error of 1 gives about 48 dB; equal pictures would divide by zero
// and get 99 instead.
double Psnr(const pm::DeviceBitmap& a, const pm::DeviceBitmap& b) {
    double sum = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const double d =
                double(a.Pixels[i] >> shift & 0xFF) - double(b.Pixels[i] >> shift & 0xFF);
            sum += d * d;
        }
    const double mse = sum / (3.0 * double(a.Pixels.size()));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

TEST(ThumbnailMaking, JpegScaledDecodeIsCloseToAFullDecodeReduced) {
    TempTree tree;
    const std::string name = tree.Path("photo.jpg");
    // Smooth gradients with fine texture, as a photograph has both.
    WriteFile(name, EncodeJpeg(1600, 1200, [](int x, int y) {
                  // Red and green climb from 0 to 254 across and down the picture. Blue swings
                  // between 68 and 188 with a period of about 44 pixels across and 31 down, while
                  // one thumbnail pixel stands for 12.5 source pixels.
                  const int r = x * 255 / 1600, g = y * 255 / 1200;
                  const int b = 128 + int(60 * std::sin(x / 7.0) * std::cos(y / 5.0));
                  return uint32_t(r << 16 | g << 8 | b);
              }));
    const Thumbnail t = Make(name, PictureKinds::Jpeg);
    ASSERT_FALSE(t.Failed()) << t.Reason;
    ASSERT_EQ(t.Bitmap.Width, 128);
    ASSERT_EQ(t.Bitmap.Height, 96);

    // The reference goes the long way: the viewer decodes the whole picture, and ReducedCopy
    // brings it down to the thumbnail's size. The shown size is set before Build, and has to be
    // 128 x 96 for Psnr to pair the pixels.
    GraphDataClass viewer;
    PictureBuffer full;
    ASSERT_TRUE(viewer.LoadCurrent(full, viewer.Request(name, PictureKinds::Jpeg)).IsDone());
    ASSERT_EQ(full.PictureWidth(), 1600); // no first look: the whole picture
    full.SetShownSize(128, 96);
    ReducedCopy copy;
    ASSERT_TRUE(copy.Build(full, std::numeric_limits<int64_t>::max()));
    pm::DeviceBitmap reference;
    // The decoder returns the reason of a failure as text; an empty one means success.
    ASSERT_EQ(DecodePictureBuffer(*copy.Ready(full), reference), "");
    // 32 dB is a mean squared error of about 41, or some 6 levels of 255 in a channel.
    EXPECT_GT(Psnr(t.Bitmap, reference), 32.0);
}

TEST(ThumbnailMaking, ExifPreviewWhereItIsLargeEnough) {
    // Blue outside, red in the preview: the colour at the thumbnail's centre tells which of the
    // two it was made from.
    constexpr uint32_t Main = 0x2040C0, Preview = 0xE02020;
    // The photograph is 800 x 600, so a cell of 128 needs 128 x 96 and a cell of 256 needs 256 x
    // 192. A preview of 160 x 120 covers the first but not the second; one of 160 x 160 is large
    // enough but not 4:3. Orientation 6 swaps the sides to 96 x 128.
    struct Case {
        const char* What;
        int32_t Cell;
        int PreviewWidth, PreviewHeight;
        int Orientation;
        bool Used;
        int32_t Width, Height; // the thumbnail
    } cases[] = {
        {"covers the cell", 128, 160, 120, 1, true, 128, 96},
        {"smaller than the cell", 256, 160, 120, 1, false, 256, 192},
        {"of another shape (bars)", 128, 160, 160, 1, false, 128, 96},
        {"turned with the photograph", 128, 160, 120, 6, true, 96, 128},
    };
    TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Samples s = Filled(800, 600, Main);
        const std::vector<uint8_t> file = EncodeJpeg(
            s, ExifWithPreview(c.Orientation, Solid(c.PreviewWidth, c.PreviewHeight, Preview)));
        const std::string name = tree.Path("p.jpg");
        WriteFile(name, std::string(file.begin(), file.end()));

        const Thumbnail t = Make(name, PictureKinds::Jpeg, c.Cell);
        ASSERT_FALSE(t.Failed()) << t.Reason;
        // Origin is what the maker claims and the centre pixel is the proof; the tolerance of 12
        // leaves room for JPEG loss.
        EXPECT_EQ(t.Origin, c.Used ? ThumbnailOrigin::ExifPreview : ThumbnailOrigin::Decoded);
        EXPECT_EQ(t.Bitmap.Width, c.Width);
        EXPECT_EQ(t.Bitmap.Height, c.Height);
        EXPECT_PRED3(Near, At(t, t.Bitmap.Width / 2, t.Bitmap.Height / 2), c.Used ? Preview : Main,
                     12);
    }
}

// The preview turns as the photograph does: every pixel where its
// orientation puts it (EXIF's definitions), for each of the eight.
TEST(ThumbnailMaking, ExifPreviewPixelsStandWhereTheOrientationPutsThem) {
    // Unequal sides, neither a multiple of the 8-pixel JPEG block, so that swapped sides or a
    // shift by the padding would show. Red grows by 6 a column and green by 18 a row, up to 216
    // each, which gives each pixel a colour of its own.
    constexpr int W = 37, H = 13;
    const std::string jpeg = EncodeJpeg(
        W, H, [](int x, int y) { return uint32_t(x * 6) << 16 | uint32_t(y * 18) << 8 | 77; },
        {.FullChroma = true, .Quality = 100});
    const std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    pm::DeviceBitmap stored;
    // Orientation 1 leaves the pixels as stored. Comparing with this decode and not with the
    // formula keeps JPEG loss out, so the test can ask for exact equality.
    ASSERT_EQ(DecodeJpegBytes(bytes, 1, 1 << 20, stored), "");
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        pm::DeviceBitmap b;
        ASSERT_EQ(DecodeJpegBytes(bytes, o, 1 << 20, b), "");
        // Orientations 5 to 8 turn the picture by a quarter, which swaps width and height.
        ASSERT_EQ(b.Width, o >= 5 ? H : W);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Bitmap rows run from the bottom up, so row y from the top is H - 1 - y in both
                // index sums. With orientation 6 the stored corner (0, 0) goes to the top right,
                // (12, 0), in a bitmap 13 wide and 37 high: index 36 x 13 + 12 = 480, the last
                // one.
                const Place u = UprightPlace(o, x, y, W, H);
                ASSERT_EQ(b.Pixels[size_t(b.Height - 1 - u.Y) * size_t(b.Width) + size_t(u.X)],
                          stored.Pixels[size_t(H - 1 - y) * W + size_t(x)])
                    << x << "," << y;
            }
    }
}

TEST(ThumbnailMaking, ExifPreviewDamagedIsNotUsed) {
    // IFD1 starts at byte 6 + 26 = 32 of the payload, so 30 bytes end before it. The preview
    // starts at 6 + 56 = 62, so 80 bytes keep both directories and the first 18 bytes of the
    // preview.
    struct Case {
        const char* What;
        size_t Cut; // bytes of the APP1 payload kept before the preview's data
    } cases[] = {{"the IFD1 offset points past the block", 30}, {"the preview is cut", 80}};
    TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint8_t> exif = ExifWithPreview(1, Solid(160, 120, 0xFF0000));
        exif.resize(c.Cut);
        const Samples s = Filled(400, 300, 0x808080);
        const std::vector<uint8_t> file = EncodeJpeg(s, exif);
        const std::string name = tree.Path("p.jpg");
        WriteFile(name, std::string(file.begin(), file.end()));
        ExifPreview p;
        // A damaged preview is refused by the reader, but it does not make the file fail: the
        // thumbnail then comes from the picture itself.
        EXPECT_FALSE(ReadExifPreview(name, p));
        const Thumbnail t = Make(name, PictureKinds::Jpeg);
        ASSERT_FALSE(t.Failed()) << t.Reason;
        EXPECT_EQ(t.Origin, ThumbnailOrigin::Decoded);
    }
}

TEST(ThumbnailMaking, EveryFormatUprightAndReduced) {
    TempTree tree;
    constexpr int W = 300, H = 200;
    std::vector<uint8_t> rgba(size_t(W) * H * 4);
    std::vector<uint8_t> indexes(size_t(W) * H);
    pm::DeviceBitmap bmp{W, H, std::vector<uint32_t>(size_t(W) * H)};
    // Holds all four colours that Quadrant gives, so the search below always finds one and the
    // GIF's indexes stay within 0..3.
    const std::vector<uint32_t> palette = {TopLeft, TopRight, BottomLeft, BottomRight};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t c = Quadrant(x, y, W, H);
            const size_t i = size_t(y) * W + size_t(x);
            rgba[4 * i] = uint8_t(c >> 16), rgba[4 * i + 1] = uint8_t(c >> 8),
                     rgba[4 * i + 2] = uint8_t(c);
            rgba[4 * i + 3] = 255;
            indexes[i] = uint8_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
            // The device bitmap is filled from the bottom row up, while the RGBA and index buffers
            // run from the top down.
            bmp.Pixels[size_t(H - 1 - y) * W + size_t(x)] = c;
        }
    WriteQuadrantPng(tree.Path("q.png"), W, H);
    WriteQuadrantJpeg(tree.Path("q.jpg"), W, H);
    ASSERT_TRUE(WriteBmp24(bmp, tree.Path("q.bmp")));
    WriteGif(tree.Path("q.gif"), W, H, palette, {Frame(0, 0, W, H, indexes)});
    WriteWebp(tree.Path("q.webp"), W, H, rgba, true);
    TiffPage page;
    // 200 rows in strips of 16 make 13 strips, the last with 8 rows, so the reader has to join
    // strips and meet a short one.
    page.Width = W, page.Height = H, page.RowsPerStrip = 16;
    page.Sample = [](uint32_t x, uint32_t y, uint32_t s) {
        return Quadrant(int(x), int(y), W, H) >> (16 - 8 * s) & 0xFF;
    };
    WriteTiff(tree.Path("q.tif"), {page});

    // Slack is the colour difference allowed in a quadrant: none where the stored colours come
    // back exact, 24 for the JPEG's loss.
    struct Case {
        const char* File;
        PictureKinds Kind;
        int Slack;
    } cases[] = {{"q.png", PictureKinds::Png, 0},   {"q.jpg", PictureKinds::Jpeg, 24},
                 {"q.bmp", PictureKinds::Bmp, 0},   {"q.gif", PictureKinds::Gif, 0},
                 {"q.webp", PictureKinds::Webp, 0}, {"q.tif", PictureKinds::Tiff, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Thumbnail t = Make(tree.Path(c.File), c.Kind);
        ASSERT_FALSE(t.Failed()) << t.Reason;
        EXPECT_EQ(t.Bitmap.Width, 128);
        // 200 x 128 / 300 = 85.3, cut to 85.
        EXPECT_EQ(t.Bitmap.Height, 85);
        ExpectQuadrants(t, c.Slack);
    }
}

TEST(ThumbnailMaking, SmallPicturesAreNeverEnlarged) {
    // The same picture stored bottom-up and top-down, and its RLE form.
    for (const char* file : {"pal8.bmp", "pal8topdown.bmp", "pal8rle.bmp"}) {
        SCOPED_TRACE(file);
        const std::string name = Corpus + "/bmpsuite/g/" + file;
        // A cell of 512 is larger than the 127 x 64 picture on both sides, so the thumbnail must
        // equal the viewer's full decode pixel for pixel.
        const Thumbnail t = Make(name, PictureKinds::Bmp, 512);
        ASSERT_FALSE(t.Failed()) << t.Reason;
        GraphDataClass viewer;
        PictureBuffer full;
        ASSERT_TRUE(viewer.LoadCurrent(full, viewer.Request(name, PictureKinds::Bmp)).IsDone());
        pm::DeviceBitmap reference;
        ASSERT_EQ(DecodePictureBuffer(full, reference), "");
        EXPECT_EQ(t.Bitmap.Width, 127);
        EXPECT_EQ(t.Bitmap.Height, 64);
        EXPECT_EQ(t.Bitmap.Pixels, reference.Pixels);
    }
    // Reduced (96-pixel cell) all three agree as well.
    const Thumbnail a = Make(Corpus + "/bmpsuite/g/pal8.bmp", PictureKinds::Bmp, 96);
    const Thumbnail b = Make(Corpus + "/bmpsuite/g/pal8topdown.bmp", PictureKinds::Bmp, 96);
    const Thumbnail c = Make(Corpus + "/bmpsuite/g/pal8rle.bmp", PictureKinds::Bmp, 96);
    EXPECT_EQ(a.Bitmap.Width, 96);
    // The order in which the rows are stored must not change the reduction at all. The RLE form is
    // held to 30 dB only, a mean squared error of about 65.
    EXPECT_EQ(a.Bitmap.Pixels, b.Bitmap.Pixels);
    EXPECT_GT(Psnr(a.Bitmap, c.Bitmap), 30.0);
}

TEST(ThumbnailMaking, ABrokenFileGivesItsReasonOnOneLine) {
    TempTree tree;
    // The GIF's literal ends at its zero byte, so seven bytes are written: the signature and the
    // first byte of the width.
    struct Case {
        const char* File;
        std::string Bytes;
        PictureKinds Kind;
    } cases[] = {
        {"garbage.jpg", "this is no picture at all", PictureKinds::Jpeg},
        {"empty.png", "", PictureKinds::Png},
        {"cut.gif", "GIF89a\x10\x00", PictureKinds::Gif},
        {"missing.bmp", "", PictureKinds::Bmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string name = tree.Path(c.File);
        // This one is never written, so it fails at opening and not at reading.
        if (std::string(c.File) != "missing.bmp") WriteFile(name, c.Bytes);
        const Thumbnail t = Make(name, c.Kind);
        EXPECT_TRUE(t.Failed());
        EXPECT_FALSE(t.Reason.empty());
        EXPECT_EQ(t.Reason.find('\n'), std::string::npos);
    }
}
