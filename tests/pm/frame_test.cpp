// The frame-control protocol: the SWP array, a subclass adding its own
// control, border styles re-read on WM_UPDATEFRAME, controls hidden on HWND_OBJECT.
#include "tests/pm/PmFixture.h"

namespace {

// Adds nothing to the default procedure, so what the tests measure is the frame's own doing.
MRESULT Plain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A window procedure is handed no context of the test's, so these two are globals. Both must be
// set before AddingFrame handles a message that uses them.
PFNWP OldFrame = nullptr;
HWND Extra = 0;

// Adds one control above the client, 30 pixels high, as a layout frame does.
MRESULT AddingFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The count has to grow by the same one entry that WM_FORMATFRAME adds below, because the
    // sender sizes its SWP array by this answer.
    if (msg == WM_QUERYFRAMECTLCOUNT)
        return MRFROMLONG(LONGFROMMR(OldFrame(hwnd, msg, mp1, mp2)) + 1);
    if (msg == WM_FORMATFRAME) {
        ULONG n = LONGFROMMR(OldFrame(hwnd, msg, mp1, mp2));
        SWP* swp = static_cast<SWP*>(mp1);
        // The old procedure has filled n entries with the client last; the slot at n is there only
        // because of the larger count.
        SWP& client = swp[n - 1];
        SWP& bar = swp[n];
        // The bar copies the client's x and width, then takes its top 30 pixels. As y counts
        // upwards, bar.y must be worked out before client.cy shrinks, while client.y stays as it
        // is.
        bar = client;
        bar.hwnd = Extra;
        bar.fl = SWP_SIZE | SWP_MOVE | SWP_SHOW;
        bar.cy = 30;
        bar.y = client.y + client.cy - 30;
        client.cy -= 30;
        return MRFROMLONG(n + 1);
    }
    return OldFrame(hwnd, msg, mp1, mp2);
}

// Gives the rectangle as one string, so that a failure shows all four numbers.
std::string Rect(HWND h) {
    SWP s;
    WinQueryWindowPos(h, &s);
    return std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.cx) + "," +
           std::to_string(s.cy);
}

} // namespace

TEST_F(PmTest, FrameFormatsStandardControlsFirstAndTheClientLast) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER | FCF_VERTSCROLL |
                       FCF_HORZSCROLL,
                   "Plain", &client, 0, 0, 400, 300);
    // Five controls and the client; the size border is drawn by the frame and has no entry.
    ULONG n = LONGFROMMR(WinSendMsg(f, WM_QUERYFRAMECTLCOUNT, nullptr, nullptr));
    ASSERT_EQ(n, 6u);
    std::vector<SWP> swp(n);
    RECTL area;
    ASSERT_EQ(LONGFROMMR(WinSendMsg(f, WM_FORMATFRAME, swp.data(), &area)), n);
    LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER),
         th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    LONG sv = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL),
         sh = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    // With a border of 4, a title height of 20 and bars of 16, the client is 376 x 256 at 4,20.
    // The title bar then starts at 24 and is 332 wide, ending at 356, exactly where the min/max
    // buttons begin.
    struct Want {
        USHORT Id;
        LONG x, y, cx, cy;
    } want[] = {
        {FID_SYSMENU, b, 300 - b - th, th, th},
        {FID_MINMAX, 400 - b - 2 * th, 300 - b - th, 2 * th, th},
        {FID_TITLEBAR, b + th, 300 - b - th, 400 - 2 * b - 3 * th, th},
        {FID_VERTSCROLL, 400 - b - sv, b + sh, sv, 300 - 2 * b - th - sh},
        {FID_HORZSCROLL, b, b, 400 - 2 * b - sv, sh},
        {FID_CLIENT, b, b + sh, 400 - 2 * b - sv, 300 - 2 * b - th - sh},
    };
    for (ULONG i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WinQueryWindowUShort(swp[i].hwnd, QWS_ID), want[i].Id);
        EXPECT_EQ(swp[i].x, want[i].x);
        EXPECT_EQ(swp[i].y, want[i].y);
        EXPECT_EQ(swp[i].cx, want[i].cx);
        EXPECT_EQ(swp[i].cy, want[i].cy);
        // The answer to the message must also be where the window really stands.
        EXPECT_EQ(Rect(swp[i].hwnd), std::to_string(want[i].x) + "," + std::to_string(want[i].y) +
                                         "," + std::to_string(want[i].cx) + "," +
                                         std::to_string(want[i].cy));
    }
    EXPECT_EQ(swp[n - 1].hwnd, client);
    POINTL border;
    WinSendMsg(f, WM_QUERYBORDERSIZE, &border, nullptr);
    EXPECT_EQ(border.x, b);
}

