// What a host is told, checked with a host that only records: top levels
// shown, moved, damaged and removed, their kind, pointer shapes and the
// tracking layer of a drag. It has no pixels of its own and never waits.
#include "platform/host/Hosts.h"
#include "platform/pm/Host.h"
#include "platform/pm/pm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TopEvent {
    HWND Window;
    ULONG What;
    RECTL Damage;
};

struct Recording {
    std::vector<TopEvent> Tops;
    std::vector<LONG> Pointers;
    std::vector<pm::TrackingChange> Tracking;
    std::vector<std::string> LayerCorners; // the layer's corner pixels as each change came
};

Recording& Rec() {
    static Recording r;
    return r;
}

uint64_t Now() {
    return 0;
}
void Wait(uint64_t) {}
void Wake() {}

void TopChanged(HWND top, const pm::TopLevelChange& c) {
    Rec().Tops.push_back({top, c.What, c.Damage});
}

void PointerChanged(LONG sptr) {
    Rec().Pointers.push_back(sptr);
}

void TrackingChanged(const pm::TrackingChange& c) {
    Rec().Tracking.push_back(c);
    pm::LayerView v;
    std::string corners = "none";
    if (pm::TrackingLayer(v)) {
        auto at = [&](int32_t x, int32_t y) { return v.Pixels[size_t(y) * size_t(v.Stride) + x]; };
        corners = std::to_string(v.X) + "," + std::to_string(v.Y) + " " + std::to_string(v.Width) +
                  "x" + std::to_string(v.Height) + " " + std::to_string(at(0, 0) == 0xFFFFFF) +
                  std::to_string(at(1, 1) == 0xFFFFFF) + std::to_string(at(2, 2) == 0);
    }
    Rec().LayerCorners.push_back(corners);
}

