// The pane as people expect it today: smooth reduction below 100 %, the wheel,
// dragging the picture with a hand pointer, Ctrl+wheel keeping the point under
// the pointer, photographs the right way up. Scripts on the headless desktop,
// checked by the screenshots, the scroll bars' figures and the title's scale.
#include "app/GraphScreen.h"
#include "app/SavedSettings.h"
#include "app/Viewer.h"
#include "platform/host/headless/Headless.h"
#include "platform/pm/Host.h"
#include "tests/app/ViewerRun.h"
#include "tests/support/ExifJpeg.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace qel::test;

namespace {

// Feeds generated pictures to the viewer through input scripts and compares screenshots, scroll
// bar positions and the scale in the title with expected figures. Where a test has to click or
// point, a first run prints the window tree, and the rectangles found there give the coordinates
// for the second. The functions that draw the pictures also predict the pixels on screen, where y
// counts upwards while picture rows count downwards. The test of the hand pointer opens the viewer
// in its own process instead, because it reads the pointer and the scroll offset directly.
uint32_t Checker(int x, int y) {
    return (x + y) % 2 ? 0xFFFFFF : 0x000000;
}

// A 1-bit BMP, black and white in a 1-pixel checkerboard: 4.5 MB for 6000 x 6000.
std::string CheckerBmp1(int32_t w, int32_t h) {
    const int32_t row = (w + 31) / 32 * 4;
    std::string b = BmpFile(w, h, 1, 8, row);
    // The 14-byte file header and the 40-byte info header end at 54, so the two 4-byte palette
    // entries stand at 54 and 58 and the pixels begin at 62.
    Put32(b, 58, 0xFFFFFF); // entry 1 white, entry 0 black
    // 0x55 is 01010101 and 0xAA is 10101010, so each row is the one before it shifted by a pixel.
    for (int32_t y = 0; y < h; ++y)
        std::fill_n(b.begin() + 62 + int64_t(y) * row, row, char(y % 2 ? 0x55 : 0xAA));
    return b;
}

// The blank and the newline complete a script command: "move" + At(3, 4) is the whole line "move 3
// 4", and the next command can follow directly.
std::string At(int32_t x, int32_t y) {
    return " " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The position in a scroll bar's tree line: "... position 305 thumb ...".
int Position(const ViewerRun& r, size_t print, const char* bar) {
    // Counts this bar's lines only, so print 0 is its line in the first tree printed and print 1
    // in the second; this needs one such line per tree.
    size_t seen = 0;
    for (const std::string& line : r.Tree) {
        if (line.find(std::string("#8 ") + bar + " ") != 4) continue;
        if (seen++ != print) continue;
        const size_t at = line.find("position ");
        return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 9);
    }
    // -2 means the bar's line was not printed that often, -1 that the line holds no position.
    // Expected positions are not negative, so both make a comparison fail.
    return -2;
}
constexpr const char* Vertical = "32774";
constexpr const char* Horizontal = "32775";

std::string Scale(const std::string& title) {
    const size_t at = title.find("scale(");
    return at == std::string::npos ? "" : title.substr(at + 6, title.find(')', at) - at - 6);
}

} // namespace

