// Animated GIF and WebP in the pane: frames stepped exactly by the headless
// clock, the short-delay rule, loop counts, pausing, moving on, the slide
// show, decoding ahead, a damaged frame, and transparency on a dropped colour.
// These tests carry the label "thread" and also run under ThreadSanitizer.
#include "app/Animation.h"
#include "app/DecodeAhead.h"
#include "tests/app/InProcessViewer.h"
#include "tests/formats/MakePictures.h"

#include <webp/demux.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace qel;
using namespace qel::test;

namespace {

constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF;
constexpr uint32_t Grey = 0x404040; // the pane's colour given with -c
// The viewer takes the colour as a decimal number here: 0x404040 becomes 4210752.
const std::string GreyOption = std::to_string(Grey);

using Picture = std::function<uint32_t(int x, int y)>; // 0xRRGGBB, y from the top

// The right and bottom edges are outside: with left 2 and w 3, x = 4 is in and x = 5 is not.
bool In(int x, int y, int left, int top, int w, int h) {
    return x >= left && x < left + w && y >= top && y < top + h;
}

// 8 × 6: red all over (30 ms); a green 3 × 2 at (2, 1) for 10 ms, cleared
// to transparent after it; a blue 2 × 2 at (5, 3) for 70 ms.
std::string ThreeFrameGif(const TempTree& t, int loops) {
    // The bytes are indexes into the palette given to WriteGif below, one for each of the 8 × 6 =
    // 48 pixels; 0 is red.
    GifFrame a = Frame(0, 0, 8, 6, std::vector<uint8_t>(48, 0));
    // GIF delays count hundredths of a second, so 3 is 30 ms.
    a.Delay = 3;
    GifFrame b = Frame(2, 1, 3, 2, std::vector<uint8_t>(6, 1));
    b.Delay = 1;
    // Disposal takes effect when the next frame comes: b's area is emptied then, not refilled with
    // a's red. GifC expects the pane's colour there for this reason.
    b.Disposal = DISPOSE_BACKGROUND;
    GifFrame c = Frame(5, 3, 2, 2, std::vector<uint8_t>(4, 2));
    c.Delay = 7;
    const std::string path = t.Path("three.gif");
    WriteGif(path, 8, 6, {Red, Green, Blue, 0xFFFFFF}, {a, b, c}, loops);
    return path;
}

uint32_t GifA(int, int) {
    return Red;
}
uint32_t GifB(int x, int y) {
    return In(x, y, 2, 1, 3, 2) ? Green : Red;
}
// The cleared 3 × 2 and the blue 2 × 2 do not overlap, so the order of the two tests does not
// matter.
uint32_t GifC(int x, int y) {
    return In(x, y, 2, 1, 3, 2) ? Grey : In(x, y, 5, 3, 2, 2) ? Blue : Red;
}

// Two full frames, red then green, 50 ms each.
std::string TwoFrameGif(const TempTree& t, const std::string& name, int loops, int delay = 5) {
    GifFrame a = Frame(0, 0, 4, 4, std::vector<uint8_t>(16, 0));
    GifFrame b = Frame(0, 0, 4, 4, std::vector<uint8_t>(16, 1));
    // In hundredths of a second: the default 5 is 50 ms, and callers pass 10 or 30 for 100 or 300
    // ms.
    a.Delay = b.Delay = delay;
    const std::string path = t.Path(name);
    WriteGif(path, 4, 4, {Red, Green}, {a, b}, loops);
    return path;
}

// Turns a function giving 0xAARRGGBB into rows from the top, four bytes a pixel in the order R, G,
// B, A. Opaque green, 0xFF00FF00, becomes 00 FF 00 FF.
std::vector<uint8_t> Rgba(int w, int h, const std::function<uint32_t(int, int)>& argb) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = argb(x, y);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
            p[3] = uint8_t(c >> 24);
        }
    return px;
}

