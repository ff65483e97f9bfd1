// Input: accelerators, WM_CHAR, capture, scroll bar notifications, tracking,
// moving and sizing a frame with the mouse.
#include "tests/pm/PmFixture.h"

namespace {

// The halves of a message parameter come out unsigned, so the cast to SHORT brings back negative
// coordinates: -80 is carried as 65456 and prints as "-80". Positions left of or below a window
// and downward wheel steps depend on this.
std::string Pt(MPARAM mp) {
    return std::to_string(SHORT(SHORT1FROMMP(mp))) + "," + std::to_string(SHORT(SHORT2FROMMP(mp)));
}

// Each message of interest becomes one line in the shared log, which the tests compare whole, so
// an added line or a changed wording here breaks their expected lists. Scroll notifications are
// logged but not acted on: no SBM_SETPOS goes back, so a bar keeps its position through clicks and
// drags.
MRESULT Client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto& log = PmTest::Log();
    switch (msg) {
    case WM_COMMAND:
        log.push_back("command " + std::to_string(SHORT1FROMMP(mp1)) + " src " +
                      std::to_string(SHORT1FROMMP(mp2)));
        return nullptr;
    case WM_CHAR:
        // Releases are skipped, so a key press leaves one line, not two. The low half of mp2 is
        // the character and the high half the virtual key; a plain w gives "char 119 vk 0".
        if (!(SHORT1FROMMP(mp1) & KC_KEYUP))
            log.push_back("char " + std::to_string(SHORT1FROMMP(mp2)) + " vk " +
                          std::to_string(SHORT2FROMMP(mp2)));
        return MRFROMLONG(TRUE);
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The high half of mp2 is the notification code, the low half the position. Codes 1 and 2
        // are a line back and forward, 3 and 4 a page back and forward, 5 the thumb being dragged,
        // 6 where it was dropped, and 7 the end of the action.
        log.push_back(std::string(msg == WM_VSCROLL ? "v" : "h") + " code " +
                      std::to_string(SHORT2FROMMP(mp2)) + " pos " +
                      std::to_string(SHORT1FROMMP(mp2)));
        return nullptr;
    case WM_BUTTON1DOWN:
        log.push_back("down " + Pt(mp1));
        // From here until the release, moves and the button-up come to this window even when the
        // pointer is outside it.
        WinSetCapture(HWND_DESKTOP, hwnd);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        log.push_back("up " + Pt(mp1));
        WinSetCapture(HWND_DESKTOP, 0);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK:
        log.push_back("dbl " + Pt(mp1));
        return MRFROMLONG(TRUE);
    case WM_BUTTON2DOWN:
        log.push_back("down2 " + Pt(mp1));
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        // Logging just the captured moves keeps plain pointer travel, such as positioning before a
        // wheel step, out of the expected lists.
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) log.push_back("move " + Pt(mp1));
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_WHEEL:
        // mp2 holds the vertical amount first and the horizontal second, the reverse of the
        // script's order: "wheel 2 -1" is logged as "wheel -1,2". Bit 0x8000 of a key state means
        // the key is down.
        log.push_back("wheel " + Pt(mp2) + " at " + Pt(mp1) +
                      (WinGetKeyState(HWND_DESKTOP, VK_CTRL) & 0x8000 ? " ctrl" : "") +
                      (WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000 ? " shift" : ""));
        // Passing the wheel on is what lets the frame's scroll bars react to it.
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void AddAccelTable(ULONG id) {
    // The viewer's table: Ctrl+w, Page Up, Page Down, Ctrl+r, Space …
    struct {
        // The struct is handed over as raw bytes, a header followed by the entries, so Count has
        // to agree with the number of entries when one is added or removed.
        USHORT Count, CodePage;
        ACCEL Entries[5];
    } t{5,
        932,
        {{AF_CHAR | AF_CONTROL, 'w', 12008},
         {AF_VIRTUALKEY, VK_PAGEUP, 12001},
         {AF_VIRTUALKEY, VK_PAGEDOWN, 12002},
         {AF_CHAR | AF_CONTROL, 'r', 12006},
         {AF_CHAR, ' ', 12007}}};
    PmAddResource(RT_ACCELTABLE, id, &t, sizeof t);
}

// Tracker leaves its outcome in these two globals, because the test can look at it only after Run
// has returned. Each new press overwrites them.
RECTL Tracked;
BOOL TrackResult;

// WinTrackRect runs its own message loop and returns when the drag ends, so the moves and the
// release that follow the press are consumed inside this one WM_BUTTON1DOWN.
MRESULT Tracker(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN) {
        TRACKINFO ti;
        ti.cxBorder = ti.cyBorder = ti.cxKeyboard = ti.cyKeyboard = 1;
        ti.cxGrid = ti.cyGrid = 10;
        ti.rclTrack = RECTL{20, 20, 60, 50};        // in the window
        ti.rclBoundary = RECTL{100, 100, 300, 250}; // desktop
        // Equal minimum and maximum sizes pin the rectangle at 40 by 30.
        ti.ptlMinTrackSize = POINTL{40, 30};
        ti.ptlMaxTrackSize = POINTL{40, 30};
        ti.fs = TF_MOVE | TF_GRID | TF_ALLINBOUNDARY;
        POINTL p[2] = {{20, 20}, {60, 50}};
        // Tracking is done relative to the desktop, so the window's points must be converted
        // first. With the window at (100,100), (20,20) becomes (120,120) and (60,50) becomes
        // (160,150).
        WinMapWindowPoints(hwnd, HWND_DESKTOP, p, 2);
        ti.rclTrack = RECTL{p[0].x, p[0].y, p[1].x, p[1].y};
        TrackResult = WinTrackRect(HWND_DESKTOP, 0, &ti);
        Tracked = ti.rclTrack;
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

TEST_F(PmTest, AcceleratorsOfTheActiveFrameBecomeCommands) {
    AddAccelTable(42);
    WinRegisterClass(Hab, "Client", Client, 0, 0);
    HWND client = 0;
    Frame(FCF_TITLEBAR | FCF_SIZEBORDER | FCF_ACCELTABLE, "Client", &client);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
    // The first five keys match table entries and arrive as commands with source 3, the
    // accelerator source. The rest reach the client as characters: w lacks Ctrl, Ctrl+x has no
    // entry, and Shift+PageDown differs from the plain PageDown entry by its modifier.
    Run("key PageDown\nkey PageUp\nkey Ctrl+w\nkey Ctrl+r\nkey Space\nkey w\nkey Ctrl+x\nkey "
        "Shift+PageDown\ntype Hi");
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "command 12002 src 3", "command 12001 src 3", "command 12008 src 3",
                         "command 12006 src 3", "command 12007 src 3", "char 119 vk 0",
                         "char 120 vk 0", "char 0 vk 18", "char 72 vk 0", "char 105 vk 0"}));
}

