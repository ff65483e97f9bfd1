// The WebP reader against libwebp's own decode.
#include "core/MkBMP.h"
#include "core/WebpReader.h"
#include "tests/formats/MakePictures.h"
#include "tests/support/TempTree.h"
#include "tests/support/UprightPixels.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace qel;
using qel::test::UprightPixel;

namespace {

// Checks the WebP reader pixel by pixel against values got another way: libwebp's own decode for
// stills, the source pixels for an animation. The tests write a picture into a temporary folder,
// load it with a request from RequestFor and hand the result to ExpectPicture. Composed does the
// blending the reader is expected to do, so it and the request must use this same colour. Its
// three channels differ, so a swap of red and blue shows even where a picture is fully
// transparent.
constexpr uint32_t Background = 0x405060;

LoadRequest RequestFor(const std::string& file) {
    JpegViewClass v;
    LoadRequest r = v.Request(file, PictureKinds::Webp);
    r.Background = Background;
    return r;
}

// Alpha runs from 0 in the first column to 255 in the last, so with alpha set w must be over 1 or
// the division is by zero. The seed shifts red alone, and values wrap at 256: x = 29 with seed 0
// gives 261, stored as 5.
std::vector<uint8_t> Rgba(int w, int h, bool alpha, int seed = 0) {
    std::vector<uint8_t> p(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[size_t((y * w + x) * 4)];
            q[0] = uint8_t(x * 9 + seed);
            q[1] = uint8_t(y * 11);
            q[2] = uint8_t((x + y) * 5);
            q[3] = alpha ? uint8_t(x * 255 / (w - 1)) : 255;
        }
    return p;
}

std::vector<uint8_t> Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Straight alpha composed on the background, as the viewer shows it (gamma 1).
uint32_t Composed(const uint8_t* rgba) {
    const unsigned a = rgba[3];
    // Adding 127 before the division rounds to the nearest value. For c = 200, a = 128 and bg = 64
    // the sum is 25600 + 8128 + 127 = 33855, which gives 132. Alpha 0 gives exactly bg, whatever
    // colour the pixel holds.
    auto mix = [&](unsigned c, unsigned bg) { return (c * a + bg * (255 - a) + 127) / 255; };
    return mix(rgba[0], Background >> 16 & 255) << 16 | mix(rgba[1], Background >> 8 & 255) << 8 |
           mix(rgba[2], Background & 255);
}

void ExpectPicture(const PictureBuffer& b, const uint8_t* rgba, int w, int h, const char* what) {
    // The size is checked first, so the loop stays inside both pictures. A failed ASSERT leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(b.PictureWidth(), w) << what;
    ASSERT_EQ(b.PictureHeight(), h) << what;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(UprightPixel(b, x, y), Composed(rgba + (y * w + x) * 4))
                << what << " at " << x << "," << y;
}

} // namespace

TEST(WebpReader, StillsAsTheLibraryDecodesThem) {
    test::TempTree t;
    struct Case {
        const char* what;
        bool lossless, alpha;
    } cases[] = {
        {"lossy", false, false},
        {"lossy with alpha", false, true},
        {"lossless", true, false},
        {"lossless with alpha", true, true},
    };
    for (const Case& c : cases) {
        // Neither side is a multiple of 16, so lossy coding has cut blocks at the right and bottom
        // edges.
        constexpr int W = 37, H = 23;
        const std::string file = t.Path("a.webp");
        test::WriteWebp(file, W, H, Rgba(W, H, c.alpha), c.lossless);
        const std::vector<uint8_t> data = Bytes(file);
        int w = 0, h = 0;
        uint8_t* reference = WebPDecodeRGBA(data.data(), data.size(), &w, &h);
        ASSERT_TRUE(reference) << c.what;
        PictureBuffer b;
        const LoadResult r = LoadWebp(b, RequestFor(file));
        EXPECT_TRUE(r.IsDone()) << c.what << ": " << r.Reason;
        ExpectPicture(b, reference, w, h, c.what);
        // The buffer belongs to libwebp's allocator. This line is reached even after a mismatch,
        // since the ASSERTs in ExpectPicture return from there only.
        WebPFree(reference);
    }
}

TEST(WebpReader, AnimationShowsItsFirstFrameAndStepsOn) {
    test::TempTree t;
    constexpr int W = 20, H = 10;
    const std::vector<uint8_t> first = Rgba(W, H, true, 0), second = Rgba(W, H, false, 100);
    const std::string file = t.Path("anim.webp");
    test::WriteAnimatedWebp(file, W, H, {first, second});
    PictureBuffer b;
    const LoadResult r = LoadWebp(b, RequestFor(file));
    ASSERT_TRUE(r.IsDone()) << r.Reason;
    ExpectPicture(b, first.data(), W, H, "first frame");

    const LoadRequest request = RequestFor(file);
    WebpFrames frames;
    ASSERT_TRUE(frames.Open(Bytes(file), request).IsDone());
    EXPECT_EQ(frames.FrameCount(), 2);
    ASSERT_TRUE(frames.Next().IsDone());
    EXPECT_EQ(frames.TimestampMs(), 100);
    ASSERT_TRUE(frames.Next().IsDone());
    EXPECT_EQ(frames.TimestampMs(), 200);
    // The second frame is opaque, so nothing of the first may show through, and the canvas must
    // equal its source bytes exactly.
    EXPECT_EQ(std::vector<uint8_t>(frames.Canvas(), frames.Canvas() + W * H * 4), second);
    EXPECT_TRUE(frames.Next().IsFailed());
    EXPECT_TRUE(frames.End());
}

TEST(WebpReader, CutAndBrokenFiles) {
    test::TempTree t;
    constexpr int W = 300, H = 200;
    std::vector<uint8_t> noise(size_t(W * H * 4));
    for (size_t i = 0; i < noise.size(); ++i) // detail everywhere: the data is spread over the rows
        noise[i] = (i & 3) == 3 ? 255 : uint8_t((i * 2654435761u) >> 13);
    const std::string file = t.Path("cut.webp");
    test::WriteWebp(file, W, H, noise, false);
    // Keeping 60 percent leaves the headers whole and cuts the pixel data, so the load ends as
    // partial and the bottom row still holds the background.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) * 6 / 10);
    PictureBuffer b;
    const LoadResult cut = LoadWebp(b, RequestFor(file));
    ASSERT_EQ(cut.Status, LoadStatus::Partial) << cut.Reason;
    EXPECT_EQ(UprightPixel(b, 0, H - 1), Background) << "the rows never decoded";

    // The explicit lengths matter: without them the strings would end at the first zero byte. The
    // first is a container with no chunk in it; the second has a VP8 chunk of four meaningless
    // bytes, its RIFF size of 16 counting 4 + 8 + 4.
    for (const std::string& bytes : {std::string("RIFF\x04\0\0\0WEBP", 12),
                                     std::string("RIFF\x10\0\0\0WEBPVP8 \x04\0\0\0abcd", 24)}) {
        const LoadResult r = LoadWebp(b, RequestFor(t.File("b.webp", bytes)));
        EXPECT_TRUE(r.IsFailed());
        EXPECT_FALSE(r.Reason.empty());
    }
}