// libwebp's own decode of every frame, composed on background.
std::vector<std::vector<uint32_t>> LibWebpFrames(const std::string& path, uint32_t background) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // WebPData only points into bytes, so bytes has to live until the decoder is deleted.
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // This byte order makes p[0] red below; the loop that packs 0xRRGGBB depends on it.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(dec, &info);
    std::vector<std::vector<uint32_t>> frames;
    while (WebPAnimDecoderHasMoreFrames(dec)) {
        // The canvas belongs to the decoder and is reused for the next frame, so its pixels are
        // copied into f before the loop goes on.
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        WebPAnimDecoderGetNext(dec, &canvas, &timestamp);
        std::vector<uint32_t> f;
        for (uint32_t i = 0; i < info.canvas_width * info.canvas_height; ++i) {
            const uint8_t* p = canvas + i * 4;
            // The test frames are opaque or clear: no rounding to agree on.
            f.push_back(p[3] == 0 ? background : uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
        }
        frames.push_back(std::move(f));
    }
    WebPAnimDecoderDelete(dec);
    return frames;
}

// The fixture judges playback by what is on the screen. Screen takes a screenshot and finds the
// picture's rectangle in it, Look::At maps a picture pixel to a screen pixel, and Shows compares
// the whole picture with a function of x and y. The tests alternate Wait and Shows, and their sums
// only come out if a screenshot takes no virtual time.
class Animation : public InProcessViewer {
  protected:
    // A screenshot, and the shown picture's pixel (x, y) in it (y from the top).
    struct Look {
        Shot S;
        // In desktop coordinates once Screen has mapped it, with y counted upwards as Presentation
        // Manager does.
        RECTL R{};
        int W = 0, H = 0;
        // Samples the middle of the area a picture pixel covers, so the scale does not matter: 4
        // pixels shown 40 wide put x = 1 at 3 * 40 / 8 = 15, the middle of 10 to 19. W and H must
        // not be 0.
        uint32_t At(int x, int y) const {
            const LONG cw = R.xRight - R.xLeft, ch = R.yTop - R.yBottom;
            // yTop lies one above the topmost row, hence the 1 taken off, and y is subtracted
            // because the picture counts down while the desktop counts up.
            return S.At(R.xLeft + LONG((2 * x + 1) * cw / (2 * W)),
                        R.yTop - 1 - LONG((2 * y + 1) * ch / (2 * H)));
        }
    };
    Look Screen() {
        // The counter gives each screenshot of a test its own file, so a later one does not
        // overwrite an earlier one.
        const std::string path = T.Path("shot" + std::to_string(++Shots) + ".png");
        Run("screenshot " + path + "\n");
        Look l;
        l.S = ReadShot(path);
        l.R = TheViewer->PictureRectInPane();
        // A RECTL is laid out as two points, lower left and upper right, so both corners are
        // mapped in one call with a count of 2.
        WinMapWindowPoints(TheViewer->PaneWindow, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&l.R), 2);
        l.W = Shown().Picture().PictureWidth();
        // The height may carry a sign; here it serves as a number of rows.
        l.H = std::abs(Shown().Picture().PictureHeight());
        return l;
    }
    // The pixels that differ from expected, with the first one named.
    ::testing::AssertionResult Shows(const Picture& expected) {
        // One screenshot serves all the pixels, so they belong to the same moment of the
        // animation.
        const Look l = Screen();
        int wrong = 0;
        std::string first;
        for (int y = 0; y < l.H; ++y)
            for (int x = 0; x < l.W; ++x)
                if (l.At(x, y) != expected(x, y) && wrong++ == 0) {
                    char text[64];
                    std::snprintf(text, sizeof text, "(%d, %d) is %06X, not %06X", x, y, l.At(x, y),
                                  expected(x, y));
                    first = text;
                }
        // Tested before the count: with an empty picture the loops compare nothing, and wrong == 0
        // would pass for success.
        if (l.W == 0 || l.H == 0) return ::testing::AssertionFailure() << "no picture shown";
        if (wrong == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong << " pixels differ: " << first;
    }
    static void Wait(int ms) { Run("wait " + std::to_string(ms) + "\n"); }
    int Shots = 0;
};