MRESULT Plain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class HostTest : public ::testing::Test {
  public:
    void SetUp() override {
        Ops.Name = "recording";
        Ops.DesktopWidth = 640;
        Ops.DesktopHeight = 480;
        Ops.Now = Now;
        Ops.Wait = Wait;
        Ops.Wake = Wake;
        Ops.TopLevelChanged = TopChanged;
        Ops.PointerChanged = PointerChanged;
        Ops.TrackingChanged = TrackingChanged;
        pm::SetHost(&Ops);
        Hab = WinInitialize(0);
        ASSERT_NE(Hab, 0u);
        ASSERT_NE(WinCreateMsgQueue(Hab, 0), 0u);
        WinRegisterClass(Hab, "Plain", Plain, 0, 0);
        Rec() = Recording{};
    }
    void TearDown() override {
        WinDestroyMsgQueue(1);
        WinTerminate(Hab);
        pm::SetHost(nullptr);
    }
    // Hands every message, input event and paint that is due to its window.
    static void Pump() {
        QMSG q;
        while (pm::WorkPending())
            if (WinPeekMsg(1, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(1, &q);
    }
    static void Click(int32_t x, int32_t y) {
        pm::HostMouse(pm::MouseAction::Move, 1, x, y);
        pm::HostMouse(pm::MouseAction::Press, 1, x, y, true);
        pm::HostMouse(pm::MouseAction::Release, 1, x, y);
        Pump();
    }
    // Everything top was told since the recording began, and the union of its damage.
    static ULONG What(HWND top, RECTL* damage = nullptr) {
        ULONG what = 0;
        RECTL all{};
        for (const TopEvent& e : Rec().Tops)
            if (e.Window == top) {
                what |= e.What;
                WinUnionRect(0, &all, &all, &e.Damage);
            }
        if (damage) *damage = all;
        return what;
    }
    static HWND Frame(ULONG fcf, LONG x, LONG y, LONG cx, LONG cy, HWND* client = nullptr) {
        HWND c = 0;
        HWND f = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Plain", "Frame", 0, 0, 7, &c);
        WinSetWindowPos(f, HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        if (client) *client = c;
        return f;
    }
    pm::HostOps Ops;
    HAB Hab = 0;
};

std::string Text(const RECTL& r) {
    return std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + "," +
           std::to_string(r.xRight) + "," + std::to_string(r.yTop);
}

TEST_F(HostTest, TopLevelsAreToldWhenShownMovedDamagedAndRemoved) {
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_SIZEBORDER | FCF_VERTSCROLL, 100, 50, 300, 200, &client);
    RECTL damage;
    EXPECT_EQ(What(f, &damage),
              pm::TopShown | pm::TopMoved | pm::TopSized | pm::TopDamaged | pm::TopActivated);
    EXPECT_EQ(Text(damage), "0,0,300,200"); // a new surface
    // The first paint damages the whole window, as each drawing ends.
    Rec() = Recording{};
    Pump();
    EXPECT_EQ(What(f, &damage), pm::TopDamaged);
    EXPECT_EQ(Text(damage), "0,0,300,200");
    EXPECT_GT(Rec().Tops.size(), 1u);
    // Repainting a part of the client damages that part only.
    Rec() = Recording{};
    RECTL part{10, 20, 30, 25};
    WinInvalidateRect(client, &part, FALSE);
    Pump();
    SWP c;
    WinQueryWindowPos(client, &c);
    EXPECT_EQ(What(f, &damage), pm::TopDamaged);
    EXPECT_EQ(Text(damage), Text(RECTL{c.x + 10, c.y + 20, c.x + 30, c.y + 25}));
    // Moving repaints nothing; the title is told as text; hiding and destroying.
    Rec() = Recording{};
    WinSetWindowPos(f, 0, 120, 60, 0, 0, SWP_MOVE);
    Pump();
    EXPECT_EQ(What(f), pm::TopMoved);
    WinSetWindowText(f, "Other");
    WinShowWindow(f, FALSE);
    WinDestroyWindow(f);
    EXPECT_EQ(What(f), pm::TopMoved | pm::TopTextChanged | pm::TopHidden | pm::TopRemoved);
    EXPECT_EQ(Rec().Tops.back().What, pm::TopRemoved);
}

TEST_F(HostTest, EachTopLevelsKindIsOwnerActivationAndStayingAbove) {
    HWND main = Frame(FCF_TITLEBAR | FCF_SIZEBORDER | FCF_TASKLIST, 50, 50, 400, 300);
    HWND toolbar = Frame(FCF_DLGBORDER, 460, 50, 60, 200);
    WinSetOwner(toolbar, main);
    HWND bubble = Frame(FCF_BORDER, 300, 20, 80, 20);
    HWND popupOwner = WinWindowFromID(main, FID_TITLEBAR);
    HWND popup = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", WS_VISIBLE, 10, 10, 50, 50, popupOwner,
                                 HWND_TOP, 1, nullptr, nullptr);
    struct Case {
        HWND Window;
        HWND Owner;
        bool Activates, Above;
    } cases[] = {
        {main, 0, true, false},
        {toolbar, main, true, true},
        {bubble, 0, false, false},
        {popup, main, false, true}, // owned by a window inside main
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Window);
        pm::TopLevelView v;
        ASSERT_TRUE(pm::QueryTopLevel(k.Window, v));
        EXPECT_EQ(v.Owner, k.Owner);
        EXPECT_EQ(v.TakesActivation, k.Activates);
        EXPECT_EQ(v.StaysAboveOwner, k.Above);
    }
    pm::TopLevelView v;
    EXPECT_FALSE(pm::QueryTopLevel(WinWindowFromID(main, FID_TITLEBAR), v));
    // The bubble was shown with SWP_ACTIVATE and clicked; the toolbar keeps the activation.
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), toolbar);
    Click(310, 30);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), toolbar);
    EXPECT_FALSE(What(bubble) & pm::TopActivated);
    Click(200, 100);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), main);
    // The active window goes: the next top level that takes activation gets it, never the bubble.
    WinSetWindowPos(bubble, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    WinDestroyWindow(main);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), toolbar);
}

TEST_F(HostTest, PointerShapesAreToldOncePerChange) {
    Frame(FCF_TITLEBAR | FCF_SIZEBORDER, 100, 100, 300, 200);
    Pump();
    for (auto [x, y] : {std::pair{398, 200}, {397, 200}, {250, 200}, {250, 101}, {250, 150}}) {
        pm::HostMouse(pm::MouseAction::Move, 1, x, y);
        Pump();
    }
    EXPECT_EQ(Rec().Pointers,
              (std::vector<LONG>{SPTR_SIZEWE, SPTR_ARROW, SPTR_SIZENS, SPTR_ARROW}));
}

