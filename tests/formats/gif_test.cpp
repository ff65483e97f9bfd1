// The GIF reader against giflib's own decode, and its frames' disposal.
#include "core/GifReader.h"
#include "core/MkBMP.h"
#include "tests/formats/MakePictures.h"
#include "tests/support/TempTree.h"
#include "tests/support/UprightPixels.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qel;
using qel::test::GifFrame;
using qel::test::UprightPixel;

namespace {

// Its three channels differ and it is in none of the colour tables used below, so a pixel of this
// colour was left undrawn or is transparent.
constexpr uint32_t Background = 0x405060;

LoadRequest RequestFor(const std::string& file) {
    JpegViewClass v;
    LoadRequest r = v.Request(file, PictureKinds::Gif);
    r.Background = Background;
    return r;
}

// Indexes below colours, which must be at most 256 to fit a byte. The row number is added so that
// rows differ: with 5 columns and 5 colours, i * 7 alone would repeat in every row, and a wrong
// interlace order would go unseen. With it, row 0 starts with 0 and row 1 with (35 + 1) % 5 = 1.
std::vector<uint8_t> Pattern(int w, int h, int colours) {
    std::vector<uint8_t> p(size_t(w * h));
    for (int i = 0; i < w * h; ++i)
        p[size_t(i)] = uint8_t((i * 7 + i / w) % colours);
    return p;
}

// The first frame on the background as giflib decodes it (DGifSlurp).
uint32_t Reference(const std::string& file, int x, int y) {
    // The whole file is decoded again for every pixel asked for, which suits only small pictures.
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("DGifSlurp");
    const SavedImage& f = gif->SavedImages[0];
    // Starts as a frame without transparency: NO_TRANSPARENT_COLOR is -1, which no index from 0 to
    // 255 equals.
    GraphicsControlBlock gcb{0, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, 0, &gcb);
    const GifImageDesc& d = f.ImageDesc;
    uint32_t out = Background;
    // Pixels outside the frame keep the background. Inside, the index is relative to the frame:
    // for one at (3, 2) with width 5, canvas pixel (4, 3) is entry 1 * 5 + 1 = 6.
    if (x >= d.Left && x < d.Left + d.Width && y >= d.Top && y < d.Top + d.Height) {
        // DGifSlurp hands interlaced rows back in picture order.
        const int index = f.RasterBits[(y - d.Top) * d.Width + (x - d.Left)];
        // A frame's own table takes precedence over the global one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (index != gcb.TransparentColor) {
            const GifColorType c = map->Colors[index];
            out = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

} // namespace

TEST(GifReader, FirstFrameAsTheLibraryDecodesIt) {
    test::TempTree t;
    const std::vector<uint32_t> global = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    const std::vector<uint32_t> local = {0x123456, 0xABCDEF, 0x010203};
    struct Case {
        const char* what;
        int width, height;
        GifFrame frame;
    } cases[] = {
        {"global table", 11, 7, test::Frame(0, 0, 11, 7, Pattern(11, 7, 5))},
        {"local table", 11, 7, test::Frame(0, 0, 11, 7, Pattern(11, 7, 3))},
        // 13 rows: every one of the four passes holds rows.
        {"interlaced", 5, 13, test::Frame(0, 0, 5, 13, Pattern(5, 13, 5))},
        {"transparent index", 9, 6, test::Frame(0, 0, 9, 6, Pattern(9, 6, 5))},
        {"frame inside a larger canvas", 12, 10, test::Frame(3, 2, 5, 4, Pattern(5, 4, 5))},
        {"frame past the canvas' edges", 6, 5, test::Frame(3, 2, 8, 7, Pattern(8, 7, 5))},
    };
    // These go by position in the table above, so its rows can't be reordered without changing
    // them.
    cases[1].frame.Local = local;
    cases[2].frame.Interlace = true;
    // Index 2 is one of the five the pattern uses, so some pixels must show the background.
    cases[3].frame.Transparent = 2;
    for (const Case& c : cases) {
        const std::string file = t.Path("a.gif");
        test::WriteGif(file, c.width, c.height, global, {c.frame});
        const LoadRequest r = RequestFor(file);
        PictureBuffer b;
        const LoadResult result = LoadGif(b, r);
        ASSERT_TRUE(result.IsDone()) << c.what << ": " << result.Reason;
        ASSERT_EQ(b.PictureWidth(), c.width) << c.what;
        ASSERT_EQ(b.PictureHeight(), c.height) << c.what;
        // Walks the canvas, not the frame, so the uncovered border and the clipped frame are
        // checked too.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(UprightPixel(b, x, y), Reference(file, x, y))
                    << c.what << " at " << x << "," << y;
    }
}

// Frame 2 covers (1, 1) to (2, 2) and is disposed of as the case says before
// frame 3 (one pixel at the corner) is drawn.
TEST(GifFrames, AppliesEveryDisposalMethod) {
    test::TempTree t;
    struct Case {
        int disposal;
        uint8_t alpha;
        uint32_t colour; // 0x00RRGGBB of (1, 1) after frame 3
    } cases[] = {
        {DISPOSAL_UNSPECIFIED, 255, 0x0000FF},
        {DISPOSE_DO_NOT, 255, 0x0000FF},
        {DISPOSE_BACKGROUND, 0, 0},
        {DISPOSE_PREVIOUS, 255, 0xFF0000},
    };
    for (const Case& c : cases) {
        const std::string file = t.Path("d.gif");
        // Frame 1 fills the canvas with red and this one is blue. At (1, 1) blue therefore means
        // it was left in place, red that the earlier picture came back, and alpha 0 that the
        // rectangle was cleared.
        GifFrame covering = test::Frame(1, 1, 2, 2, std::vector<uint8_t>(4, 2));
        covering.Disposal = c.disposal;
        test::WriteGif(file, 4, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0},
                       {test::Frame(0, 0, 4, 4, std::vector<uint8_t>(16, 0)), covering,
                        test::Frame(0, 0, 1, 1, {1})});
        const LoadRequest r = RequestFor(file);
        GifFrames frames;
        ASSERT_FALSE(frames.Open(r).IsFailed());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(frames.Next().IsDone()) << "frame " << i + 1;
        // A fourth call fails because the frames have run out; End() is what marks this as the end
        // of the file.
        EXPECT_TRUE(frames.Next().IsFailed());
        EXPECT_TRUE(frames.End());
        // The canvas is 4 pixels wide with 4 bytes each, red first: (1, 1) starts at byte 20.
        auto at = [&](int x, int y) { return frames.Canvas() + (y * 4 + x) * 4; };
        const uint8_t* p = at(1, 1);
        EXPECT_EQ(p[3], c.alpha) << "disposal " << c.disposal;
        // A cleared pixel has no colour worth comparing.
        if (c.alpha) {
            EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], c.colour)
                << "disposal " << c.disposal;
        }
        EXPECT_EQ(at(0, 0)[1], 255) << "frame 3 drawn";
        EXPECT_EQ(at(3, 3)[0], 255) << "frame 1 outside the disposed rectangle stays";
    }
}

