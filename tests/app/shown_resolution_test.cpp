// Pictures held at the resolution they are shown at: a fitted JPEG stays at
// its scaled decode, a step to a neighbour is an exchange, the slide show
// steps the same way, and a scale beyond what is held brings the whole
// picture. These tests carry the label "thread" and also run under
// ThreadSanitizer.
#include "app/DecodeAhead.h"
#include "tests/app/InProcessViewer.h"
#include "tests/support/JpegFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace qel;
using namespace qel::test;

namespace {

// Smooth colour with a fine grain, as a photograph has.
uint32_t Photo(int x, int y) {
    const uint32_t n = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) % 31;
    const int r = int(120 + 90 * std::sin(x / 80.0)) + int(n) - 15;
    const int g = int(120 + 90 * std::cos(y / 60.0));
    const int b = int(120 + 80 * std::sin((x + y) / 130.0));
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// The shown picture against a decode of its whole file on this thread.
void ExpectWholePixels(const std::string& what) {
    const PictureBuffer& shown = Shown().Picture();
    PictureBuffer whole;
    ASSERT_TRUE(TheViewer->LoadCurrent(whole, TheViewer->CurrentRequest()).IsDone()) << what;
    ASSERT_EQ(shown.FullWidth, 0) << what;
    ASSERT_EQ(shown.PictureWidth(), whole.PictureWidth()) << what;
    ASSERT_EQ(shown.PictureHeight(), whole.PictureHeight()) << what;
    ASSERT_EQ(shown.BitsLength, whole.BitsLength) << what;
    EXPECT_EQ(std::memcmp(shown.Bits(), whole.Bits(), size_t(whole.BitsLength)), 0) << what;
}

} // namespace

TEST_F(InProcessViewer, AFittedJpegIsNeverDecodedWholeAndEachStepIsAnExchange) {
    for (const char* name : {"p/a.jpg", "p/b.jpg", "p/c.jpg"})
        T.File(name, EncodeJpeg(3200, 2400, Photo, {.Progressive = name[2] == 'b'}));
    Open({T.Path("p")});
    const uint64_t here = QueryPreload().DecodedHere;
    EXPECT_EQ(here, 1u) << "the first picture";
    for (const char* key : {"PageDown", "PageUp"})
        for (int step = 0; step < 4; ++step) {
            const std::string where = std::string(key) + " " + std::to_string(step);
            Run(std::string("key ") + key + "\n");
            EXPECT_EQ(QueryPreload().DecodedHere, here) << where << ": no decode on this thread";
            const PictureBuffer& p = Shown().Picture();
            // Its scaled decode, or the reduced copy made from it.
            EXPECT_EQ(p.FullWidth, 3200) << where;
            EXPECT_LE(p.PictureWidth(), 1600) << where;
            EXPECT_TRUE(Shown().Covers()) << where;
            Run("idle\n");
        }
    EXPECT_EQ(QueryPreload().DecodedWhole, 0u);
    EXPECT_EQ(QueryPreload().FirstLooks, 0u) << "no first look replaced later";
}

TEST_F(InProcessViewer, TheSlideShowStepsFittedJpegsAtTheirScaledDecode) {
    for (const char* name : {"p/a.jpg", "p/b.jpg", "p/c.jpg"})
        T.File(name, EncodeJpeg(3200, 2400, Photo));
    // Its own loads with decoding ahead off, and the decodes ahead it takes over.
    for (const char* budget : {"--preload-megabytes=0", "--preload-megabytes=256"}) {
        Open({budget, T.Path("p")});
        Command(ids::CmdPlay);
        for (const char* name : {"b.jpg", "c.jpg", "a.jpg"}) {
            Tick();
            Run("idle\n");
            EXPECT_EQ(Shown().Name(), T.Path(std::string("p/") + name)) << budget;
            EXPECT_EQ(Shown().Picture().FullWidth, 3200) << budget << " " << name;
        }
        EXPECT_EQ(QueryPreload().DecodedWhole, 0u) << budget;
        CloseViewer();
        Opened = false;
    }
}

TEST_F(InProcessViewer, AScaleBeyondWhatIsHeldBringsTheWholePicture) {
    T.File("p/a.jpg", EncodeJpeg(3200, 2400, Photo));
    T.File("p/b.bmp", Bmp24(2000, 1500, Photo));
    const struct {
        const char* what;
        int steps; // Page Downs from the first picture: 1 reaches one decoded ahead
        uint32_t command;
        int32_t held; // the width held before the command; 0: the shown width
    } cases[] = {
        {"a fitted JPEG, 100 %", 0, ids::CmdActualSize, 1600},
        {"a fitted JPEG, Scale Up past its margin", 0, ids::CmdScaleUp, 1600},
        {"a BMP held as its reduced copy, 100 %", 1, ids::CmdActualSize, 0},
        {"a BMP held as its reduced copy, Scale Up", 1, ids::CmdScaleUp, 0},
    };
    for (const auto& c : cases) {
        Open({T.Path("p")});
        for (int i = 0; i < c.steps; ++i)
            Run("key PageDown\nidle\n");
        const PictureBuffer& p = Shown().Picture();
        ASSERT_NE(p.FullWidth, 0) << c.what;
        EXPECT_EQ(p.PictureWidth(), c.held ? c.held : p.ShownWidth()) << c.what;
        const int32_t full = p.FullWidth;
        const uint64_t whole = QueryPreload().DecodedWhole;
        Command(c.command);
        Paint();
        // The view stays as it is until the whole picture is there.
        EXPECT_EQ(RunningLoad(), LoadJob::WholeOfFirstLook) << c.what;
        EXPECT_NE(Shown().Picture().FullWidth, 0) << c.what;
        Run("idle\n");
        EXPECT_EQ(QueryPreload().DecodedWhole, whole + 1) << c.what;
        EXPECT_TRUE(Shown().Whole()) << c.what;
        EXPECT_EQ(Shown().Picture().PictureWidth(), full) << c.what;
        ExpectWholePixels(c.what);
        if (c.command == ids::CmdActualSize) {
            EXPECT_EQ(Shown().Picture().ShownWidth(), full) << c.what;
        }
        CloseViewer();
        Opened = false;
    }
}
