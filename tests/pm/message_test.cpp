// Messages, subclassing, window words, timers and the frame passing messages to its client.
#include "tests/pm/PmFixture.h"

namespace {

// Logs what reaches it and leaves the rest to the default. Its results are markers: twice mp1 for
// WM_USER + 7 and 77 for the notifications, so a sender can tell that its message ended here.
MRESULT Recorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_USER + 7:
        PmTest::Log().push_back("user7:" + std::to_string(LONGFROMMP(mp1)));
        return MRFROMLONG(LONGFROMMP(mp1) * 2);
    case WM_USER + 1:
    case WM_COMMAND:
    case WM_CLOSE:
    case WM_VSCROLL:
    case 0x2000: {
        PmTest::Log().push_back("client:" + std::to_string(msg) + ":" +
                                std::to_string(LONGFROMMP(mp1)));
        // Returning 77 here would swallow the close, and the loop would never see WM_QUIT.
        if (msg == WM_CLOSE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        return MRFROMLONG(77);
    }
    // The entry is the timer id and the time at which the tick is handled, as in
    // "timer:32766@1000".
    case WM_TIMER:
        PmTest::Log().push_back("timer:" + std::to_string(SHORT1FROMMP(mp1)) + "@" +
                                std::to_string(WinGetCurrentTime(1)));
        return nullptr;
    case WM_DESTROY:
        PmTest::Log().push_back("destroy:" + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)));
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// A window procedure has no parameter for its predecessor, so the chain lives here. Each must be
// set before a message reaches its subclass, which calls through it unchecked.
PFNWP Previous1 = nullptr, Previous2 = nullptr;

MRESULT Sub1(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER + 7) {
        PmTest::Log().push_back("sub1");
        // The changed mp1 proves that each link sees what the one above it passed on, not what was
        // first sent.
        return Previous1(hwnd, msg, MPFROMLONG(LONGFROMMP(mp1) + 1), mp2);
    }
    return Previous1(hwnd, msg, mp1, mp2);
}

MRESULT Sub2(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER + 7) PmTest::Log().push_back("sub2");
    return Previous2(hwnd, msg, mp1, mp2);
}

} // namespace

TEST_F(PmTest, SendRunsAtOncePostWaitsForTheLoopInOrder) {
    ASSERT_TRUE(WinRegisterClass(Hab, "Rec", Recorder, 0, 4));
    HWND w =
        WinCreateWindow(HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 5, nullptr, nullptr);
    ASSERT_NE(w, 0u);
    // The result, 21 * 2 = 42, is available at once because the send returns only after Recorder
    // has run.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w, WM_USER + 7, MPFROMLONG(21), nullptr)), 42u);
    EXPECT_TRUE(WinPostMsg(w, WM_USER + 7, MPFROMLONG(1), nullptr));
    EXPECT_TRUE(WinPostMsg(w, WM_USER + 7, MPFROMLONG(2), nullptr));
    // Both posts have succeeded, yet only the sent message is logged: nothing posted is handled
    // until the loop runs.
    EXPECT_EQ(Log(), (std::vector<std::string>{"user7:21"}));
    Run("idle");
    EXPECT_EQ(Log(), (std::vector<std::string>{"user7:21", "user7:1", "user7:2"}));
    // Posting to a window that is gone fails; a post queued before the destruction is dropped.
    EXPECT_TRUE(WinPostMsg(w, WM_USER + 7, MPFROMLONG(3), nullptr));
    // Message 3 is still queued here. If it outlived the window, "user7:3" would be a fifth entry
    // after the next run.
    WinDestroyWindow(w);
    EXPECT_FALSE(WinPostMsg(w, WM_USER + 7, MPFROMLONG(4), nullptr));
    Run("idle");
    EXPECT_EQ(Log().size(), 4u); // only the destroy was added
    EXPECT_EQ(Log().back(), "destroy:5");
}