TEST(GifReader, CutAndBrokenFiles) {
    test::TempTree t;
    const std::string file = t.Path("cut.gif");
    std::vector<uint8_t> noise(200 * 100);
    // Takes bits 13 to 20 of the product, which scatters neighbouring indexes over the whole
    // table.
    for (size_t i = 0; i < noise.size(); ++i) // little to compress: the data is long
        noise[i] = uint8_t((i * 2654435761u) >> 13 & 255);
    std::vector<uint32_t> grey(256);
    // Every entry has equal channels, so no decoded pixel can be mistaken for the background.
    for (uint32_t i = 0; i < 256; ++i)
        grey[i] = i * 0x010101;
    test::WriteGif(file, 200, 100, grey, {test::Frame(0, 0, 200, 100, noise)});
    // The header and the table are short beside the image data, so half the file ends inside that
    // data: the upper rows decode and the last one can't.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    PictureBuffer b;
    const LoadResult cut = LoadGif(b, RequestFor(file));
    ASSERT_EQ(cut.Status, LoadStatus::Partial) << cut.Reason;
    EXPECT_EQ(UprightPixel(b, 0, 99), Background) << "the rows never decoded";
    EXPECT_NE(UprightPixel(b, 0, 0), Background);

    // The two longer strings contain zero bytes, so their length of 14 is given; without it they
    // would end at the first zero. Both have a complete screen descriptor followed directly by the
    // trailer.
    struct Case {
        const char* what;
        std::string bytes;
    } broken[] = {
        {"signature only", "GIF89a"},
        {"screen without a frame", std::string("GIF89a\x02\0\x02\0\0\0\0;", 14)},
        {"screen of no size", std::string("GIF89a\0\0\0\0\0\0\0;", 14)},
    };
    for (const Case& c : broken) {
        // The buffer still holds the partial picture, so these refusals also run on one that has
        // been used.
        const LoadResult r = LoadGif(b, RequestFor(t.File("b.gif", c.bytes)));
        EXPECT_TRUE(r.IsFailed()) << c.what;
        EXPECT_FALSE(r.Reason.empty()) << c.what;
    }
}
