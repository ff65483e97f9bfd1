// Painting: order, clipping, the update rectangle, and what the frame looks
// like on a screenshot (title text, disabled scroll bar, client inside borders).
#include "tests/pm/PmFixture.h"

#include <algorithm>

namespace {

LONG FillColour(HWND hwnd) {
    return LONG(WinQueryWindowULong(hwnd, 0));
}

MRESULT Solid(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL upd, all;
        HPS hps = WinBeginPaint(hwnd, 0, &upd);
        WinQueryWindowRect(hwnd, &all);
        PmTest::Log().push_back(std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)) + ":" +
                                std::to_string(upd.xLeft) + "," + std::to_string(upd.yBottom) +
                                "," + std::to_string(upd.xRight) + "," + std::to_string(upd.yTop));
        GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
        // Fill more than the window: the clip keeps it inside.
        RECTL big{-50, -50, all.xRight + 50, all.yTop + 50};
        WinFillRect(hps, &big, FillColour(hwnd));
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

int Count(const qel::headless::Image& img, LONG x0, LONG y0, LONG x1, LONG y1,
          bool (*pred)(uint32_t)) {
    int n = 0;
    for (LONG y = y0; y < y1; ++y)
        for (LONG x = x0; x < x1; ++x)
            n += pred(img.At(x, y)) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(PmTest, PaintsBackToFrontEachClippedToItsParentAndTheUpdate) {
    WinRegisterClass(Hab, "Solid", Solid, 0, 4);
    HWND top = WinCreateWindow(HWND_DESKTOP, "Solid", "", 0, 50, 50, 200, 100, 0, HWND_TOP, 1,
                               nullptr, nullptr);
    HWND a = WinCreateWindow(top, "Solid", "", WS_VISIBLE, 10, 10, 100, 50, 0, HWND_TOP, 2, nullptr,
                             nullptr);
    // b overlaps a and sticks out of top's right edge.
    HWND b = WinCreateWindow(top, "Solid", "", WS_VISIBLE, 80, 20, 200, 30, 0, HWND_TOP, 3, nullptr,
                             nullptr);
    WinSetWindowULong(top, 0, 0xFF0000);
    WinSetWindowULong(a, 0, 0x00FF00);
    WinSetWindowULong(b, 0, 0x0000FF);
    WinShowWindow(top, TRUE);
    Run("idle");
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:0,0,200,100", "2:0,0,100,50", "3:0,0,120,30"}));
    auto img = Shot();
    EXPECT_EQ(Hex(img.At(55, 55)), "FF0000");               // top itself
    EXPECT_EQ(Hex(img.At(65, 65)), "00FF00");               // a
    EXPECT_EQ(Hex(img.At(135, 75)), "0000FF");              // b over a
    EXPECT_EQ(Hex(img.At(249, 75)), "0000FF");              // b up to top's edge
    EXPECT_EQ(Hex(img.At(250, 75)), Hex(img.At(400, 400))); // then the desktop
    // A small invalid area repaints only what meets it, each with its own part.
    Log().clear();
    RECTL r{5, 5, 20, 20};
    WinInvalidateRect(a, &r, FALSE);
    Run("idle");
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:15,15,30,30", "2:5,5,20,20"}));
    // A hidden child is not painted, and its parent shows through.
    Log().clear();
    WinShowWindow(b, FALSE);
    Run("idle");
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:80,20,200,50", "2:70,10,100,40"}));
    EXPECT_EQ(Hex(Shot().At(200, 75)), "FF0000");
}

TEST_F(PmTest, ScreenshotShowsTitleTextDisabledScrollBarAndClientInsideBorders) {
    WinRegisterClass(Hab, "Solid", Solid, 0, 4);
    HWND client = 0;
    HWND frame = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER | FCF_VERTSCROLL |
                           FCF_HORZSCROLL,
                       "Solid", &client, 100, 100, 300, 200, "Hello World");
    WinSetWindowULong(client, 0, 0xFF00FF);
    HWND vs = WinWindowFromID(frame, FID_VERTSCROLL), hs = WinWindowFromID(frame, FID_HORZSCROLL);
    WinSendMsg(vs, SBM_SETSCROLLBAR, MPFROMSHORT(10), MPFROM2SHORT(0, 100));
    WinSendMsg(hs, SBM_SETSCROLLBAR, MPFROMSHORT(10), MPFROM2SHORT(0, 100));
    WinEnableWindow(hs, FALSE);
    Run("idle");
    auto img = Shot();
    SWP t, c, v, h;
    WinQueryWindowPos(WinWindowFromID(frame, FID_TITLEBAR), &t);
    WinQueryWindowPos(client, &c);
    WinQueryWindowPos(vs, &v);
    WinQueryWindowPos(hs, &h);
    // The title text: light pixels in the middle of the active title bar.
    auto light = [](uint32_t p) { return (p >> 16 & 0xFF) > 0xE0 && (p & 0xFF) > 0xE0; };
    LONG tx = 100 + t.x, ty = 100 + t.y;
    EXPECT_GT(Count(img, tx + t.cx / 2 - 40, ty + 3, tx + t.cx / 2 + 40, ty + t.cy - 3, light), 40);
    EXPECT_EQ(Count(img, tx + 2, ty + 3, tx + 20, ty + t.cy - 3, light),
              0); // left of the centred text
    WinSetWindowText(frame, "");
    Run("idle");
    EXPECT_EQ(Count(Shot(), tx + 2, ty + 3, tx + t.cx - 2, ty + t.cy - 3, light), 0);
    // The client fills exactly its place inside the borders and controls.
    auto magenta = [](uint32_t p) { return p == 0xFF00FF; };
    LONG cx0 = 100 + c.x, cy0 = 100 + c.y;
    EXPECT_EQ(Count(img, cx0, cy0, cx0 + c.cx, cy0 + c.cy, magenta), c.cx * c.cy);
    EXPECT_EQ(Count(img, 100, 100, 400, 300, magenta), c.cx * c.cy);
    EXPECT_GE(c.x, 4);
    // The enabled bar has a raised thumb and black arrows; the disabled one neither.
    auto black = [](uint32_t p) { return p == 0; };
    auto thumbFace = [](uint32_t p) { return p == 0xCCCCCC; };
    LONG vx = 100 + v.x, vy = 100 + v.y, hx = 100 + h.x, hy = 100 + h.y;
    EXPECT_GT(Count(img, vx + 3, vy + v.cy - 13, vx + 13, vy + v.cy - 3, black), 3); // up arrow
    EXPECT_EQ(Count(img, hx + 3, hy + 3, hx + 13, hy + 13, black), 0); // left arrow greyed
    EXPECT_GT(Count(img, vx + 3, vy + 16, vx + 13, vy + v.cy - 16, thumbFace), 20); // thumb
    EXPECT_EQ(Count(img, hx + 16, hy + 3, hx + h.cx - 16, hy + 13,
                    [](uint32_t p) { return p == 0xE2E2E2; }),
              0);
}

