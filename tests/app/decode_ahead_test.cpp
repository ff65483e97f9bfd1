// Decoding ahead and the first look: the same titles and screens with and
// without them, a file rewritten after its decode ahead, the budget, cancels,
// and a large JPEG shown reduced before its whole picture replaces it in place.
// These tests carry the label "thread" and also run under ThreadSanitizer.
#include "app/DecodeAhead.h"
#include "app/MainWindow.h"
#include "platform/pm/DragHost.h"
#include "tests/app/InProcessViewer.h"
#include "tests/support/HostileFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

using namespace qel;
using namespace qel::test;

namespace {

// Something like a photograph: smooth colour with fine detail.
uint32_t Scene(int x, int y) {
    // Red and green climb to 254 across 1600 x 1200 and start again from 0 beyond that. Blue is
    // 200 or 40 in blocks of 7 x 5 pixels, never 255, so no pixel is pure white; PictureSeen tells
    // picture from background by that.
    const int r = (x * 255 / 1600) & 0xFF, g = (y * 255 / 1200) & 0xFF;
    const int b = ((x / 7 + y / 5) % 2) ? 200 : 40;
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

std::string Jpeg(int w, int h, bool grey = false) {
    return EncodeJpeg(w, h, Scene, {grey});
}

std::string Png(const std::string& path, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Takes every fifth point of the scene, so a 300 x 200 picture spans 1500 x 1000 of
            // it.
            const uint32_t p = Scene(x * 5, y * 5);
            // k = 0 shifts by 16 and gives red, the first byte of PNG_FORMAT_RGB.
            for (int k = 0; k < 3; ++k)
                px[(size_t(y) * w + x) * 3 + size_t(k)] = png_byte(p >> (16 - 8 * k));
        }
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr));
    return path;
}

// A folder of every outcome: JPEG (large, grey), PNG, BMP, a broken file and
// a JPEG cut short.
void MixedFolder(const TempTree& t) {
    t.File("p/a.jpg", Jpeg(1600, 1200));
    Png(t.Path("p/b.png"), 300, 200);
    t.File("p/c.bmp", Bmp24(400, 300, Scene));
    // The name promises a JPEG and the content is none, so this load fails, while e.jpg below has
    // a good start and fails only part of the way through.
    t.File("p/d.jpg", "not a picture at all");
    const std::string cut = Jpeg(900, 700);
    t.File("p/e.jpg", cut.substr(0, cut.size() * 3 / 5));
    t.File("p/f.jpg", Jpeg(800, 600, true));
}

// An 8-bit palette PNG of four colours (0xRRGGBB) in squares; with no colours
// it has no PLTE chunk and shows the palette the decoder read last.
std::string PalettePng(int w, int h, const std::vector<uint32_t>& colours) {
    std::string rows;
    for (int y = 0; y < h; ++y) {
        // Each PNG row starts with its filter byte; 0 means the row is stored unfiltered.
        rows += '\0';
        for (int x = 0; x < w; ++x)
            rows += char((x / 8 + y / 8) % 4);
    }
    // compressBound gives the largest size the result can have. compress then sets size to the
    // real length, and the string is cut to it.
    std::string packed(compressBound(uLong(rows.size())), '\0');
    uLongf size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    packed.resize(size);
    std::string ihdr = hostile::Be32(uint32_t(w)) + hostile::Be32(uint32_t(h));
    // Bit depth 8, colour type 3 (palette), then the standard compression and filter methods and
    // no interlacing.
    ihdr += std::string{char(8), char(3), 0, 0, 0};
    std::string plte;
    for (uint32_t c : colours)
        plte += std::string{char(c >> 16), char(c >> 8), char(c)};
    // PNG wants PLTE ahead of IDAT. With no colours the chunk is left out altogether, not written
    // empty.
    return std::string("\x89PNG\r\n\x1a\n", 8) + hostile::PngChunk("IHDR", ihdr) +
           (plte.empty() ? "" : hostile::PngChunk("PLTE", plte)) +
           hostile::PngChunk("IDAT", packed) + hostile::PngChunk("IEND", "");
}