TEST_F(HostTest, ADragsOutlineIsTheWindowSystemsTrackingLayer) {
    HWND f = Frame(FCF_TITLEBAR | FCF_SIZEBORDER, 100, 100, 300, 200);
    Pump();
    Rec() = Recording{};
    // Press on the title bar, move by (-50, -40), release.
    pm::HostMouse(pm::MouseAction::Move, 1, 250, 290);
    pm::HostMouse(pm::MouseAction::Press, 1, 250, 290, true);
    pm::HostMouse(pm::MouseAction::Move, 1, 200, 250);
    pm::HostMouse(pm::MouseAction::Release, 1, 200, 250);
    Pump();
    const auto& t = Rec().Tracking;
    ASSERT_EQ(t.size(), 4u); // start, the move, the release, the end
    EXPECT_TRUE(t[0].Active);
    EXPECT_EQ(t[0].Window, f);
    EXPECT_EQ(Text(t[0].Rect), "100,100,400,300");
    EXPECT_EQ(Text(t[1].Rect), "50,60,350,260");
    EXPECT_EQ(Text(t[1].Damage), "50,60,400,300"); // where the outline was and is
    EXPECT_FALSE(t[3].Active);
    EXPECT_EQ(Text(t[3].Damage), "50,60,350,260");
    // Its pixels invert a two-pixel frame and leave the inside alone.
    EXPECT_EQ(Rec().LayerCorners,
              (std::vector<std::string>{"100,100 300x200 111", "50,60 300x200 111",
                                        "50,60 300x200 111", "none"}));
    // The frame then moved, and a tracking layer at the desktop's edge is cut there.
    EXPECT_EQ(What(f) & pm::TopMoved, pm::TopMoved);
    Rec() = Recording{};
    pm::HostMouse(pm::MouseAction::Move, 1, 200, 250);
    pm::HostMouse(pm::MouseAction::Press, 1, 200, 250, true);
    pm::HostMouse(pm::MouseAction::Move, 1, -100, 250);
    pm::HostMouse(pm::MouseAction::Release, 1, -100, 250);
    Pump();
    ASSERT_GE(Rec().LayerCorners.size(), 2u);
    EXPECT_EQ(Rec().LayerCorners[1].substr(0, 11), "0,60 50x200");
}

TEST(HostOptions, OneReaderForBackendDesktopAndScript) {
    struct Case {
        const char* Word;
        bool Ours;
        bool Bad;
    } cases[] = {
        {"--backend=headless", true, false}, {"--backend=", true, true},
        {"--backend=x11", true, true},       {"--desktop=800x600", true, false},
        {"--desktop=800X600", true, false},  {"--desktop=63x600", true, true},
        {"--desktop=800x16385", true, true}, {"--desktop=800", true, true},
        {"--desktop=+800x600", true, true},  {"--script=s.txt", true, false},
        {"--script=", true, true},           {"--scripts=a", false, false},
        {"--layout", false, false},          {"picture.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        qel::host::Options o;
        std::string error;
        EXPECT_EQ(qel::host::ReadHostOption(c.Word, o, error), c.Ours);
        EXPECT_EQ(!error.empty(), c.Bad) << error;
    }
    qel::host::Options o;
    std::string error;
    for (const char* w : {"--backend=headless", "--desktop=800x600", "--script=a b.txt"})
        ASSERT_TRUE(qel::host::ReadHostOption(w, o, error) && error.empty());
    EXPECT_EQ(o.Backend, "headless");
    EXPECT_EQ(o.Width, 800);
    EXPECT_EQ(o.Height, 600);
    EXPECT_EQ(o.ScriptPath, "a b.txt");
    // The table starts the host it names; the default is its first entry, the display.
    ASSERT_FALSE(qel::host::Hosts().empty());
    EXPECT_STREQ(qel::host::Hosts().front().Name, "sdl");
    o.ScriptPath.clear();
    ASSERT_TRUE(qel::host::StartHost(o, error)) << error;
    HAB hab = WinInitialize(0);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 800);
    WinTerminate(hab);
    qel::host::StopHost();
    o.Backend = "none";
    EXPECT_FALSE(qel::host::StartHost(o, error));
    EXPECT_NE(error.find("headless"), std::string::npos) << error;
}

} // namespace