// One row of a timetable. WaitMs counts from the row before, not from the start, so a row put in
// or taken out shifts all that follow.
struct Step {
    int WaitMs;
    Picture Expected;
    const char* What;
};

TEST_F(Animation, AGifStepsFrameByFrameOnTheVirtualClock) {
    // Loop count 0 repeats forever. The grey pane makes the cleared area differ from all the GIF's
    // own colours.
    Open({"-c", GreyOption, ThreeFrameGif(T, 0)});
    // Seen from the start, the looks fall at 0, 29, 30, 129, 130, 199, 200 and 230 ms. One play
    // lasts 30 + 100 + 70 = 200 ms, and most changes are checked on both sides of their
    // millisecond.
    const std::vector<Step> steps = {
        {0, GifA, "the first frame"},
        {29, GifA, "1 ms before its 30 ms end"},
        {1, GifB, "the second frame"},
        {99, GifB, "its 10 ms count as 100 ms"},
        {1, GifC, "the third, the second's area cleared to the pane's colour"},
        {69, GifC, "1 ms before its 70 ms end"},
        {1, GifA, "forever: the first frame again"},
        {30, GifB, "and on"},
    };
    for (const Step& s : steps) {
        Wait(s.WaitMs);
        EXPECT_TRUE(Shows(s.Expected)) << s.What;
    }
    EXPECT_TRUE(QueryAnimation().Playing);
    // The play under way counts too: at 230 ms the first has ended and the second is running.
    EXPECT_EQ(QueryAnimation().Plays, 2);
}

TEST_F(Animation, AWebpStepsFrameByFrameAsLibwebpDecodesIt) {
    constexpr int w = 12, h = 8;
    const std::string path = T.Path("anim.webp");
    WriteAnimatedWebp(
        path, w, h,
        {Rgba(w, h, [](int, int) { return 0xFF000000 | Red; }),
         Rgba(w, h, [](int x, int) { return 0xFF000000 | (x < 6 ? Green : Red); }),
         Rgba(w, h, [](int x, int y) { return In(x, y, 4, 2, 4, 4) ? 0 : 0xFF000000 | Blue; })},
        {40, 5, 60});
    // The expected pixels come from libwebp itself, composed on the same grey as the pane gets, so
    // the viewer's own composition is measured against an independent one.
    const std::vector<std::vector<uint32_t>> lib = LibWebpFrames(path, Grey);
    ASSERT_EQ(lib.size(), 3u);
    auto frame = [&](size_t i) -> Picture {
        // The returned function holds lib by reference and i by value: lib must outlive the steps,
        // while i would be gone after the call.
        return [&lib, i](int x, int y) { return lib[i][size_t(y) * w + size_t(x)]; };
    };
    Open({"-c", GreyOption, path});
    const std::vector<Step> steps = {
        {0, frame(0), "the first frame"},
        {39, frame(0), "1 ms before its 40 ms end"},
        {1, frame(1), "the second frame"},
        {99, frame(1), "its 5 ms count as 100 ms"},
        {1, frame(2), "the third, clear where the pane's colour shows"},
        {60, frame(0), "forever: the first again"},
    };
    for (const Step& s : steps) {
        Wait(s.WaitMs);
        EXPECT_TRUE(Shows(s.Expected)) << s.What;
    }
}

TEST(AnimationDelay, UnderTwentyMillisecondsCountsAsOneHundred) {
    // 19 and 20 are the two sides of the limit: 19 still becomes 100, and 20 is kept as it is.
    const std::pair<int, int> cases[] = {{0, 100}, {10, 100}, {19, 100}, {20, 20}, {70, 70}};
    for (const auto& [file, shown] : cases)
        EXPECT_EQ(ShownDelay(file), shown) << file;
}

