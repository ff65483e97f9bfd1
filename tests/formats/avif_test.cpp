// The AVIF reader against libavif's own decode of pictures avifenc made here.
#include "core/AvifReader.h"
#include "tests/formats/Fixtures.h"
#include "tests/formats/Refusals.h"
#include "tests/support/UprightPixels.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace qel;
using namespace qel::test;

namespace {

// Every sample different, alpha running across from clear to opaque.
Rgba Source(int width, int height, int bits) {
    // 255 for 8 bits, 65535 for 16. The ramps divide by width - 1 and height - 1 to reach both 0
    // and this value, so both sizes must be at least 2.
    const int top = (1 << bits) - 1;
    return MakeRgba(width, height, bits, [&](int x, int y, uint16_t* s) {
        s[0] = uint16_t(top * x / (width - 1));
        s[1] = uint16_t(top * y / (height - 1));
        // A diagonal sawtooth of 17 steps from 0 to top: at 8 bits step 8 gives 255 * 8 / 16 =
        // 127.
        s[2] = uint16_t(top * ((x + y) % 17) / 16);
        s[3] = uint16_t(top * x / (width - 1));
    });
}

class AvifReader : public ::testing::Test {
  protected:
    // avifenc's output for the source with these options.
    std::string Encode(const Rgba& source, bool alpha, std::vector<std::string> options) {
        // The count goes up before either name is built, so in1.png belongs to out1.avif and a
        // second call in the same test doesn't overwrite the first pair.
        const std::string png = T.File("in" + std::to_string(++Count) + ".png", Png(source, alpha));
        const std::string avif = T.Path("out" + std::to_string(Count) + ".avif");
        // Speed 10 is avifenc's fastest setting.
        std::vector<std::string> args{"avifenc", "-s", "10"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(png);
        args.push_back(avif);
        // A failed encode throws here, before the path is used.
        Tool(T, args);
        return avif;
    }
    TempTree T;
    PictureBuffer Buffer;
    int Count = 0;
};

} // namespace

TEST_F(AvifReader, MatchesTheLibrarysDecodeAtEveryDepthAndLayout) {
    struct Case {
        int depth;
        const char* yuv;
        bool alpha;
    } cases[] = {
        {8, "420", false},  {8, "444", true},  {8, "400", false},
        {10, "422", false}, {10, "420", true}, {12, "444", true},
    };
    for (const Case& c : cases) {
        // Depths above 8 start from 16-bit samples, so the encoder reduces real precision instead
        // of stretching 8 bits. The odd sizes make subsampled chroma round up: 61 × 37 has 31 × 19
        // chroma samples in 4:2:0.
        const std::string file = Encode(Source(61, 37, c.depth > 8 ? 16 : 8), c.alpha,
                                        {"-d", std::to_string(c.depth), "-y", c.yuv});
        // Three different channel values, so a blend that mixes up the channels shows.
        const uint32_t background = 0x2060A0;
        const LoadResult r = LoadAvif(Buffer, PlainRequest(file, background));
        const std::string what = std::to_string(c.depth) + "-bit " + c.yuv;
        ASSERT_TRUE(r.IsDone()) << what << ": " << r.Reason;
        EXPECT_LE(LargestDifference(Buffer, OnBackground(LibAvif(file), background)), 0) << what;
    }
}

TEST_F(AvifReader, TurnsAndMirrorsAsIrotAndImirSay) {
    // libheif reads AVIF too and applies the transformations itself.
    const Rgba source = Source(24, 10, 8);
    // Four angles, each with no imir and with both modes, make 12 files. The source isn't square,
    // so a quarter turn that forgets to swap the sides fails on size.
    for (int angle = 0; angle < 4; ++angle)
        for (int mirror = -1; mirror <= 1; ++mirror) {
            std::vector<std::string> options{"-l", "--irot", std::to_string(angle)};
            if (mirror >= 0) options.insert(options.end(), {"--imir", std::to_string(mirror)});
            const std::string file = Encode(source, false, options);
            const LoadResult r = LoadAvif(Buffer, PlainRequest(file));
            ASSERT_TRUE(r.IsDone()) << r.Reason;
            // The source has no alpha, so the reference needs no background composed under it.
            EXPECT_EQ(LargestDifference(Buffer, LibHeif(file)), 0)
                << "irot " << angle << " imir " << mirror;
        }
}

TEST_F(AvifReader, ShowsTheFirstFrameOfASequence) {
    std::vector<std::string> args{"avifenc", "-s", "10", "-l"};
    // Solid colours: any one pixel tells which frame is shown.
    const uint16_t colours[3][3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    for (int i = 0; i < 3; ++i) {
        const Rgba frame = MakeRgba(16, 8, 8, [&](int, int, uint16_t* s) {
            s[0] = colours[i][0], s[1] = colours[i][1], s[2] = colours[i][2], s[3] = 255;
        });
        args.push_back(T.File("f" + std::to_string(i) + ".png", Png(frame, false)));
    }
    args.push_back(T.Path("seq.avif"));
    // Given several inputs, avifenc writes them as one image sequence.
    Tool(T, args);
    const LoadRequest request = PlainRequest(T.Path("seq.avif"));
    EXPECT_TRUE(LoadAvif(Buffer, request).IsDone());
    // 200, 10, 10 in hexadecimal; the encode is lossless, so the match can be exact.
    EXPECT_EQ(UprightPixel(Buffer, 3, 3), 0xC80A0Au);

    AvifFrames frames(request);
    ASSERT_TRUE(frames.Open().IsDone());
    EXPECT_EQ(frames.FrameCount(), 3);
    // The first call gives the red frame and the second the green one, which is what the pixel
    // below is checked for.
    ASSERT_TRUE(frames.Next(Buffer).IsDone());
    ASSERT_TRUE(frames.Next(Buffer).IsDone());
    EXPECT_EQ(UprightPixel(Buffer, 3, 3), 0x0AC80Au);
    EXPECT_GT(frames.FrameSeconds(), 0);
}

TEST_F(AvifReader, ToneMapsPqInsteadOfShowingTheSignal) {
    // A grey ramp of PQ signal; plain rounding would show 0.58 (203 nits,
    // the reference white) as a dark 148.
    const Rgba ramp = MakeRgba(64, 4, 16, [](int x, int, uint16_t* s) {
        s[0] = s[1] = s[2] = uint16_t(65535 * x / 63);
        s[3] = 65535;
    });
    // The three numbers mark BT.2020 primaries, PQ transfer and the BT.2020 matrix.
    const std::string file = Encode(ramp, false, {"-d", "10", "-y", "444", "--cicp", "9/16/9"});
    ASSERT_TRUE(LoadAvif(Buffer, PlainRequest(file)).IsDone());
    // Reads the blue byte alone, which stands for the pixel because the ramp is grey.
    auto grey = [&](int x) { return int(UprightPixel(Buffer, x, 1) & 255); };
    EXPECT_LE(grey(0), 2);
    EXPECT_GE(grey(63), 250);
    EXPECT_GT(grey(37), 200); // signal 0.587
    // Neighbours may be equal, since a tone curve can flatten, but the ramp must not turn back.
    for (int x = 1; x < 64; ++x)
        EXPECT_GE(grey(x), grey(x - 1)) << x;
}

TEST_F(AvifReader, RefusesWhatItCannotShow) {
    const std::string file = Encode(Source(40, 30, 8), false, {});
    const std::string whole = Slurp(file);
    LoadRequest small = PlainRequest(file);
    // The picture has 1200 pixels, so a limit of 1199 is the nearest one that must refuse it.
    small.MaxPixels = 40 * 30 - 1;
    // Already set before the load starts. The request holds a pointer to it, so it has to outlive
    // the calls.
    std::atomic<bool> cancel{true};
    LoadRequest cancelled = PlainRequest(file);
    cancelled.Cancel = &cancel;
    ExpectRefusals(
        LoadAvif, Buffer,
        {
            {"beyond the pixel limit", small, "too large"},
            {"cancelled", cancelled, "cancelled"},
            {"cut in its coded data",
             PlainRequest(T.File("cut.avif", whole.substr(0, whole.size() - 40))), ""},
            {"cut in its boxes", PlainRequest(T.File("head.avif", whole.substr(0, 60))), ""},
            {"no such file", PlainRequest(T.Path("missing.avif")),
             "Cannot open file " + T.Path("missing.avif")},
        });
    // The counter-case: the same file loads under a limit of 4800, so the refusal above comes from
    // the limit and not from the file.
    LoadRequest fits = PlainRequest(file);
    fits.MaxPixels = 40 * 30 * 4; // the header, the library's planes and the file beside the bitmap
    EXPECT_TRUE(LoadAvif(Buffer, fits).IsDone());
}