// Palette images, two of them without a palette of their own.
void PaletteFolder(const TempTree& t) {
    // The two without colours stand at both ends, next to red and blue, so what they show depends
    // on which picture lent them its palette.
    t.File("p/0.png", PalettePng(64, 48, {}));
    t.File("p/1.png", PalettePng(64, 48, {0xFF0000, 0x800000, 0xFF8080, 0x400000}));
    t.File("p/2.png", PalettePng(64, 48, {0x00FF00, 0x008000, 0x80FF80, 0x004000}));
    t.File("p/3.png", PalettePng(64, 48, {0x0000FF, 0x000080, 0x8080FF, 0x000040}));
    t.File("p/4.png", PalettePng(64, 48, {}));
}

// Toolbar buttons and the settings dialog's slider on the default desktop.
struct Clicks {
    std::string ScaleUp, ScaleDown, Fit, Settings, Slider;
};

// Asks the viewer itself where its buttons are. The static keeps the answer, so the two extra runs
// happen once per process, at the first call.
const Clicks& Buttons() {
    static const Clicks clicks = [] {
        TempTree t;
        const ViewerRun main = RunViewer(t, "print tree\n", {});
        Clicks c{ClickOn(main.Find("#5 12003")), ClickOn(main.Find("#5 12004")),
                 ClickOn(main.Find("#5 12005")), ClickOn(main.Find("#5 12012")), ""};
        // The slider exists only while the dialog is open, so this second run clicks the Settings
        // button found by the first, and Escape closes the dialog again.
        const ViewerRun dialog = RunViewer(t, c.Settings + "print tree\nkey Escape\n", {});
        c.Slider = ClickOn(dialog.Find("#38 13006"));
        return c;
    }();
    return clicks;
}

// The whole picture's width, of a picture held at its shown size too.
int32_t WholeWidth() {
    const PictureBuffer& p = Shown().Picture();
    return p.FullWidth ? p.FullWidth : p.PictureWidth();
}

// Every picture decoded whole, as with QEL_SCALED_DECODE=0, while it lives.
struct WholeDecodes {
    WholeDecodes() { SetScaledDecode(false); }
    ~WholeDecodes() { SetScaledDecode(true); }
    WholeDecodes(const WholeDecodes&) = delete;
    WholeDecodes& operator=(const WholeDecodes&) = delete;
};

} // namespace

TEST(DecodeAhead, TheSameTitlesAndScreensWithAndWithout) {
    const Clicks& b = Buttons();
    const std::string gamma = b.Settings + b.Slider + "key End\nkey Enter\n";
    const struct {
        const char* what;
        std::string script; // SHOT stands for the next screenshot's name
        void (*folder)(const TempTree&) = MixedFolder;
    } cases[] = {
        {"steps both ways",
         "key PageDown\nkey PageDown\nSHOT\nkey PageDown\nkey PageDown\nSHOT\nkey PageDown\n"
         "key PageDown\nkey PageDown\nSHOT\nkey PageUp\nkey PageUp\nSHOT\nkey PageUp\nSHOT\n"},
        {"scale and fit",
         b.ScaleDown + b.ScaleDown + "SHOT\nkey PageDown\n" + b.ScaleUp + b.ScaleUp + b.ScaleUp +
             "key PageDown\nSHOT\nkey PageUp\nkey PageUp\nSHOT\n" + b.Fit +
             "key PageDown\nkey PageDown\nSHOT\n" + b.ScaleDown + "key PageUp\nSHOT\n"},
        {"slide show",
         "key Ctrl+r\nwait 1000\nprint title\nwait 1000\nSHOT\nwait 1000\nprint title\n"
         "key PageUp\nwait 1000\nSHOT\nwait 1000\nprint title\nwait 1000\nSHOT\nkey Space\n"
         "wait 3000\nSHOT\n"},
        {"gamma", "key PageDown\n" + gamma +
                      "SHOT\nkey PageDown\nSHOT\nkey PageDown\nkey PageDown\n" +
                      "SHOT\nkey PageUp\nkey PageUp\nkey PageUp\nSHOT\nkey PageUp\nSHOT\n"},
        {"colour and drop", "key PageDown\nmove 500 400\ndropcolor #204060\nkey PageDown\nSHOT\n"
                            "drop DIR/p/f.jpg\nSHOT\nkey PageDown\nSHOT\n"},
        // Back to 1 (kept) after 3 was decoded ahead: 0 and 4, decoded ahead
        // from there, are lent 1's red as a step from 1 lends it.
        {"borrowed palettes",
         "SHOT\nkey PageDown\nkey PageDown\nkey PageUp\nkey PageUp\nSHOT\nkey PageUp\nSHOT\n"
         "key PageUp\nSHOT\nkey PageDown\nkey PageDown\nkey PageDown\nSHOT\n",
         PaletteFolder},
    };
    for (const auto& c : cases) {
        TempTree t;
        c.folder(t);
        std::vector<ViewerRun> runs;
        std::vector<std::vector<Shot>> shots;
        for (const char* preload : {"--", "--preload-megabytes=0"}) {
            std::string script;
            int n = 0;
            for (size_t at = 0, next; at < c.script.size(); at = next + 1) {
                next = c.script.find('\n', at);
                std::string line = c.script.substr(at, next - at);
                if (line == "SHOT")
                    line = "print title\nscreenshot " + t.Path(std::to_string(n++) + ".png");
                if (const size_t dir = line.find("DIR"); dir != std::string::npos)
                    line.replace(dir, 3, t.Root);
                script += line + "\n";
            }
            runs.push_back(RunViewer(t, script, {preload, t.Path("p")}));
            ASSERT_EQ(runs.back().Code, 0) << c.what << ": " << runs.back().Err;
            shots.emplace_back();
            for (int i = 0; i < n; ++i)
                shots.back().push_back(ReadShot(t.Path(std::to_string(i) + ".png")));
        }
        EXPECT_EQ(runs[0].Titles, runs[1].Titles) << c.what;
        // The library's lines too, each when its picture is shown.
        EXPECT_EQ(runs[0].Out, runs[1].Out) << c.what;
        ASSERT_EQ(shots[0].size(), shots[1].size());
        for (size_t i = 0; i < shots[0].size(); ++i) {
            ASSERT_GT(shots[0][i].Width, 0) << c.what;
            EXPECT_TRUE(shots[0][i].Pixels == shots[1][i].Pixels)
                << c.what << ": screenshot " << i << " differs";
        }
    }
}