TEST(Pane, BelowHundredPercentAreaAveragingAtAndAboveThePlainStretch) {
    TempTree t;
    const std::string bmp = t.File("checker.bmp", Bmp24(200, 160, Checker));
    const ViewerRun layout = RunViewer(t, "print tree\n", {bmp});
    const std::string down = ClickOn(layout.Find("#5 12004"));
    const Rect pane = layout.Find("BitmapPane 11002");
    // The fit (332 %), then 200, 100, 75 and 50 %.
    const ViewerRun r = RunViewer(t,
                                  down + "screenshot " + t.Path("200.png") + "\n" + down +
                                      "screenshot " + t.Path("100.png") + "\n" + down + down +
                                      "screenshot " + t.Path("50.png") + "\nprint title\n",
                                  {bmp});
    ASSERT_EQ(r.Code, 0) << r.Err;
    ASSERT_EQ(Scale(r.Titles.at(0)), "50%");
    struct Case {
        const char* shot;
        int scale; // percent
    } cases[] = {{"200.png", 200}, {"100.png", 100}, {"50.png", 50}};
    for (const Case& c : cases) {
        const Shot s = ReadShot(t.Path(c.shot));
        const int32_t w = 200 * c.scale / 100, h = 160 * c.scale / 100;
        const int32_t x0 = pane.x + (pane.cx - w) / 2, y0 = pane.y + (pane.cy - h) / 2;
        int wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Picture row 0 is the top, while the screenshot counts from the bottom, so y is
                // turned round. The height is even, so without this every pixel at 100 % would be
                // expected in the opposite colour.
                const uint32_t got = s.At(x0 + x, y0 + h - 1 - y);
                if (c.scale >= 100) { // every picture pixel a sharp square
                    wrong += got != Checker(x * 100 / c.scale, y * 100 / c.scale);
                } else {
                    // At 50 % a pixel averages two black and two white ones, 127.5 in each
                    // channel. Doubling avoids the fraction: 127 and 128 are 1 away from 255 and
                    // pass, 126 is 3 away and fails, and a pixel merely picked from the
                    // checkerboard is 255 away.
                    for (int shift : {0, 8, 16})
                        wrong += std::abs(2 * int((got >> shift) & 0xFF) - 255) > 2;
                }
            }
        EXPECT_EQ(wrong, 0) << c.shot;
    }
}

TEST(Pane, ALargePictureIsReducedInStepsAndThenShownEvenGrey) {
    TempTree t;
    const std::string bmp = t.File("big.bmp", CheckerBmp1(6000, 6000)); // 36 megapixels
    const std::string shot = t.Path("fit.png");
    const ViewerRun r =
        RunViewer(t, "idle\nprint title\nprint tree\nscreenshot " + shot + "\n", {bmp});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The fit is cut to whole percents: 532 rows of pane for 6000 of picture are 8.87 %, shown as
    // 8 %, and 8 % of 6000 gives the 480 used below.
    ASSERT_EQ(Scale(r.Titles.at(0)), "8%");
    const Rect pane = r.Find("BitmapPane 11002");
    const Shot s = ReadShot(shot);
    const int32_t x0 = pane.x + (pane.cx - 480) / 2, y0 = pane.y + (pane.cy - 480) / 2;
    int wrong = 0;
    // Here 12.5 picture pixels fall on one screen pixel in each direction, so black and white need
    // not balance exactly and 126 to 129 pass. The same grey is expected everywhere, so the rows
    // need no turning round.
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 480; ++x)
            wrong += std::abs(2 * int(s.At(x0 + x, y0 + y) & 0xFF) - 255) > 4;
    EXPECT_EQ(wrong, 0);
}

TEST(Pane, TheWheelAndDraggingMoveThePictureAsFarAsTheRangesGo) {
    TempTree t;
    // 250 x 250 at 400 % in the 720 x 400 pane: ranges 0..600 and 0..280.
    const std::string bmp = t.File("p.bmp", Bmp24(250, 250, Checker));
    const std::string desktop = "1024x592";
    const ViewerRun layout = RunViewer(t, "print tree\n", {bmp}, desktop);
    const Rect pane = layout.Find("BitmapPane 11002"), hbar = layout.Find("#8 32775");
    const std::string up = ClickOn(layout.Find("#5 12003"));
    const int32_t cx = pane.x + pane.cx / 2, cy = pane.y + pane.cy / 2;
    const std::string centre = At(cx, cy);
    auto drag = [&](int32_t dx, int32_t dy) {
        return "move" + At(cx + dx, cy + dy) + "release" + At(cx + dx, cy + dy);
    };
    // The steps run in a single viewer, and each starts from the positions and the pointer left by
    // the one before: 2 and 3 turn the wheel where step 1 put the pointer. A tree is printed after
    // each, so the step number is also Position's print index.
    const std::string steps[] = {
        up + up + up,                                                  // 0: 400 %
        "move" + centre + "wheel 0 -1\n",                              // 1: a line down
        "wheel 0 3\n",                                                 // 2: three lines up
        "wheel 0 -1 Shift\n",                                          // 3: a line right
        "move" + At(hbar.x + hbar.cx / 2, hbar.y + 8) + "wheel 0 2\n", // 4: on the bar: two left
        "press" + centre + drag(-30, 20),                              // 5: the picture left and up
        "click" + centre,                                              // 6: a click moves nothing
        "press" + centre + drag(-2000, 2000),                          // 7: to the ends
    };
    std::string script;
    for (const std::string& step : steps)
        script += step + "print tree\n";
    const ViewerRun r = RunViewer(t, script + "print title\n", {bmp}, desktop);
    ASSERT_EQ(r.Code, 0) << r.Err;
    ASSERT_EQ(pane.cy, 400);
    // At 400 % the picture is 1000 x 1000, so the ranges are 1000 - 400 = 600 and 1000 - 720 =
    // 280, with the middle at 300 and 140. A wheel line is 5: 300 + 5 = 305, then 305 - 15 = 290.
    // Dragging by (-30, 20) turns 135 into 165 and 290 into 310; dragging by 2000 stops at the
    // ends.
    struct Bars {
        int vertical, horizontal;
    } after[] = {{300, 140}, {305, 140}, {290, 140}, {290, 145},
                 {290, 135}, {310, 165}, {310, 165}, {600, 280}};
    for (size_t i = 0; i < std::size(after); ++i) {
        EXPECT_EQ(Position(r, i, Vertical), after[i].vertical) << "step " << i;
        EXPECT_EQ(Position(r, i, Horizontal), after[i].horizontal) << "step " << i;
    }
    EXPECT_EQ(Scale(r.Titles.at(0)), "400%");
}