TEST_F(PmTest, SubclassChainsRunNewestFirstAndReachTheClass) {
    WinRegisterClass(Hab, "Rec", Recorder, 0, 0);
    HWND w =
        WinCreateWindow(HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    Previous1 = WinSubclassWindow(w, Sub1);
    // Subclassing hands back the procedure it replaced, first Recorder and then Sub1, which gives
    // the chain Sub2, Sub1, Recorder.
    EXPECT_EQ(Previous1, Recorder);
    Previous2 = WinSubclassWindow(w, Sub2);
    EXPECT_EQ(Previous2, Sub1);
    // Sub2 passes 4 on, Sub1 makes it 5 and Recorder doubles that; the 10 comes back through both
    // subclasses.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w, WM_USER + 7, MPFROMLONG(4), nullptr)), 10u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"sub2", "sub1", "user7:5"}));
    // No window has this handle, so there is no old procedure to return.
    EXPECT_EQ(WinSubclassWindow(0x7777, Sub1), nullptr);
}

TEST_F(PmTest, WindowWordsHoldPointersAndStyleAndId) {
    // The class asks for 4 bytes of words, so offset 0 is the only place for a ULONG or a pointer.
    WinRegisterClass(Hab, "Rec", Recorder, 0, 4);
    HWND w = WinCreateWindow(HWND_OBJECT, "Rec", "", WS_VISIBLE, 0, 0, 0, 0, 0, HWND_TOP, 11002,
                             nullptr, nullptr);
    int record = 0;
    EXPECT_TRUE(WinSetWindowPtr(w, 0, &record));
    EXPECT_EQ(WinQueryWindowPtr(w, 0), &record);  // a full 64-bit pointer in 4 bytes of words
    EXPECT_FALSE(WinSetWindowPtr(w, 4, &record)); // beyond the class's words
    EXPECT_TRUE(WinSetWindowULong(w, 0, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowULong(w, 0), 0xDEADBEEFu);
    // QWS_ID and QWL_STYLE select what the window was created with, not the class's own words, so
    // the write at offset 0 has not touched them.
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 11002);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE), WS_VISIBLE);
    // The last argument is the mask. FS_DLGBORDER is set, FS_BORDER is in the mask but not in the
    // data and so stays clear, and WS_VISIBLE is outside the mask and survives.
    WinSetWindowBits(w, QWL_STYLE, FS_DLGBORDER, FS_DLGBORDER | FS_BORDER);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE), WS_VISIBLE | FS_DLGBORDER);
    // Unlike the masked call, this replaces the whole style.
    WinSetWindowULong(w, QWL_STYLE, 0x980);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE), 0x980u);
}

