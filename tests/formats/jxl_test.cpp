// The JPEG XL reader against libjxl's own decode of pictures cjxl made here.
#include "core/JxlReader.h"
#include "tests/formats/Fixtures.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/UprightPixels.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::test;

namespace {

// PngFile writes synthetic gradients, Encode runs cjxl on them, and LoadJxl decodes the result
// into the fixture's buffer for comparison with LibJxl's decode or, where the coding is lossless,
// with the source itself. The animation test starts from a GIF instead and reads the same file
// twice, once as a still through LoadJxl and once frame by frame through JxlFrames. The last test
// feeds files that are cut, forged, missing or over the pixel limit. Source divides by the size
// less one, so both sides must be at least 2.
Rgba Source(int width, int height, int bits) {
    const int top = (1 << bits) - 1;
    return MakeRgba(width, height, bits, [&](int x, int y, uint16_t* s) {
        s[0] = uint16_t(top * x / (width - 1));
        s[1] = uint16_t(top * y / (height - 1));
        // Blue runs through 13 levels along slanted lines: at 8 bits x = 1, y = 0 gives 255 * 1 /
        // 12 = 21, x = 12 gives 255 and x = 13 starts again at 0.
        s[2] = uint16_t(top * ((x + 2 * y) % 13) / 12);
        s[3] = uint16_t(top * (width - 1 - x) / (width - 1));
    });
}

class JxlReader : public ::testing::Test {
  protected:
    std::string Encode(const std::string& input, std::vector<std::string> options) {
        // PngFile advances the same counter, so a PNG in1.png made for this call is coded to
        // out2.jxl; no two files of a test share a name.
        const std::string jxl = T.Path("out" + std::to_string(++Count) + ".jxl");
        std::vector<std::string> args{"cjxl", input, jxl};
        args.insert(args.end(), options.begin(), options.end());
        Tool(T, args);
        return jxl;
    }
    std::string PngFile(const Rgba& p, bool alpha, int orientation = 0) {
        return T.File("in" + std::to_string(++Count) + ".png", Png(p, alpha, orientation));
    }
    TempTree T;
    PictureBuffer Buffer;
    int Count = 0;
};

} // namespace

TEST_F(JxlReader, MatchesTheLibrarysDecode) {
    struct Case {
        const char* what;
        int bits;
        bool alpha;
        // cjxl's -d option, kept as text for the command line: 0 is lossless, larger values lose
        // more.
        const char* distance;
        int tolerance; // 16-bit: rounded here, by libjxl to 8 bits in the reference
    } cases[] = {{"lossy", 8, false, "1", 0},
                 {"lossless with alpha", 8, true, "0", 0},
                 {"16-bit lossless", 16, false, "0", 1},
                 {"16-bit with alpha", 16, true, "0", 2}};
    for (const Case& c : cases) {
        const std::string file =
            Encode(PngFile(Source(53, 31, c.bits), c.alpha), {"-d", c.distance, "-e", "3"});
        const uint32_t background = 0x8040C0;
        const LoadResult r = LoadJxl(Buffer, PlainRequest(file, background));
        ASSERT_TRUE(r.IsDone()) << c.what << ": " << r.Reason;
        EXPECT_LE(LargestDifference(Buffer, OnBackground(LibJxl(file), background)), c.tolerance)
            << c.what;
    }
}

TEST_F(JxlReader, ShowsEachOrientationUpright) {
    // cjxl takes the orientation from the PNG's EXIF chunk.
    const Rgba source = Source(20, 9, 8);
    // Values 5 to 8 swap the sides, so 20 × 9 must come out as 9 × 20. The coding is lossless, so
    // the turned source is an exact reference.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string file =
            Encode(PngFile(source, false, orientation), {"-d", "0", "-e", "1"});
        const LoadResult r = LoadJxl(Buffer, PlainRequest(file));
        ASSERT_TRUE(r.IsDone()) << orientation << ": " << r.Reason;
        EXPECT_EQ(LargestDifference(Buffer, Oriented(source, orientation)), 0) << orientation;
    }
}

TEST_F(JxlReader, ShowsTheFirstFrameOfAnAnimation) {
    // The second frame covers the canvas' bottom-right quarter only.
    const std::string gif = T.Path("anim.gif");
    // The green patch covers x 8 to 15 and y 4 to 7 of the red canvas. Disposal None keeps the
    // first frame under the second.
    Tool(T, {"convert", "-delay",  "10",         "-size", "16x8", "xc:#C80A0A", "(",
             "-size",   "8x4",     "xc:#0AC80A", "-set",  "page", "+8+4",       ")",
             "-set",    "dispose", "None",       "-loop", "0",    gif});
    const std::string file = Encode(gif, {"-d", "0", "-e", "1"});
    const LoadRequest request = PlainRequest(file);
    ASSERT_TRUE(LoadJxl(Buffer, request).IsDone());
    EXPECT_EQ(Buffer.PictureWidth(), 16);
    // This point lies inside the second frame's patch, so red proves that only the first frame was
    // drawn.
    EXPECT_EQ(UprightPixel(Buffer, 12, 6), 0xC80A0Au);

    JxlFrames frames(request);
    ASSERT_TRUE(frames.Open().IsDone());
    EXPECT_TRUE(frames.Animated());
    // The first call yields the red frame, the second the one with the patch.
    ASSERT_TRUE(frames.Next(Buffer).IsDone());
    ASSERT_TRUE(frames.Next(Buffer).IsDone());
    EXPECT_EQ(UprightPixel(Buffer, 12, 6), 0x0AC80Au); // composed on the first frame
    // Outside the patch the red must survive; a second frame shown without the first would lose
    // it.
    EXPECT_EQ(UprightPixel(Buffer, 2, 2), 0xC80A0Au);
}

TEST_F(JxlReader, RefusesWhatItCannotShowAndShowsWhatACutFileHolds) {
    const std::string file = Encode(PngFile(Source(300, 200, 8), false), {"-d", "1", "-e", "3"});
    const std::string whole = Slurp(file);
    LoadRequest small = PlainRequest(file);
    // One below the picture's 60,000 pixels.
    small.MaxPixels = 300 * 200 - 1;
    struct Case {
        const char* what;
        LoadRequest request;
        std::string reason;
    } cases[] = {
        {"beyond the pixel limit", small, "too large"},
        {"100 bytes declaring 50,000 × 50,000",
         PlainRequest(T.File("giga.jxl", hostile::DeclaredJxl(50000, 50000))), "too large"},
        {"cut in its header", PlainRequest(T.File("head.jxl", whole.substr(0, 12))),
         "cut short before the picture"},
        {"no such file", PlainRequest(T.Path("missing.jxl")),
         "Cannot open file " + T.Path("missing.jxl")},
    };
    for (const Case& c : cases) {
        const LoadResult r = LoadJxl(Buffer, c.request);
        EXPECT_TRUE(r.IsFailed()) << c.what;
        // The whole message is compared, not a part of it, so rewording a reason in the reader
        // breaks this line.
        EXPECT_EQ(r.Reason, c.reason) << c.what;
    }
    const LoadResult cut =
        LoadJxl(Buffer, PlainRequest(T.File("cut.jxl", whole.substr(0, whole.size() / 2))));
    // Either a partial picture or a failure will do here, as long as the load does not claim to be
    // complete and gives a reason.
    EXPECT_FALSE(cut.IsDone()) << cut.Reason;
    EXPECT_FALSE(cut.Reason.empty());
}