TEST_F(PmTest, DrawTextCentresAndErasesItsBox) {
    WinRegisterClass(Hab, "Solid", Solid, 0, 4);
    HWND w = WinCreateWindow(HWND_DESKTOP, "Solid", "", WS_VISIBLE, 0, 0, 400, 60, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    WinSetWindowULong(w, 0, 0x000000);
    Run("idle");
    HPS hps = WinGetPS(w);
    RECTL box{50, 20, 350, 40};
    WinDrawText(hps, -1, "Drop Picture File or Foloder", &box, CLR_RED, CLR_WHITE,
                DT_CENTER | DT_VCENTER | DT_ERASERECT);
    POINTL pts[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(hps, 28, "Drop Picture File or Foloder", TXTBOX_COUNT, pts));
    WinReleasePS(hps);
    auto img = Shot();
    LONG width = pts[TXTBOX_TOPRIGHT].x - pts[TXTBOX_TOPLEFT].x;
    ASSERT_GT(width, 60);
    ASSERT_LT(width, 250);
    // Red ink only inside the box, balanced about its centre; white where no ink is.
    LONG left = 400, right = 0, bottom = 60, top = 0;
    for (LONG y = 0; y < 60; ++y)
        for (LONG x = 0; x < 400; ++x) {
            uint32_t p = img.At(x, y);
            if ((p >> 16) > 0x80 && (p & 0xFF) < 0x40) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
        }
    EXPECT_GE(left, 50);
    EXPECT_LT(right, 350);
    EXPECT_LE(std::abs((left + right) / 2 - 200), 2);
    EXPECT_LE(std::abs((bottom + top) / 2 - 30), 3);
    EXPECT_EQ(Hex(img.At(51, 21)), "FFFFFF");
    EXPECT_EQ(Hex(img.At(49, 21)), "000000");
}