TEST_F(PmTest, DestroyTakesChildrenFirst) {
    WinRegisterClass(Hab, "Rec", Recorder, 0, 0);
    HWND p =
        WinCreateWindow(HWND_DESKTOP, "Rec", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND c = WinCreateWindow(p, "Rec", "", 0, 0, 0, 5, 5, 0, HWND_TOP, 2, nullptr, nullptr);
    // The grandchild's handle is not kept; its "destroy:3" entry is the evidence that it went, and
    // that it went before its parent.
    WinCreateWindow(c, "Rec", "", 0, 0, 0, 2, 2, 0, HWND_TOP, 3, nullptr, nullptr);
    EXPECT_EQ(WinQueryWindow(c, QW_PARENT), p);
    EXPECT_TRUE(WinDestroyWindow(p));
    EXPECT_EQ(Log(), (std::vector<std::string>{"destroy:3", "destroy:2", "destroy:1"}));
    // Destroying p alone must also end the handles of the windows below it.
    EXPECT_FALSE(WinIsWindow(Hab, c));
}

TEST_F(PmTest, TimerTicksEveryPeriodAndRestartsOnARunningId) {
    WinRegisterClass(Hab, "Rec", Recorder, 0, 0);
    HWND w =
        WinCreateWindow(HWND_OBJECT, "Rec", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    WinStartTimer(Hab, w, 32766, 1000);
    // The clock reaches 2500, halfway to a third tick that would be due at 3000.
    Run("wait 2500");
    EXPECT_EQ(Log(), (std::vector<std::string>{"timer:32766@1000", "timer:32766@2000"}));
    Log().clear();
    // At 2500 a restart with a new period: the next tick is a full period later.
    WinStartTimer(Hab, w, 32766, 2000);
    // This stops at 4499, one short of 2500 + 2000. Had the old period gone on, ticks at 3000 and
    // 4000 would be in the log.
    Run("wait 1999");
    EXPECT_TRUE(Log().empty());
    // One more millisecond gives the tick at 4500, and the next 2000 the one at 6500.
    Run("wait 1\nwait 2000");
    EXPECT_EQ(Log(), (std::vector<std::string>{"timer:32766@4500", "timer:32766@6500"}));
    Log().clear();
    EXPECT_TRUE(WinStopTimer(Hab, w, 32766));
    // The first stop ended the timer, so the same id is now unknown and the call fails.
    EXPECT_FALSE(WinStopTimer(Hab, w, 32766));
    Run("wait 5000");
    EXPECT_TRUE(Log().empty());
}

TEST_F(PmTest, FramePassesNotificationsAndUserMessagesToItsClient) {
    WinRegisterClass(Hab, "Rec", Recorder, 0, 4);
    HWND client = 0;
    HWND frame = Frame(FCF_TITLEBAR | FCF_SIZEBORDER, "Rec", &client);
    ASSERT_NE(client, 0u);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(WinQueryWindow(client, QW_OWNER), frame);
    // The loader thread posts WM_USER + 1 to the frame; the client's procedure takes it.
    WinPostMsg(frame, WM_USER + 1, nullptr, nullptr);
    // The posted message must be handled before the sends below, or it would not come first in the
    // log.
    Run("idle");
    // 77 is Recorder's answer, so the frame returns its client's result to the sender as well as
    // passing the message.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(12002), nullptr)), 77u);
    WinSendMsg(frame, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), nullptr);
    WinSendMsg(frame, 0x2000, MPFROMLONG(11002), nullptr);
    // Message numbers are logged in decimal: WM_USER + 1 is 4097, WM_COMMAND 32, WM_VSCROLL 49 and
    // 0x2000 is 8192. The 32774 is FID_VERTSCROLL.
    EXPECT_EQ(Log(), (std::vector<std::string>{"client:4097:0", "client:32:12002",
                                               "client:49:32774", "client:8192:11002"}));
    // WM_CLOSE reaches the client, whose default posts WM_QUIT.
    WinPostMsg(frame, WM_CLOSE, nullptr, nullptr);
    // Run returns false once WM_QUIT has ended the loop.
    EXPECT_FALSE(Run("idle"));
    EXPECT_EQ(Log().back(), "client:41:0");
}

TEST_F(PmTest, DefaultPassesUnhandledNotificationsUpToTheOwner) {
    WinRegisterClass(Hab, "Rec", Recorder, 0, 4);
    // With the default procedure as its own, a "Plain" window shows the default handling and
    // nothing else.
    WinRegisterClass(Hab, "Plain", WinDefWindowProc, 0, 0);
    HWND client = 0;
    Frame(FCF_TITLEBAR, "Rec", &client);
    // A plain window owned by the client: its notifications reach the client.
    HWND child = WinCreateWindow(client, "Plain", "", WS_VISIBLE, 0, 0, 10, 10, client, HWND_TOP, 9,
                                 nullptr, nullptr);
    // The child does not handle the message itself, so 77 can only have come from its owner, the
    // Recorder client.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(child, WM_COMMAND, MPFROMSHORT(5), nullptr)), 77u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(child, WM_VSCROLL, MPFROMSHORT(6), nullptr)), 77u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"client:32:5", "client:49:6"}));
    // A frame's plain client ends the way up (the frame gave them to it), but hands
    // WM_SYSCOMMAND to its frame: SC_CLOSE posts WM_CLOSE there.
    HWND plainClient = 0;
    HWND plain = Frame(FCF_TITLEBAR, "Plain", &plainClient);
    // If the client's default sent this back up to the frame, the frame would give it to the
    // client again without end. A null result shows that it stopped.
    EXPECT_EQ(WinSendMsg(plain, WM_COMMAND, MPFROMSHORT(5), nullptr), nullptr);
    WinSendMsg(plainClient, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr);
    EXPECT_FALSE(Run("idle")); // the default WM_CLOSE quits
    // Owners that own each other: the notification stops.
    HWND a =
        WinCreateWindow(HWND_OBJECT, "Plain", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND b =
        WinCreateWindow(HWND_OBJECT, "Plain", "", 0, 0, 0, 0, 0, a, HWND_TOP, 2, nullptr, nullptr);
    // The ring can only be closed now, since a had to exist before b could name it as owner.
    WinSetOwner(a, b);
    // Without a stop, each default would send to the other until the stack ran out.
    EXPECT_EQ(WinSendMsg(a, WM_CONTROL, nullptr, nullptr), nullptr);
}