TEST_F(Animation, PlaysAsOftenAsTheFileSaysThenTheLastFrameStays) {
    const std::string webp = T.Path("thrice.webp");
    // The last argument, 3, is the number of plays in all. The GIF's count is that of repeats, so
    // 1 there gives two plays.
    WriteAnimatedWebp(webp, 4, 4,
                      {Rgba(4, 4, [](int, int) { return 0xFF000000 | Red; }),
                       Rgba(4, 4, [](int, int) { return 0xFF000000 | Green; })},
                      {50, 50}, 3);
    const struct {
        std::string File;
        int Plays;
    } cases[] = {
        {TwoFrameGif(T, "once.gif", -1), 1}, // no loop extension
        {TwoFrameGif(T, "twice.gif", 1), 2}, // repeated once
        {webp, 3},
    };
    Open({cases[0].File, cases[1].File, cases[2].File});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_EQ(Name(), c.File);
        for (int play = 0; play < c.Plays; ++play) {
            // The first wait is half a frame, so the looks come at 25, 75, 125 ms and so on,
            // always 25 ms from the nearest change.
            Wait(play == 0 ? 25 : 50);
            EXPECT_TRUE(Shows([](int, int) { return Red; })) << "play " << play;
            Wait(50);
            EXPECT_TRUE(Shows([](int, int) { return Green; })) << "play " << play;
        }
        // Passes the end of the last play: for the file played once this is 125 ms, and its second
        // frame ended at 100 ms.
        Wait(50);
        EXPECT_FALSE(QueryAnimation().Playing);
        EXPECT_EQ(QueryAnimation().Plays, c.Plays);
        Wait(1000);
        EXPECT_TRUE(Shows([](int, int) { return Green; }));
        Run("key PageDown\nidle\n");
    }
}