TEST_F(PmTest, CaptureKeepsMouseMessagesOutsideTheWindow) {
    WinRegisterClass(Hab, "Client", Client, 0, 0);
    HWND w = WinCreateWindow(HWND_DESKTOP, "Client", "", WS_VISIBLE, 100, 100, 50, 50, 0, HWND_TOP,
                             1, nullptr, nullptr);
    // The window's corner is at (100,100), so the press at (110,120) is logged as 10,20 and the
    // captured move to (300,20) as 200,-80. The last move comes after the release and leaves no
    // line.
    Run("press 110 120\nmove 300 20\nrelease 300 20\nmove 400 400");
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 10,20", "move 200,-80", "up 200,-80"}));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    POINTL p;
    WinQueryPointerPos(HWND_DESKTOP, &p);
    EXPECT_EQ(p.x, 400);
    Log().clear();
    // The first press of a double click is an ordinary down; the second arrives as
    // WM_BUTTON1DBLCLK in place of a down, and each has its own up.
    Run("dblclick 105 105\nclick 105 105 right");
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"down 5,5", "up 5,5", "dbl 5,5", "up 5,5", "down2 5,5"}));
    // A shape set by a procedure holds until the default mouse handling puts the arrow back.
    for (LONG shape : {SPTR_MOVE, SPTR_SIZEWE, SPTR_SIZENS, SPTR_HAND}) {
        HPOINTER pointer = WinQuerySysPointer(HWND_DESKTOP, shape, FALSE);
        // Were a shape the same as the arrow, the final check for the arrow would prove nothing.
        EXPECT_NE(pointer, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        WinSetPointer(HWND_DESKTOP, pointer);
        EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), pointer);
    }
    Run("move 120 120");
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    (void)w;
}