TEST(Pane, CtrlWheelScalesKeepingThePicturePointUnderThePointer) {
    // Each pixel says where it is: x in red and the low bits of blue, y in
    // green and the high bits of blue.
    auto where = [](int x, int y) {
        // For x = 300 and y = 399 this is 0x2C8F11: red 300 & 255 = 44, green 399 & 255 = 143,
        // blue 1 | 1 << 4 = 17.
        return uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t(x >> 8 | (y >> 8) << 4);
    };
    // Undoes where: 0x2C8F11 gives 44 | 1 << 8 = 300. This needs scales of 100 % and more, because
    // averaged neighbours would not decode to a place.
    auto pictureX = [](uint32_t c) { return int(c >> 16 & 255) | int(c & 15) << 8; };
    auto pictureY = [](uint32_t c) { return int(c >> 8 & 255) | int(c >> 4 & 15) << 8; };
    TempTree t;
    const std::string bmp = t.File("p.bmp", Bmp24(600, 400, where));
    const ViewerRun layout = RunViewer(t, "print tree\n", {bmp});
    const Rect pane = layout.Find("BitmapPane 11002");
    // A third of the way in, because scaling about the middle of the pane would hold the middle
    // point still as well.
    const int32_t px = pane.x + pane.cx / 3, py = pane.y + pane.cy / 3;
    std::string script = "move" + At(px, py) + "screenshot " + t.Path("0.png") + "\nprint title\n";
    const char* turns[] = {"wheel 0 1 Ctrl", "wheel 0 1 Ctrl", "wheel 0 -1 Ctrl"};
    for (int i = 0; i < 3; ++i)
        script += std::string(turns[i]) + "\nscreenshot " + t.Path(std::to_string(i + 1) + ".png") +
                  "\nprint title\n";
    const ViewerRun r = RunViewer(t, script, {bmp});
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::vector<std::string> scales;
    for (const std::string& title : r.Titles)
        scales.push_back(Scale(title));
    EXPECT_EQ(scales, (std::vector<std::string>{"120%", "200%", "400%", "200%"}));
    const uint32_t before = ReadShot(t.Path("0.png")).At(px, py);
    // Each shot is compared with the first, not with the one before, so small shifts cannot add up
    // unnoticed. One picture pixel is allowed for rounding.
    for (int i = 1; i <= 3; ++i) {
        const uint32_t after = ReadShot(t.Path(std::to_string(i) + ".png")).At(px, py);
        EXPECT_NEAR(pictureX(after), pictureX(before), 1) << i;
        EXPECT_NEAR(pictureY(after), pictureY(before), 1) << i;
    }
}