TEST_F(Animation, SpaceAndAClickPauseAndResumeUnlessASlideShowRuns) {
    Open({TwoFrameGif(T, "pause.gif", 0, 10)});
    auto red = [](int, int) { return Red; };
    auto green = [](int, int) { return Green; };
    // 60 of the first frame's 100 ms are used up before the pause. The waits of 39 and 1 ms after
    // it complete the 100, which shows that the pause neither restarts nor uses up the delay.
    Wait(60);
    Run("key Space\n");
    EXPECT_TRUE(QueryAnimation().Paused);
    Wait(1000);
    EXPECT_TRUE(Shows(red)) << "paused";
    Run("key Space\n");
    Wait(39);
    EXPECT_TRUE(Shows(red)) << "the 40 ms left of its delay";
    Wait(1);
    EXPECT_TRUE(Shows(green));

    // A click on the picture does the same.
    const Look l = Screen();
    // Clicks are given in desktop coordinates, which Screen has already produced for l.R. The same
    // point serves for both clicks.
    const POINTL centre{(l.R.xLeft + l.R.xRight) / 2, (l.R.yBottom + l.R.yTop) / 2};
    Run("click " + std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n");
    EXPECT_TRUE(QueryAnimation().Paused);
    Wait(500);
    EXPECT_TRUE(Shows(green));
    Run("click " + std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n");
    EXPECT_FALSE(QueryAnimation().Paused);
    // The click paused green just as it began, so its full 100 ms are left after the second click.
    Wait(100);
    EXPECT_TRUE(Shows(red));

    // With a slide show on, Space stops the show and the animation plays on.
    Command(ids::CmdPlay);
    ASSERT_TRUE(TheViewer->SlideShowOn);
    // One key press has one effect: it ends the show and does not also pause the animation.
    Run("key Space\n");
    EXPECT_FALSE(TheViewer->SlideShowOn);
    EXPECT_FALSE(QueryAnimation().Paused);
    EXPECT_TRUE(QueryAnimation().Playing);
}

TEST_F(Animation, PageDownMovesOnAtOnceAndComingBackStartsAgain) {
    const std::string gif = TwoFrameGif(T, "a.gif", 0, 10);
    const std::string bmp = T.File("b.bmp", Bmp24(4, 4, [](int, int) { return Blue; }));
    Open({gif, bmp});
    // 50 ms into the second frame, so a return to red below proves a fresh start and not a resumed
    // one.
    Wait(150);
    ASSERT_TRUE(Shows([](int, int) { return Green; }));
    Run("key PageDown\n");
    EXPECT_FALSE(QueryAnimation().Playing);
    EXPECT_EQ(Name(), bmp);
    Wait(1000);
    EXPECT_TRUE(Shows([](int, int) { return Blue; })) << "no frame of the GIF came after";
    Run("key PageUp\n");
    EXPECT_TRUE(Shows([](int, int) { return Red; })) << "the first frame, not the one left";
    // The first frame gets its full delay again; the 50 ms left over from before would have
    // changed it sooner.
    Wait(100);
    EXPECT_TRUE(Shows([](int, int) { return Green; }));
}

TEST_F(Animation, TheSlideShowPlaysTheAnimationForItsCycle) {
    const std::string gif = TwoFrameGif(T, "a.gif", 0, 30);
    const std::string bmp = T.File("b.bmp", Bmp24(4, 4, [](int, int) { return Blue; }));
    Open({"-p", gif, bmp}); // -p: the show starts at once, 1 s a picture
    // The frames last 300 ms: green at 300, red again at 600, green at 900. The show's cycle ends
    // at 1000 ms, in the middle of a frame and of the endless loop.
    Wait(300);
    EXPECT_TRUE(Shows([](int, int) { return Green; }));
    Wait(300);
    EXPECT_TRUE(Shows([](int, int) { return Red; }));
    EXPECT_EQ(Name(), gif);
    Wait(400);
    Run("idle\n");
    EXPECT_EQ(Name(), bmp);
    EXPECT_FALSE(QueryAnimation().Playing);
}

TEST_F(Animation, APictureDecodedAheadShowsItsFirstFrameAndThenPlays) {
    const std::string bmp = T.File("a.bmp", Bmp24(4, 4, [](int, int) { return Blue; }));
    const std::string gif = TwoFrameGif(T, "b.gif", 0, 10);
    Open({bmp, gif});
    const PreloadState ahead = QueryPreload();
    // Without this the test would also pass with an ordinary load at PageDown, and would say
    // nothing about decoding ahead.
    ASSERT_NE(std::find(ahead.Ready.begin(), ahead.Ready.end(), gif), ahead.Ready.end());
    Run("key PageDown\n");
    EXPECT_TRUE(Shows([](int, int) { return Red; }));
    // Time spent ready in a spare buffer does not count as playing; the 100 ms start when the
    // picture is shown.
    EXPECT_EQ(QueryAnimation().Frame, 0);
    Wait(100);
    EXPECT_TRUE(Shows([](int, int) { return Green; }));
}

// Three frames of noise, 100 ms each, the third one damaged: a GIF cut in
// it, a WebP with its coded data overwritten.
TEST_F(Animation, ADamagedFrameStopsAtTheLastGoodOneWithItsMessage) {
    // Noise hardly compresses, so each frame has long coded data for the damage to hit. The seed
    // differs by frame, which makes the frames distinguishable, and is fixed, so the files are the
    // same in each run.
    auto noise = [](int frame) {
        std::vector<uint8_t> indexes(64 * 64);
        uint32_t seed = 12345u + uint32_t(frame);
        for (uint8_t& n : indexes) {
            // Unsigned arithmetic wraps by definition. The upper bits are used because the lowest
            // ones of such a generator repeat after a few steps.
            seed = seed * 1103515245u + 12345u;
            n = uint8_t((seed >> 16) % 3);
        }
        return indexes;
    };
    const uint32_t colours[] = {Red, Green, Blue};
    std::vector<GifFrame> gifFrames;
    std::vector<std::vector<uint8_t>> webpFrames;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> n = noise(i);
        gifFrames.push_back(Frame(0, 0, 64, 64, n));
        webpFrames.push_back(Rgba(
            64, 64, [&](int x, int y) { return 0xFF000000 | colours[n[size_t(y * 64 + x)]]; }));
    }
    const std::string gif = T.Path("cut.gif");
    WriteGif(gif, 64, 64, {Red, Green, Blue, 0xFFFFFF}, gifFrames, 0);
    // 64 × 64 pixels of three colours need some 800 bytes at least, so cutting 200 from the end
    // lands inside the third frame and leaves the first two whole.
    std::filesystem::resize_file(gif, std::filesystem::file_size(gif) - 200);
    const std::string webp = T.Path("damaged.webp");
    WriteAnimatedWebp(webp, 64, 64, webpFrames);
    {
        // The inner block closes the stream, and so writes the change out, before the viewer opens
        // the file.
        std::fstream f(webp, std::ios::in | std::ios::out | std::ios::binary);
        // Reading through the buffer's iterators does not set the stream's end or fail state, so
        // the seek and the write below still work.
        const std::string bytes((std::istreambuf_iterator<char>(f)), {});
        // Each search starts one past the last hit, so three rounds end at the third frame's
        // chunk.
        size_t at = 0;
        for (int i = 0; i < 3; ++i)
            at = bytes.find("ANMF", at + 1);
        ASSERT_NE(at, std::string::npos);
        // Past the frame's header and its VP8L header: the coded picture.
        f.seekp(std::streamoff(at + 8 + 16 + 8 + 5));
        // Overwriting in place keeps the file's length and all chunk sizes valid, so the frame is
        // still found and fails in its decode.
        f.write(std::string(40, '\xFF').data(), 40);
    }
    Open({gif, webp});
    for (const std::string& file : {gif, webp}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(Name(), file);
        // The damage does not count yet: the load is done with the first frame, and turns Partial
        // below when the third one is due.
        EXPECT_TRUE(Shown().Result().IsDone());
        const Look first = Screen();
        Wait(100);
        const Look second = Screen();
        // Takes a new screenshot and compares it with the kept one; a difference means that the
        // animation has moved on.
        EXPECT_FALSE(Shows([&](int x, int y) { return first.At(x, y); })) << "a second frame";
        Wait(100);
        EXPECT_FALSE(QueryAnimation().Playing);
        EXPECT_EQ(Shown().Result().Status, LoadStatus::Partial);
        EXPECT_FALSE(Shown().Result().Reason.empty());
        // Frames count from 0, so 1 is the second, the last good one.
        EXPECT_EQ(QueryAnimation().Frame, 1);
        EXPECT_TRUE(Shows([&](int x, int y) { return second.At(x, y); })) << "the second stays";
        Run("key PageDown\nidle\n");
    }
}

// Flat frames through lossy coders: every pixel near the colour.
::testing::AssertionResult Near(uint32_t shown, uint32_t colour) {
    // Compares blue, green and red apart, each within 16 inclusive. 0xF01008 passes for red, with
    // differences of 15, 16 and 8.
    for (int shift : {0, 8, 16})
        if (std::abs(int(shown >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 16)
            return ::testing::AssertionFailure() << std::hex << shown << " is not near " << colour;
    return ::testing::AssertionSuccess();
}

// AVIF and JPEG XL frames are whole pictures: red, green, blue, 100 ms each,
// an image sequence from avifenc, an animation cjxl made of a GIF.
TEST_F(Animation, AvifAndJpegXlAnimationsStepWholeFrames) {
    const uint32_t colours[] = {Red, Green, Blue};
    // 10 frames a second give each picture the 100 ms the steps below count on; -s 10 is the
    // encoder's fastest setting.
    std::vector<std::string> avifenc = {"/usr/bin/avifenc", "-s", "10", "--fps", "10"};
    std::vector<GifFrame> frames;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> rgba =
            Rgba(16, 16, [&](int, int) { return 0xFF000000 | colours[i]; });
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = 16;
        image.format = PNG_FORMAT_RGBA;
        const std::string png = T.Path("frame" + std::to_string(i) + ".png");
        // The first 0 keeps the data as 8-bit, the second lets libpng take the row length from the
        // width, and no colour map is needed for RGBA.
        ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, rgba.data(), 0, nullptr));
        avifenc.push_back(png);
        frames.push_back(Frame(0, 0, 16, 16, std::vector<uint8_t>(256, uint8_t(i))));
    }
    const std::string avif = T.Path("a.avif"), gif = T.Path("source.gif"), jxl = T.Path("b.jxl");
    // The inputs were added in the loop, in frame order; the output comes last.
    avifenc.insert(avifenc.end(), {"-o", avif});
    // An encoder that is absent or fails ends the test here, before the viewer is given a file
    // that does not exist.
    ASSERT_EQ(RunProgram(avifenc, T.Path("enc.out"), T.Path("enc.err")).code, 0);
    WriteGif(gif, 16, 16, {Red, Green, Blue}, frames, 0);
    ASSERT_EQ(RunProgram({"/usr/bin/cjxl", gif, jxl}, T.Path("enc.out"), T.Path("enc.err")).code,
              0);
    Open({avif, jxl});
    for (const std::string& file : {avif, jxl}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(Name(), file);
        const struct {
            int WaitMs;
            uint32_t Colour;
        } steps[] = {{0, Red}, {99, Red}, {1, Green}, {100, Blue}, {100, Red}};
        // The looks fall at 0, 99, 100, 200 and 300 ms, the last one in the second play.
        for (const auto& step : steps) {
            Wait(step.WaitMs);
            const Look l = Screen();
            // Every fifth pixel is enough for flat frames: 0, 5, 10 and 15 each way give 16
            // samples that include all four corners.
            for (int y = 0; y < l.H; y += 5)
                for (int x = 0; x < l.W; x += 5)
                    ASSERT_TRUE(Near(l.At(x, y), step.Colour)) << "after " << step.WaitMs;
        }
        EXPECT_TRUE(QueryAnimation().Playing) << "both loop forever";
        Run("key PageDown\nidle\n");
    }
}