TEST_F(PmTest, ScrollBarReportsLinePageAndSliderToTheFrameClient) {
    WinRegisterClass(Hab, "Client", Client, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_BORDER | FCF_VERTSCROLL, "Client", &client, 0, 0, 100, 217);
    HWND vs = WinWindowFromID(f, FID_VERTSCROLL);
    // Range 0..600 with 400 of 1000 visible, at 300: a picture 1000 high in a pane 400 high.
    WinSendMsg(vs, SBM_SETSCROLLBAR, MPFROMSHORT(300), MPFROM2SHORT(0, 600));
    WinSendMsg(vs, SBM_SETTHUMBSIZE, MPFROM2SHORT(400, 1000), nullptr);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(vs, SBM_QUERYPOS, nullptr, nullptr)), 300);
    // The viewer sets the centred position plus its offset, which a smaller picture can put
    // outside.
    for (auto [set, want] :
         {std::pair<LONG, USHORT>{-250, 0}, {700, 600}, {450, 450}, {300, 300}}) {
        // Values outside the range are clamped to its ends: -250 gives 0 and 700 gives 600. The
        // 300 pair comes last because the clicks below expect the bar to stand there.
        WinSendMsg(vs, SBM_SETPOS, MPFROMLONG(ULONG(set)), nullptr);
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(vs, SBM_QUERYPOS, nullptr, nullptr)), want) << set;
    }
    SWP s;
    WinQueryWindowPos(vs, &s); // x 83, y 1, 16 x 215: arrows 16, track 183, thumb 73 from 60
    ASSERT_EQ(s.cy, 215);
    LONG x = s.x + 8;
    // Window coordinates run upwards from the bottom, so a distance from the bar's top has to be
    // turned round: with y 1 and height 215, at(5) is 210. The frame sits at (0,0), so these
    // numbers serve as desktop coordinates too.
    auto at = [&](LONG fromTop) { return std::to_string(s.y + s.cy - 1 - fromTop); };
    Run("click " + std::to_string(x) + " " + at(5) +     // up arrow
        "\nclick " + std::to_string(x) + " " + at(210) + // down arrow
        "\nclick " + std::to_string(x) + " " + at(30) +  // above the thumb
        "\nclick " + std::to_string(x) + " " + at(190)); // below it
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"v code 1 pos 300", "v code 7 pos 300", "v code 2 pos 300",
                                        "v code 7 pos 300", "v code 3 pos 300", "v code 7 pos 300",
                                        "v code 4 pos 300", "v code 7 pos 300"}));
    Log().clear();
    // Drag the thumb to the top: tracking positions, then the final one.
    Run("press " + std::to_string(x) + " " + at(100) + "\nmove " + std::to_string(x) + " " + at(0) +
        "\nrelease " + std::to_string(x) + " " + at(0));
    // The thumb has 110 pixels of travel (183 less 73) and starts halfway, so 100 pixels up
    // overshoots and the position stops at 0. The closing code 7 reports 300 again, since the
    // client did not set the new position.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"v code 5 pos 0", "v code 6 pos 0", "v code 7 pos 300"}));
    // Holding an arrow repeats after 400 ms, then every 60 ms.
    Log().clear();
    // One notification comes with the press and three more at 400, 460 and 520 ms, which makes the
    // four expected before the release.
    Run("press " + std::to_string(x) + " " + at(5) + "\nwait 520\nrelease " + std::to_string(x) +
        " " + at(5));
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"v code 1 pos 300", "v code 1 pos 300", "v code 1 pos 300",
                                        "v code 1 pos 300", "v code 7 pos 300"}));
    // A disabled bar reports nothing.
    Log().clear();
    WinEnableWindow(vs, FALSE);
    Run("click " + std::to_string(x) + " " + at(5));
    EXPECT_TRUE(Log().empty());
}