TEST(Pane, APhotographTakenTurnedIsShownAndFittedUpright) {
    // Upright 40 wide and 60 high: red above, blue below; the camera stored it
    // 60 x 40, turned a quarter to the left (Orientation 6).
    Samples up{40, 60, 3, std::vector<uint8_t>(40 * 60 * 3)};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x) {
            up.At(x, y, 0) = y < 30 ? 255 : 0;
            up.At(x, y, 2) = y < 30 ? 0 : 255;
        }
    TempTree t;
    const std::string jpeg = t.Path("turned.jpg");
    // Both calls must get the same orientation: Stored turns the pixels, and ExifBlock records the
    // turn that the viewer has to undo.
    const std::vector<uint8_t> file = EncodeJpeg(Stored(up, 6), ExifBlock(6));
    std::ofstream(jpeg, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::string shot = t.Path("shot.png");
    const ViewerRun r = RunViewer(t, "print title\nprint tree\nscreenshot " + shot + "\n", {jpeg});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Scale(r.Titles.at(0)), "886%"); // 532 / 60 high, not 720 / 60 wide
    const Rect pane = r.Find("BitmapPane 11002");
    const Shot s = ReadShot(shot);
    const int32_t cx = pane.x + pane.cx / 2, cy = pane.y + pane.cy / 2;
    auto red = [](uint32_t c) { return int(c >> 16) > 200 && int(c & 0xFF) < 50; };
    auto blue = [](uint32_t c) { return int(c >> 16) < 50 && int(c & 0xFF) > 200; };
    EXPECT_TRUE(red(s.At(cx, cy + 100))) << std::hex << s.At(cx, cy + 100);
    EXPECT_TRUE(blue(s.At(cx, cy - 100))) << std::hex << s.At(cx, cy - 100);
}

TEST(Pane, TheHandShowsWhereThePictureCanBeDragged) {
    TempTree t;
    const std::string big = t.File("big.bmp", Bmp24(2000, 1500, Flat));
    qel::LongOptions options;
    options.Host.Backend = "headless";
    ASSERT_EQ(qel::StartWindowSystem(options, std::cerr), 0);
    qel::SetConfigFile(t.Path("qelcfg.xml"));
    ASSERT_TRUE(qel::OpenViewer({"qel", big}));
    // Tells whether the pointer in use after the script is the system's hand. FALSE asks for the
    // shared system handle, not a copy, so comparing handles is enough.
    auto handAfter = [](const std::string& script) {
        std::string error;
        EXPECT_TRUE(qel::headless::RunScript(script, &error)) << error;
        return WinQueryPointer(HWND_DESKTOP) == WinQuerySysPointer(HWND_DESKTOP, SPTR_HAND, FALSE);
    };
    SWP pane;
    WinQueryWindowPos(qel::TheViewer->PaneWindow, &pane);
    POINTL centre{pane.cx / 2, pane.cy / 2};
    WinMapWindowPoints(qel::TheViewer->PaneWindow, HWND_DESKTOP, &centre, 1);
    EXPECT_FALSE(handAfter("idle\nmove" + At(centre.x, centre.y))) << "fitted: nothing to drag";
    for (int i = 0; i < 5; ++i) // from the fit up to 400 %
        WinSendMsg(WinWindowFromID(qel::MainFrame, FID_CLIENT), WM_COMMAND,
                   MPFROMSHORT(USHORT(qel::ids::CmdScaleUp)), nullptr);
    EXPECT_TRUE(handAfter("idle\nmove" + At(centre.x + 1, centre.y)));
    EXPECT_TRUE(handAfter("press" + At(centre.x, centre.y) + "move" + At(centre.x - 50, centre.y)));
    EXPECT_TRUE(handAfter("release" + At(centre.x - 50, centre.y)));
    EXPECT_FALSE(handAfter("move" + At(centre.x, centre.y + pane.cy / 2 + 10))) << "off the pane";
    // The second press of a double click drags as well.
    const int32_t before = qel::TheViewer->ScrollX;
    pm::HostMouse(pm::MouseAction::Press, 1, centre.x, centre.y, true); // pairs with nothing before
    pm::HostMouse(pm::MouseAction::Release, 1, centre.x, centre.y);
    pm::HostMouse(pm::MouseAction::Press, 1, centre.x, centre.y);
    pm::HostMouse(pm::MouseAction::Move, 1, centre.x - 20, centre.y);
    // The second press began this drag, and the hand must still show during it. Moving the picture
    // 20 to the left raises ScrollX by 20.
    EXPECT_TRUE(handAfter("idle\n"));
    EXPECT_EQ(qel::TheViewer->ScrollX, before + 20);
    pm::HostMouse(pm::MouseAction::Release, 1, centre.x - 20, centre.y);
    qel::CloseViewer();
}