// A transparent GIF and WebP: the area without colour shows the pane's.
TEST_F(Animation, ADroppedColourRecomposesTransparencyAndDecodesAheadAgain) {
    GifFrame f = Frame(0, 0, 4, 4, {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0});
    // Index 1 marks the middle 2 × 2, so its palette entry, green, must not appear on the screen.
    f.Transparent = 1;
    const std::string gif = T.Path("a.gif");
    WriteGif(gif, 4, 4, {Red, Green}, {f});
    const std::string webp = T.Path("b.webp");
    WriteWebp(webp, 4, 4,
              Rgba(4, 4, [](int x, int y) { return In(x, y, 1, 1, 2, 2) ? 0u : 0xFF000000 | Red; }),
              true);
    // Builds the expected picture for a given background: both files have the same clear middle,
    // so one function serves for both.
    auto on = [](uint32_t background) -> Picture {
        return [background](int x, int y) { return In(x, y, 1, 1, 2, 2) ? background : Red; };
    };
    Open({gif, webp});
    // No -c is given here, so the pane starts out white.
    EXPECT_TRUE(Shows(on(0xFFFFFF)));
    const Look l = Screen();
    // The drop goes to the pointer's place, so the pointer is first moved onto the picture's lower
    // left pixel, which lies in the pane.
    Run("move " + std::to_string(l.R.xLeft) + " " + std::to_string(l.R.yBottom) +
        "\ndropcolor #00FFFF\nidle\n");
    EXPECT_TRUE(Shows(on(0x00FFFF))) << "the shown GIF";
    Run("key PageDown\n");
    EXPECT_TRUE(Shows(on(0x00FFFF))) << "the WebP decoded ahead on white";
}

} // namespace