// Holds the bar's former procedure. TickLoggingBar calls it unchecked, so it must be filled by the
// subclassing before the bar gets another message.
PFNWP BarProc = nullptr;
// Logs each tick of the bar's own timer: a timer left running shows here.
MRESULT TickLoggingBar(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Logging before the call puts "tick" ahead of the notification that the same tick causes.
    if (msg == WM_TIMER) PmTest::Log().push_back("tick");
    return BarProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmTest, AHeldArrowRepeatsOnlyWhileUnderThePointerAndItsHoldEndsWithTheCapture) {
    WinRegisterClass(Hab, "Client", Client, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_BORDER | FCF_VERTSCROLL, "Client", &client, 0, 0, 100, 217);
    HWND vs = WinWindowFromID(f, FID_VERTSCROLL);
    WinSendMsg(vs, SBM_SETSCROLLBAR, MPFROMSHORT(300), MPFROM2SHORT(0, 600));
    BarProc = WinSubclassWindow(vs, TickLoggingBar);
    SWP s;
    WinQueryWindowPos(vs, &s);
    const std::string arrow = std::to_string(s.x + 8) + " " + std::to_string(s.y + s.cy - 6);
    const std::string off = std::to_string(s.x + 8) + " " + std::to_string(s.y + s.cy / 2);
    const std::vector<std::string> held = {"v code 1 pos 300", "tick", "v code 1 pos 300"};
    // Off the arrow the timer stops (no tick in a second); back on it the repeat goes on.
    Run("press " + arrow + "\nwait 400\nmove " + off + "\nwait 1000");
    EXPECT_EQ(Log(), held);
    Log().clear();
    // Coming back to the arrow resumes at the 60 ms pace with no fresh 400 ms delay, hence one
    // tick here.
    Run("move " + arrow + "\nwait 60\nrelease " + arrow + "\nwait 1000");
    EXPECT_EQ(Log(), (std::vector<std::string>{"tick", "v code 1 pos 300", "v code 7 pos 300"}));
    // The capture taken away while an arrow is held: no release ever comes, so
    // the next tick ends the hold and its timer.
    const std::pair<const char*, void (*)(HWND bar, HWND client)> losses[] = {
        {"bar hidden", [](HWND bar, HWND) { WinShowWindow(bar, FALSE); }},
        {"capture taken", [](HWND, HWND c) { WinSetCapture(HWND_DESKTOP, c); }},
    };
    for (auto [name, lose] : losses) {
        // The first case leaves the bar hidden, so it must be shown before it can be pressed
        // again.
        WinShowWindow(vs, TRUE);
        Log().clear();
        Run("press " + arrow + "\nwait 400");
        lose(vs, client);
        Run("wait 1000");
        // In the second case the client still holds the capture at this point.
        WinSetCapture(HWND_DESKTOP, 0);
        EXPECT_EQ(Log(), (std::vector<std::string>{"v code 1 pos 300", "tick", "v code 1 pos 300",
                                                   "tick", "v code 7 pos 300"}))
            << name;
    }
}

TEST_F(PmTest, TheWheelGoesToTheWindowUnderThePointerWithTheModifiersHeld) {
    WinRegisterClass(Hab, "Client", Client, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_BORDER | FCF_VERTSCROLL | FCF_HORZSCROLL, "Client", &client);
    for (HWND bar : {WinWindowFromID(f, FID_VERTSCROLL), WinWindowFromID(f, FID_HORZSCROLL)})
        WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 10));
    // Script positions are desktop coordinates, so the centre is mapped out of the window's own.
    auto centre = [](HWND w) {
        SWP s;
        WinQueryWindowPos(w, &s);
        POINTL p{s.cx / 2, s.cy / 2};
        WinMapWindowPoints(w, HWND_DESKTOP, &p, 1);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    };
    // Unhandled on the client, the frame's bars scroll: up is back along the
    // vertical bar, right forward along the horizontal one.
    Run("move " + centre(client) + "\nwheel 0 1\nwheel 2 -1 Ctrl+Shift");
    SWP c;
    WinQueryWindowPos(client, &c);
    const std::string at = " at " + std::to_string(c.cx / 2) + "," + std::to_string(c.cy / 2);
    // Each wheel step is one line notification, and code 7 closes the run on each bar: two steps
    // right give "h code 2" twice, then a single 7.
    EXPECT_EQ(Log(), (std::vector<std::string>{"wheel 1,0" + at, "v code 1 pos 5", "v code 7 pos 5",
                                               "wheel -1,2" + at + " ctrl shift", "v code 2 pos 5",
                                               "v code 7 pos 5", "h code 2 pos 5", "h code 2 pos 5",
                                               "h code 7 pos 5"}));
    // On a bar the wheel moves that bar, whichever way it lies.
    Log().clear();
    Run("move " + centre(WinWindowFromID(f, FID_HORZSCROLL)) + "\nwheel 0 1\nmove " +
        centre(WinWindowFromID(f, FID_VERTSCROLL)) + "\nwheel 0 -1");
    EXPECT_EQ(Log(), (std::vector<std::string>{"h code 1 pos 5", "h code 7 pos 5", "v code 2 pos 5",
                                               "v code 7 pos 5"}));
    EXPECT_EQ(WinGetKeyState(HWND_DESKTOP, VK_CTRL), 0);
}