TEST(DecodeAhead, AMessageOfTheLibraryComesWhenItsPictureIsShown) {
    TempTree t;
    t.File("p/a.bmp", Bmp24(40, 30, Flat));
    // Half the bytes keep the headers, so the library decodes what is there and complains where
    // the data ends.
    const std::string cut = Jpeg(200, 160);
    t.File("p/b.jpg", cut.substr(0, cut.size() / 2));
    const ViewerRun r = RunViewer(t, "print title\nkey PageDown\nprint title\n", {t.Path("p")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The decode ahead of b meets the end of its data while a is still shown, yet the library's
    // line must stand between the two titles. The titles are taken from the same output, so this
    // checks the order and not their text.
    EXPECT_EQ(r.Out, "title: " + r.Titles[0] +
                         "\nPremature end of JPEG file\ntitle: " + r.Titles[1] + "\n");
}

TEST_F(InProcessViewer, StepsShowTheReadyPictureWithTheOutcomeOfItsLoad) {
    const std::string a = T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string cut = Jpeg(200, 160);
    const std::string b = T.File("p/b.jpg", cut.substr(0, cut.size() / 2));
    const std::string c = T.File("p/c.bmp", "broken");
    Open({T.Path("p")});
    EXPECT_EQ(QueryPreload().Ready, std::vector<std::string>{b}) << "the next one, after a start";
    Command(ids::CmdNext);
    EXPECT_EQ(QueryPreload().Ready, std::vector<std::string>{a}) << "b swapped in, a kept";
    EXPECT_EQ(Shown().Name(), b);
    EXPECT_EQ(Shown().Result().Status, LoadStatus::Partial);
    EXPECT_NE(Shown().Result().Reason, "");
    Run("idle\n");
    Command(ids::CmdNext);
    EXPECT_EQ(Shown().Name(), c);
    EXPECT_TRUE(Shown().Result().IsFailed());
    EXPECT_EQ(Shown().Result().Reason, "not a BMP file");
    Run("idle\n");
    // Backwards now, to b (kept): a is the next one that way and still there;
    // c failed, so it is not kept but loaded again when it is shown again.
    Command(ids::CmdPrevious);
    EXPECT_EQ(Shown().Name(), b);
    EXPECT_EQ(Shown().Result().Status, LoadStatus::Partial);
    Run("idle\n");
    EXPECT_EQ(QueryPreload().Ready, std::vector<std::string>{a});
    EXPECT_EQ(QueryPreload().Buffers, 3);
}

TEST_F(InProcessViewer, APictureDecodedAheadBringsItsReducedCopy) {
    T.File("p/a.bmp", Bmp24(1600, 1200, Scene));
    T.File("p/b.bmp", Bmp24(1200, 1600, Scene));
    for (const bool scaled : {false, true}) {
        std::optional<WholeDecodes> whole;
        if (!scaled) whole.emplace();
        Open({T.Path("p")});
        for (int step = 0; step < 3; ++step) {
            Command(ids::CmdNext);
            // The paint finds the copy of the shown size made, or the picture
            // held as that copy: it draws at once.
            const PictureBuffer& p = Shown().Picture();
            const bool held = p.FullWidth != 0 && p.PictureWidth() == p.ShownWidth();
            // The first step's picture was decoded ahead; the next one is
            // the picture just left, kept whole.
            if (scaled && step == 0)
                EXPECT_TRUE(held) << p.PictureWidth() << " for " << p.ShownWidth();
            else
                EXPECT_TRUE(held || Shown().Reduced().Ready(p)) << step;
            Run("idle\n");
        }
        CloseViewer();
        Opened = false;
    }
}

TEST_F(InProcessViewer, AFileRewrittenSinceItsDecodeAheadIsDecodedAgain) {
    // Either sign alone must be enough. At 40 x 30 both versions have 54 + 120 * 30 = 3654 bytes
    // and the time moves by 2 seconds; at 48 x 30 the file grows to 54 + 144 * 30 = 4374 bytes and
    // gets its old time back.
    const struct {
        const char* what;
        int32_t width;
        bool sameTime; // the same size: only the modification time tells
    } cases[] = {{"same size, new time", 40, false}, {"new size", 48, true}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "p" + std::to_string(n++);
        const std::string a = T.File(folder + "/a.bmp", Bmp24(40, 30, Flat));
        const std::string b =
            T.File(folder + "/b.bmp", Bmp24(40, 30, [](int, int) { return 0x0000FFu; }));
        Open({std::filesystem::path(a).parent_path().string()});
        // The blue version has to be ready before the file is rewritten, or the step would have
        // nothing stale to refuse.
        ASSERT_EQ(QueryPreload().Ready, std::vector<std::string>{b}) << c.what;
        const auto time = std::filesystem::last_write_time(b);
        T.File(std::filesystem::relative(b, T.Root).string(),
               Bmp24(c.width, 30, [](int, int) { return 0xFF0000u; }));
        // Set by hand in both cases, as the time left by the rewrite depends on the clock and on
        // how finely the file system keeps it.
        std::filesystem::last_write_time(b, c.sameTime ? time : time + std::chrono::seconds(2));
        Command(ids::CmdNext);
        Run("idle\n");
        const RECTL pic = TheViewer->PictureRectInPane();
        // The middle of the picture, mapped to the desktop because Snapshot's At takes desktop
        // coordinates. Red is the new file, blue would be the old decode and grey the first
        // picture.
        POINTL at{(pic.xLeft + pic.xRight) / 2, (pic.yBottom + pic.yTop) / 2};
        WinMapWindowPoints(TheViewer->PaneWindow, HWND_DESKTOP, &at, 1);
        EXPECT_EQ(headless::Snapshot().At(at.x, at.y) & 0xFFFFFF, 0xFF0000u) << c.what;
        CloseViewer();
        // Keeps TearDown from closing a viewer that is already closed, also when the next Open
        // fails early.
        Opened = false;
    }
}

TEST_F(InProcessViewer, TheBudgetHolds) {
    // 18 MB pictures with 30 MiB for all buffers: the shown one and a small
    // picture fit, a second large one never does.
    const std::string big1 = Big("p/a.bmp"), small = T.File("p/b.bmp", Bmp24(40, 30, Flat));
    const std::string big2 = Big("p/c.bmp");
    Open({"--preload-megabytes=30", T.Path("p")});
    auto check = [&](const std::vector<std::string>& ready, const char* when) {
        const PreloadState p = QueryPreload();
        EXPECT_EQ(p.Ready, ready) << when;
        EXPECT_LE(p.Bytes, p.Budget) << when;
        EXPECT_LE(p.Buffers, 3) << when;
    };
    check({small}, "at the start");
    Command(ids::CmdNext);
    Run("idle\n");
    check({big1}, "big2 is not decoded ahead beside big1");
    Command(ids::CmdNext);
    EXPECT_EQ(Shown().Name(), big2);
    EXPECT_TRUE(Shown().Result().IsDone());
    Run("idle\n");
    check({small}, "big1 went to make room");
    EXPECT_EQ(QueryPreload().AheadStarted, 3u);
}

TEST_F(InProcessViewer, AShownBlockOverOneGibibyteIsNotKeptBesideTheNext) {
    // The shown buffer only grows: after a picture of 400 megapixels its block
    // stays 1.2 GB. Keeping it needs twice that, more than 2 GiB, which wrapped
    // to a negative sum in 32 bits. The block's pages are never written here.
    const std::string a = T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string b = T.File("p/b.bmp", Bmp24(40, 30, Flat));
    const std::string c = T.File("p/c.bmp", Bmp24(40, 30, Flat));
    Open({"--preload-megabytes=2048", T.Path("p")});
    ASSERT_EQ(QueryPreload().Ready, std::vector<std::string>{b});
    TheViewer->Picture.EnsureAllocSize(1'200'000'000);
    Command(ids::CmdPrevious); // to c, which is not ready: loaded into the shown block
    EXPECT_EQ(Shown().Name(), c);
    EXPECT_TRUE(Shown().Result().IsDone());
    EXPECT_EQ(QueryPreload().Ready, std::vector<std::string>{b}) << "a is not kept";
    EXPECT_EQ(TheViewer->Picture.AllocSize(), 1'200'000'000);
}

TEST_F(InProcessViewer, TheBudgetCountsTheDecodersWorkingMemory) {
    // 2000 x 1500 is 9 MB of rows; 16 MiB leave 13.6 MB beside the shown
    // picture's buffer: enough for a baseline JPEG, not for a progressive one
    // with its 9 MB of coefficient arrays.
    const struct {
        const char* what;
        bool progressive;
        bool ahead;
    } cases[] = {{"baseline", false, true}, {"progressive", true, false}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "q" + std::to_string(n++);
        T.File(folder + "/a.bmp", Bmp24(40, 30, Flat));
        const std::string b = T.File(folder + "/b.jpg",
                                     EncodeJpeg(2000, 1500, Scene, {.Progressive = c.progressive}));
        Open({"--preload-megabytes=16", T.Path(folder)});
        EXPECT_EQ(QueryPreload().Ready,
                  c.ahead ? std::vector<std::string>{b} : std::vector<std::string>{})
            << c.what;
        Command(ids::CmdNext); // loaded as without decoding ahead
        EXPECT_EQ(Shown().Name(), b) << c.what;
        EXPECT_TRUE(Shown().Result().IsDone()) << c.what;
        CloseViewer();
        Opened = false;
    }
}

TEST_F(InProcessViewer, AStepElsewhereCancelsTheDecodeAheadAndAStepToItWaits) {
    const std::string a = T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string b = Big("p/b.bmp");
    const std::string c = T.File("p/c.bmp", Bmp24(40, 30, Flat));
    for (const bool toIt : {false, true}) {
        Open({T.Path("p")}, false);
        Paint(); // the first paint starts the decode of b
        ASSERT_EQ(RunningLoad(), LoadJob::Ahead);
        Command(toIt ? ids::CmdNext : ids::CmdPrevious);
        EXPECT_EQ(RunningLoad(), LoadJob::None);
        EXPECT_EQ(TheViewer->FileName, toIt ? b : c);
        EXPECT_EQ(Shown().Name(), toIt ? b : c);
        EXPECT_TRUE(Shown().Result().IsDone()) << Shown().Result().Reason;
        EXPECT_EQ(WholeWidth(), toIt ? 3000 : 40);
        Run("idle\n");
        CloseViewer();
        Opened = false;
    }
}

TEST_F(InProcessViewer, ATickDuringTheDecodeAheadOfItsPictureShowsItWhenReady) {
    T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string b = Big("p/b.bmp");
    const std::string c = T.File("p/c.bmp", Bmp24(40, 30, Flat));
    Open({T.Path("p")}, false);
    Paint();
    ASSERT_EQ(RunningLoad(), LoadJob::Ahead);
    Command(ids::CmdPlay);
    Tick();
    EXPECT_EQ(RunningLoad(), LoadJob::SlideShow) << "the show took the decode over";
    Run("idle\n");
    EXPECT_EQ(Shown().Name(), b);
    EXPECT_EQ(WholeWidth(), 3000);
    Run("wait 1000\n");
    EXPECT_EQ(Name(), c) << "the next cycle began with it";
}

TEST_F(InProcessViewer, QuittingCancelsTheDecodeAheadAndWaits) {
    T.File("p/a.bmp", Bmp24(40, 30, Flat));
    Big("p/b.bmp");
    Open({T.Path("p")}, false);
    Paint();
    ASSERT_EQ(RunningLoad(), LoadJob::Ahead);
    // Closed with the loader thread still at work, so closing has to end that load before it
    // returns.
    CloseViewer();
    Opened = false;
    EXPECT_EQ(RunningLoad(), LoadJob::None);
    // The one left is the shown picture's own.
    EXPECT_EQ(QueryPreload().Buffers, 1) << "the spare buffers are gone";
}

TEST_F(InProcessViewer, AColourOrADropDropsTheReadyPictures) {
    T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string b = T.File("p/b.bmp", Bmp24(40, 30, Flat));
    const std::string q = T.File("q/a.bmp", Bmp24(40, 30, Flat));
    Open({T.Path("p")});
    ASSERT_EQ(QueryPreload().Ready, std::vector<std::string>{b});
    // Ready lists b both before and after the colour drop, so only the number of decodes started
    // can show that b was dropped and decoded again.
    const uint64_t started = QueryPreload().AheadStarted;
    Run("move 500 400\ndropcolor #204060\n");
    EXPECT_EQ(QueryPreload().AheadStarted, started + 1) << "b decoded again";
    EXPECT_EQ(QueryPreload().Ready, std::vector<std::string>{b});
    // The dropped folder replaces the list, and its single file has no neighbour to prepare.
    ASSERT_TRUE(pm::HostDropFiles(500, 400, {T.Path("q")}));
    Run("idle\n");
    EXPECT_EQ(Name(), q);
    EXPECT_EQ(QueryPreload().Ready, std::vector<std::string>{}) << "a list of one: nothing ahead";
}

TEST_F(InProcessViewer, AJpegTooLargeInFullFailsAtOnceWithoutAFirstLook) {
    const std::string a = T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string b = T.File("p/b.jpg", Jpeg(3000, 3000));
    Open({"--max-megapixels=5", T.Path("p")});
    Command(ids::CmdNext);
    EXPECT_EQ(Shown().Name(), b);
    EXPECT_TRUE(Shown().Result().IsFailed());
    EXPECT_EQ(Shown().Result().Reason, "too large");
    EXPECT_EQ(RunningLoad(), LoadJob::None) << "no whole picture to wait for";
}

namespace {

// The pane's pixels that are not the background, and their bounding box.
struct Seen {
    Rect Box;
    std::vector<uint32_t> Pixels;
};

Seen PictureSeen(const Rect& pane) {
    const headless::Image shot = headless::Snapshot();
    const uint32_t background = 0xFFFFFF; // CLR_WHITE, which Scene never gives
    // Start values that the first picture pixel replaces. If the pane shows only background they
    // stay, and the box gets a negative size.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    Seen s;
    for (int32_t y = pane.y; y < pane.y + pane.cy; ++y)
        for (int32_t x = pane.x; x < pane.x + pane.cx; ++x) {
            const uint32_t p = shot.At(x, y) & 0xFFFFFF;
            // Background pixels are stored too, ahead of the test below, so two shots of the same
            // pane can be compared index by index.
            s.Pixels.push_back(p);
            if (p == background) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    s.Box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return s;
}

Rect PaneOnDesktop() {
    SWP swp;
    // Only the size is taken from here, since the position is relative to the parent window. The
    // pane's corner (0, 0) is mapped to the desktop for the place.
    WinQueryWindowPos(TheViewer->PaneWindow, &swp);
    POINTL at{0, 0};
    WinMapWindowPoints(TheViewer->PaneWindow, HWND_DESKTOP, &at, 1);
    return {at.x, at.y, swp.cx, swp.cy};
}

} // namespace

TEST_F(InProcessViewer, ALargeJpegIsFirstShownReducedThenWholeInTheSameRectangle) {
    const std::string small = T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string jpeg = T.File("p/b.jpg", Jpeg(2400, 1800));
    Png(T.Path("p/c.png"), 2400, 1800);
    const std::string progressive = T.File("p/d.jpg", hostile::ProgressiveJpeg(2400, 1800));
    const struct {
        const char* what;
        bool fit;
        int32_t percent;
        const std::string& file;
        int32_t firstWidth; // the first look's bitmap, or the whole one
    } cases[] = {
        {"fitted (about 29 %)", true, 0, jpeg, 1200},
        {"at 33 %", false, 33, jpeg, 1200},
        {"at 50 %", false, 50, jpeg, 1200},
        {"at 75 %", false, 75, jpeg, 2400},
        {"a PNG, fitted", true, 0, T.Path("p/c.png"), 2400},
        {"a progressive JPEG, fitted: its first scans", true, 0, progressive, 1200},
    };
    const WholeDecodes wholeDecodes;
    for (const auto& c : cases) {
        Open({"--preload-megabytes=0", small});
        GraphScreenClass& v = *TheViewer;
        v.FitMode = c.fit;
        if (!c.fit) v.ScalePercent = c.percent;
        v.AddArgument(c.file);
        Command(ids::CmdNext);
        Paint();
        const std::string title = pm::MainTitle();
        const Seen first = PictureSeen(PaneOnDesktop());
        EXPECT_EQ(v.Picture.PictureWidth(), c.firstWidth) << c.what;
        EXPECT_EQ(RunningLoad(), c.firstWidth < 2400 ? LoadJob::WholeOfFirstLook : LoadJob::None)
            << c.what;
        Run("idle\n");
        EXPECT_EQ(v.Picture.PictureWidth(), 2400) << c.what;
        EXPECT_EQ(v.Picture.FullWidth, 0) << c.what;
        EXPECT_EQ(pm::MainTitle(), title) << c.what << ": the title from the first paint on";
        const Seen whole = PictureSeen(PaneOnDesktop());
        EXPECT_EQ(first.Box.x, whole.Box.x) << c.what;
        EXPECT_EQ(first.Box.y, whole.Box.y) << c.what;
        EXPECT_EQ(first.Box.cx, whole.Box.cx) << c.what;
        EXPECT_EQ(first.Box.cy, whole.Box.cy) << c.what;
        // The same picture: most pixels within the small error of a reduced decode.
        size_t near = 0;
        for (size_t i = 0; i < first.Pixels.size(); ++i) {
            int d = 0;
            for (int k = 0; k < 24; k += 8)
                d = std::max(d, std::abs(int(first.Pixels[i] >> k & 0xFF) -
                                         int(whole.Pixels[i] >> k & 0xFF)));
            near += d <= 48;
        }
        EXPECT_GT(near, first.Pixels.size() * 9 / 10) << c.what;
        CloseViewer();
        Opened = false;
    }
}

TEST_F(InProcessViewer, AFailedLoadTitlesTheScaleThePictureBeforeItsSizeGets) {
    // A failed load keeps the sizes of the picture before, and so its fitted
    // scale; after a first look that is the whole picture's size, not the
    // reduced bitmap's.
    const std::string small = T.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string jpeg = T.File("p/b.jpg", Jpeg(2400, 1800));
    const std::string broken = T.File("p/c.bmp", "broken");
    const WholeDecodes wholeDecodes;
    for (const char* budget : {"--preload-megabytes=0", "--preload-megabytes=64"}) {
        Open({budget, small});
        GraphScreenClass& v = *TheViewer;
        v.AddArgument(jpeg);
        v.AddArgument(broken);
        Command(ids::CmdNext);
        Paint();
        ASSERT_EQ(RunningLoad(), LoadJob::WholeOfFirstLook) << budget;
        const int32_t fitted = v.ScalePercent;
        Command(ids::CmdNext);
        Paint();
        EXPECT_EQ(Shown().Name(), broken) << budget;
        EXPECT_TRUE(Shown().Result().IsFailed()) << budget;
        EXPECT_EQ(v.ScalePercent, fitted) << budget;
        EXPECT_NE(Place().find(" scale(" + std::to_string(fitted) + "%)"), std::string::npos)
            << budget << ": " << Place();
        CloseViewer();
        Opened = false;
    }
}