TEST(Pane, ScrolledToTheEndThePictureStillCoversThePaneWhenTheRangeShrinks) {
    // Scrolled to the far corner at 400 %, then the range shrinks: the offsets
    // follow, so no background shows beside the picture and the bars stay at
    // their ends. After a failed load there is nothing to scroll.
    TempTree t;
    // The viewer is given the folder and starts with a.bmp. Page Down leads to b.bmp; Page Up goes
    // round from the first file to c.bmp, which cannot be loaded.
    const std::string big = t.File("p/a.bmp", Bmp24(600, 400, Flat));
    t.File("p/b.bmp", Bmp24(300, 200, Flat));
    t.File("p/c.bmp", "no picture");
    const ViewerRun layout = RunViewer(t, "print tree\n", {big});
    const Rect pane = layout.Find("BitmapPane 11002"), minMax = layout.Find("#4 32772");
    const std::string up = ClickOn(layout.Find("#5 12003"));
    const int32_t cx = pane.x + pane.cx / 2, cy = pane.y + pane.cy / 2;
    const std::string toTheEnd = "press" + At(cx, cy) + "move" + At(cx - 3000, cy + 3000) +
                                 "release" + At(cx - 3000, cy + 3000);
    // Each action follows the drag to the corner. Scale Down from 400 to 200 % leaves 1200 - 720 =
    // 480 and 800 - 532 = 268 to scroll in a pane of 720 x 532, so offsets kept from 400 % would
    // lie beyond the ends. Three quarters along the min/max control is its right-hand button.
    const struct {
        const char* what;
        std::string action;
        bool shown; // a picture, not the reason it failed
    } cases[] = {
        {"Scale Down", ClickOn(layout.Find("#5 12004")), true},
        {"the window maximised", "click" + At(minMax.x + minMax.cx * 3 / 4, minMax.y + 10), true},
        {"Page Down to a smaller picture", "key PageDown\n", true},
        {"a failed load", "key PageUp\n", false},
    };
    for (const auto& c : cases) {
        const std::string shot = t.Path("shot.png");
        // Each case is a fresh run from the fit. The background is made magenta so that its pixels
        // can be counted, which needs a picture without that colour.
        const ViewerRun r = RunViewer(
            t, up + up + up + toTheEnd + c.action + "print tree\nscreenshot " + shot + "\n",
            {"-c", "$FF00FF", t.Path("p")});
        ASSERT_EQ(r.Code, 0) << r.Err;
        // Looked up again because maximising changes the pane. An empty rectangle would let the
        // pixel loops check nothing, hence the assertion on its width.
        const Rect now = r.Find("BitmapPane 11002");
        ASSERT_NE(now.cx, 0) << c.what;
        if (c.shown) {
            const Shot s = ReadShot(shot);
            int background = 0;
            for (int32_t y = now.y; y < now.y + now.cy; ++y)
                for (int32_t x = now.x; x < now.x + now.cx; ++x)
                    background += s.At(x, y) == 0xFF00FF;
            EXPECT_EQ(background, 0) << c.what;
        }
        for (const char* bar : {Vertical, Horizontal})
            for (const std::string& line : r.Tree) {
                if (line.find(std::string("#8 ") + bar + " ") != 4) continue;
                int first = 0, last = 0, position = 0;
                const size_t at = line.find(" range ");
                ASSERT_NE(at, std::string::npos) << line;
                std::sscanf(line.c_str() + at, " range %d..%d position %d", &first, &last,
                            &position);
                EXPECT_EQ(line.find(" enabled ") != std::string::npos, c.shown) << c.what << line;
                if (c.shown) {
                    EXPECT_EQ(position, last) << c.what << ": " << line;
                }
            }
    }
}