TEST_F(PmTest, TrackRectMovesOnTheGridWithinTheBoundaryAndEscapeCancels) {
    WinRegisterClass(Hab, "Tracker", Tracker, 0, 0);
    WinCreateWindow(HWND_DESKTOP, "Tracker", "", WS_VISIBLE, 100, 100, 200, 150, 0, HWND_TOP, 1,
                    nullptr, nullptr);
    // Start (120,120)-(160,150); a move of +37,+13 snaps to +30,+10.
    Run("press 130 130\nmove 167 143\nrelease 167 143");
    EXPECT_TRUE(TrackResult);
    EXPECT_EQ(Tracked.xLeft, 150);
    EXPECT_EQ(Tracked.yBottom, 130);
    EXPECT_EQ(Tracked.xRight - Tracked.xLeft, 40);
    // Far beyond the boundary: the rectangle stays inside it.
    Run("press 130 130\nmove 600 10\nrelease 600 10");
    EXPECT_EQ(Tracked.xRight, 300);
    EXPECT_EQ(Tracked.yBottom, 100);
    // Escape ends the tracking with FALSE while the button is still down.
    Run("press 130 130\nmove 150 150\nkey Escape\nrelease 150 150");
    EXPECT_FALSE(TrackResult);
}

TEST_F(PmTest, TitleBarDragMovesAndSizeBorderDragResizesTheFrame) {
    WinRegisterClass(Hab, "Client", Client, 0, 0);
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER, "Client", &client, 100,
                   100, 300, 200);
    // The title bar runs along the top, below the 4-pixel border.
    Run("press 250 290\nmove 200 250\nrelease 200 250");
    SWP s;
    WinQueryWindowPos(f, &s);
    // The drag went from (250,290) to (200,250), that is -50 and -40, taking the frame from
    // (100,100) to (50,60) with its size unchanged.
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.y, 60);
    EXPECT_EQ(s.cx, 300);
    // Right border, then the pointer's shape over it.
    Run("press 348 150\nmove 398 150\nrelease 398 150\nmove 397 150");
    WinQueryWindowPos(f, &s);
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.cx, 350);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE));
    // The maximise button fills the desktop; the restore button brings it back.
    LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    // Aims at the middle of the rightmost title bar button, taken to be as wide as the bar is
    // high, inside the 4-pixel border.
    Run("click " + std::to_string(50 + 350 - 4 - th / 2) + " " +
        std::to_string(60 + 200 - 4 - th / 2));
    WinQueryWindowPos(f, &s);
    // A maximised frame is wider than the 640-pixel desktop by its two 4-pixel borders.
    EXPECT_EQ(s.cx, 640 + 8);
    EXPECT_TRUE(WinQueryWindowULong(f, QWL_STYLE) & WS_MAXIMIZED);
    // A double click on the title bar restores the frame to the place and width it had after the
    // resize, 350 and not the first 300.
    Run("dblclick 300 470");
    WinQueryWindowPos(f, &s);
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.cx, 350);
}

TEST_F(PmTest, KeysInAnOwnedTopLevelWindowUseTheOwnersAccelerators) {
    AddAccelTable(42);
    WinRegisterClass(Hab, "Client", Client, 0, 0);
    HWND client = 0, tbClient = 0;
    HWND main =
        Frame(FCF_TITLEBAR | FCF_SIZEBORDER | FCF_ACCELTABLE, "Client", &client, 10, 10, 300, 200);
    // The toolbar has no accelerator table of its own, so PageDown can become a command only
    // through the owner set below.
    ULONG fcf = FCF_DLGBORDER;
    HWND toolbar =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "Client", "", 0, 0, 11003, &tbClient);
    WinSetOwner(toolbar, main);
    WinSetWindowPos(toolbar, 0, 400, 10, 100, 50, SWP_SIZE | SWP_MOVE);
    // The click activates the toolbar, so the key that follows goes there and not to the main
    // frame.
    Run("click 450 30\nkey PageDown");
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), toolbar);
    // The command goes to the frame that owns the table, which passes it to its client.
    EXPECT_EQ(Log(), (std::vector<std::string>{"down 47,17", "up 47,17", "command 12002 src 3"}));
}