TEST_F(PmTest, SubclassedFrameAddsAControlThroughTheProtocol) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_BORDER, "Plain", &client, 0, 0, 200, 150);
    // Created without WS_VISIBLE and with no size: the position, the size and the showing all come
    // from the entry AddingFrame fills in.
    Extra = WinCreateWindow(f, "Plain", "", 0, 0, 0, 0, 0, f, HWND_TOP, 7, nullptr, nullptr);
    OldFrame = WinSubclassWindow(f, AddingFrame);
    // The frame was laid out before it was subclassed, so it must format once more to make room
    // for Extra.
    WinSendMsg(f, WM_UPDATEFRAME, nullptr, nullptr);
    LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    // FCF_BORDER is one pixel wide, hence 198 of 200. The client would be 148 - th high from y =
    // 1; the bar takes the top 30 of that and so begins at 149 - th - 30.
    EXPECT_EQ(Rect(Extra), "1," + std::to_string(149 - th - 30) + ",198,30");
    EXPECT_EQ(Rect(client), "1,1,198," + std::to_string(148 - th - 30));
    EXPECT_TRUE(WinIsWindowVisible(Extra));
    // A resize formats again through the subclass.
    WinSetWindowPos(f, 0, 0, 0, 200, 250, SWP_SIZE);
    EXPECT_EQ(Rect(client), "1,1,198," + std::to_string(248 - th - 30));
}

TEST_F(PmTest, UpdateFrameRereadsBorderStylesAndObjectWindowHidesControls) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND client = 0;
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER;
    HWND f = Frame(fcf, "Plain", &client, 0, 0, 300, 200);
    // The handles are fetched first, because the lookup by id no longer finds a control once it
    // has moved to the object window.
    HWND title = WinWindowFromID(f, FID_TITLEBAR), sys = WinWindowFromID(f, FID_SYSMENU),
         minmax = WinWindowFromID(f, FID_MINMAX);
    // Full-screen mode: controls to the object window, border bits off.
    for (HWND h : {minmax, title, sys})
        EXPECT_TRUE(WinSetParent(h, HWND_OBJECT, FALSE));
    EXPECT_FALSE(WinIsWindowVisible(title));
    EXPECT_EQ(WinWindowFromID(f, FID_TITLEBAR), 0u);
    ULONG style = WinQueryWindowULong(f, QWL_STYLE);
    ULONG removed = style & 0x980;
    // Of the bits in the mask this frame has only the size border, so clearing them leaves it with
    // no border.
    EXPECT_EQ(removed, FS_SIZEBORDER);
    WinSetWindowULong(f, QWL_STYLE, style - removed);
    // The style is written first, since the frame reads it again on this message; mp1 names the
    // bits that changed. With no border and no title row the client gets the whole 300 x 200.
    WinSendMsg(f, WM_UPDATEFRAME, MPFROMLONG(removed), nullptr);
    EXPECT_EQ(Rect(client), "0,0,300,200");
    // And back.
    for (HWND h : {title, sys, minmax})
        WinSetParent(h, f, FALSE);
    WinSetWindowULong(f, QWL_STYLE, style);
    WinSendMsg(f, WM_UPDATEFRAME, MPFROMLONG(removed), nullptr);
    LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    // The border of 4 is back on each side: 300 - 8 = 292, and 200 - 8 = 192 less the title
    // height.
    EXPECT_EQ(Rect(client), "4,4,292," + std::to_string(192 - th));
    EXPECT_TRUE(WinIsWindowVisible(title));
    SWP desk;
    ASSERT_TRUE(WinQueryWindowPos(HWND_DESKTOP, &desk));
    EXPECT_EQ(desk.cx, 640);
    EXPECT_EQ(desk.cy, 480);
}

TEST_F(PmTest, MapWindowPointsAndWindowFromPointAgreeOnNestedWindows) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    // Positions are relative to the parent, so the child at 10,20 in a window at 100,50 starts at
    // 110,70 on the desktop.
    HWND top = WinCreateWindow(HWND_DESKTOP, "Plain", "", WS_VISIBLE, 100, 50, 300, 200, 0,
                               HWND_TOP, 1, nullptr, nullptr);
    HWND child = WinCreateWindow(top, "Plain", "", WS_VISIBLE, 10, 20, 50, 50, 0, HWND_TOP, 2,
                                 nullptr, nullptr);
    POINTL p{0, 0};
    WinMapWindowPoints(child, HWND_DESKTOP, &p, 1);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 70);
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &p, TRUE), child);
    // One pixel left of the child, where the point belongs to its parent.
    POINTL q{109, 70};
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &q, TRUE), top);
    EXPECT_EQ(WinWindowFromID(top, 2), child);
    RECTL a{1, 2, 3, 4}, b{1, 2, 3, 4}, c{1, 2, 3, 5};
    EXPECT_TRUE(WinEqualRect(Hab, &a, &b));
    EXPECT_FALSE(WinEqualRect(Hab, &a, &c));
}

TEST_F(PmTest, AbsurdSavedGeometryIsClampedNotAllocated) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_SIZEBORDER, "Plain", &client);
    // As a hand-edited configuration file might ask.
    EXPECT_TRUE(WinSetWindowPos(f, 0, -5, -5, 2000000000, -7, SWP_SIZE | SWP_MOVE | SWP_SHOW));
    SWP s;
    WinQueryWindowPos(f, &s);
    // The width of 2000000000 is cut to 32767, the largest signed 16-bit number.
    EXPECT_EQ(s.cx, 32767);
    EXPECT_EQ(s.cy, 8); // the borders; a negative height is none
    // Lets the desktop paint with the huge frame on it; the picture of it keeps the desktop's own
    // width.
    Run("idle");
    EXPECT_EQ(Shot().Width, 640);
}
