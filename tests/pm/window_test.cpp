// Z-order, activation and focus, WM_SIZE and WM_ADJUSTWINDOWPOS, the
// background erase, owner, and the system menu's Close.
#include "tests/pm/PmFixture.h"

namespace {

MRESULT Watcher(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto& log = PmTest::Log();
    std::string id = std::to_string(WinQueryWindowUShort(WinQueryWindow(hwnd, QW_PARENT), QWS_ID));
    switch (msg) {
    case WM_SETFOCUS:
        log.push_back("focus " + id + " " + std::to_string(LONGFROMMP(mp2)));
        return nullptr;
    case WM_SIZE:
        log.push_back("size " + id + " " + std::to_string(SHORT1FROMMP(mp2)) + "x" +
                      std::to_string(SHORT2FROMMP(mp2)));
        return nullptr;
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE); // let the frame fill it in the window colour
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

PFNWP OldFrame = nullptr;

// Keeps the frame at least 250 wide and logs its activation.
MRESULT Adjusting(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ADJUSTWINDOWPOS) {
        auto* swp = static_cast<SWP*>(mp1);
        if ((swp->fl & SWP_SIZE) && swp->cx < 250) swp->cx = 250;
    }
    if (msg == WM_ACTIVATE)
        PmTest::Log().push_back("activate " + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)) +
                                " " + std::to_string(LONGFROMMP(mp1)));
    return OldFrame(hwnd, msg, mp1, mp2);
}

HWND MakeFrame(USHORT id, LONG x, HWND* client) {
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND f = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Watcher", "w", 0, 0, id, client);
    OldFrame = WinSubclassWindow(f, Adjusting);
    WinSetWindowPos(f, 0, x, 100, 200, 150, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    return f;
}

} // namespace

TEST_F(PmTest, ActivationFocusZOrderAndAdjustedPositions) {
    WinRegisterClass(Hab, "Watcher", Watcher, 0, 0);
    HWND ca = 0, cb = 0;
    HWND a = MakeFrame(1, 10, &ca);
    HWND b = MakeFrame(2, 300, &cb);
    // The adjustment made both 250 wide; WM_SIZE told each client its size.
    SWP s;
    WinQueryWindowPos(a, &s);
    EXPECT_EQ(s.cx, 250);
    EXPECT_EQ(Log(), (std::vector<std::string>{"size 1 242x122", "activate 1 1", "focus 1 1",
                                               "size 2 242x122", "activate 1 0", "activate 2 1",
                                               "focus 1 0", "focus 2 1"}));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cb);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), b);
    // A click on the other frame activates it, brings it up and gives its client the focus.
    Log().clear();
    Run("click 50 150");
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), a);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ca);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"activate 2 0", "activate 1 1", "focus 2 0", "focus 1 1"}));
    // HWND_TOP with SWP_ZORDER restacks without activating.
    WinSetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), b);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), a);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    // The erased client shows the window colour; the owner is what was set.
    Run("idle");
    SWP c;
    WinQueryWindowPos(cb, &c);
    EXPECT_EQ(Hex(Shot().At(300 + c.x + 5, 100 + c.y + 5)), "FFFFFF");
    EXPECT_TRUE(WinSetOwner(b, a));
    EXPECT_EQ(WinQueryWindow(b, QW_OWNER), a);
}

TEST_F(PmTest, SystemMenuClosesAndMinMaxButtonsWork) {
    WinRegisterClass(Hab, "Watcher", Watcher, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER, "Watcher", &client,
                   100, 100, 300, 200);
    LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    LONG titleY = 300 - 4 - th / 2;
    // Minimise: a title-only strip at the desktop's bottom; the same button restores.
    Run("click " + std::to_string(400 - 4 - th - th / 2) + " " + std::to_string(titleY));
    SWP s;
    WinQueryWindowPos(f, &s);
    EXPECT_TRUE(WinQueryWindowULong(f, QWL_STYLE) & WS_MINIMIZED);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.cy, th + 8);
    Run("click " + std::to_string(s.cx - 4 - th - th / 2) + " " + std::to_string(4 + th / 2));
    WinQueryWindowPos(f, &s);
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.cy, 200);
    // The system menu opens below its button; its Close closes the frame.
    Run("click 110 " + std::to_string(titleY));
    HWND popup = WinQueryWindow(HWND_DESKTOP, QW_TOP);
    ASSERT_NE(popup, f);
    SWP p;
    WinQueryWindowPos(popup, &p);
    EXPECT_EQ(p.x, 104);
    EXPECT_EQ(p.y + p.cy, 300 - 4 - th);
    EXPECT_FALSE(Run("click " + std::to_string(p.x + 20) + " " + std::to_string(p.y + 10)));
    EXPECT_FALSE(WinIsWindow(Hab, popup));
}

namespace {

HWND Floating = 0;
PFNWP OldKeeper = nullptr;

// As a layout frame keeps its floating toolbar above itself.
MRESULT Keeper(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ADJUSTWINDOWPOS) {
        auto* swp = static_cast<SWP*>(mp1);
        if (swp->fl & SWP_ZORDER) {
            WinSetWindowPos(Floating, swp->hwndInsertBehind, 0, 0, 0, 0, SWP_ZORDER);
            swp->hwndInsertBehind = Floating;
        }
    }
    return OldKeeper(hwnd, msg, mp1, mp2);
}

} // namespace

TEST_F(PmTest, ActivationIsAZOrderChangeAFrameCanAdjust) {
    WinRegisterClass(Hab, "Watcher", Watcher, 0, 0);
    HWND c = 0, other = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_BORDER, "Watcher", &c, 10, 10, 200, 200);
    Floating = Frame(FCF_DLGBORDER, "Watcher", &other, 50, 50, 50, 50);
    HWND third = Frame(FCF_TITLEBAR | FCF_BORDER, "Watcher", &other, 300, 10, 200, 200);
    OldKeeper = WinSubclassWindow(f, Keeper);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), third);
    Run("click 20 150");
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), Floating);
    EXPECT_EQ(WinQueryWindow(Floating, QW_NEXT), f);
    EXPECT_EQ(WinQueryWindow(f, QW_NEXT), third);
}

namespace {

int PanePaints = 0;

// As the viewer's pane: every paint renews the frame's title and its scroll bar.
MRESULT TitleSetter(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        ++PanePaints;
        HWND frame = WinQueryWindow(hwnd, QW_PARENT);
        WinSetWindowText(frame, "QEL:a.bmp   1/1 scale(100%) Timer:1sec");
        HWND vs = WinWindowFromID(frame, FID_VERTSCROLL);
        WinSendMsg(vs, SBM_SETSCROLLBAR, MPFROMSHORT(300), MPFROM2SHORT(0, 600));
        WinSendMsg(vs, SBM_SETTHUMBSIZE, MPFROM2SHORT(400, 1000), nullptr);
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

TEST_F(PmTest, APaintThatRenewsTitleAndScrollBarDoesNotRepaintItself) {
    WinRegisterClass(Hab, "TitleSetter", TitleSetter, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL, "TitleSetter", &client);
    Run("idle");
    EXPECT_EQ(PanePaints, 1);
    char title[64];
    WinQueryWindowText(f, sizeof title, title);
    EXPECT_STREQ(title, "QEL:a.bmp   1/1 scale(100%) Timer:1sec");
    WinInvalidateRect(client, nullptr, FALSE);
    Run("idle");
    EXPECT_EQ(PanePaints, 2);
}
