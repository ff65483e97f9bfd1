// The viewer's toolbar on a layout like the viewer's main window: natural
// sizes, lookup, docking by dragging the grip, turning, buttons and bubbles.
#include "resources/ProgramToolbar.h"
#include "tests/ui/UiFixture.h"

#include <cstdio>
#include <map>
#include <vector>

using namespace qel::ui;

namespace {

constexpr ULONG PaneId = 11002;
// The colour of the whole button bitmap, so that a pixel read from the screen tells the face from
// a drawn edge.
constexpr uint32_t ButtonFace = 0x336699;

// A window procedure has no test object to write to, so the log is static. It outlives a single
// test, and SetUp empties it.
std::vector<ULONG>& Commands() {
    static std::vector<ULONG> v;
    return v;
}

// The main frame's procedure. It notes the command from mp1 and checks that the low half of mp2
// repeats it and the high half is zero. Returning here ends the handling; other messages take the
// default way.
MRESULT CommandLog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        Commands().push_back(LONGFROMMP(mp1));
        EXPECT_EQ(SHORT1FROMMP(mp2), SHORT1FROMMP(mp1));
        EXPECT_EQ(SHORT2FROMMP(mp2), 0);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The layout from the inside out: each definition holds the address of its child, so the child is
// defined first. The main frame holds the pane frame, which holds the plain pane.
const LayoutDef Pane{
    LF_PLAIN, UiTest::PlainClass, "", WS_VISIBLE, PaneId, nullptr, nullptr, nullptr, nullptr, 0};
const LayoutDef PaneFrame{LF_STACKED, nullptr, "pane",  0x800000C0, 11001,
                          &Pane,      nullptr, nullptr, nullptr,    0};
const LayoutDef MainFrame{LF_STACKED, nullptr, "QEL:",  0xC83B,     11000,
                          &PaneFrame, nullptr, nullptr, CommandLog, 0};

std::string At(const POINTL& p) {
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// Right and top edges lie just outside the rectangle: a button from 100 to 122 has its centre at
// 111.
POINTL Centre(const RECTL& r) {
    return {(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
}

class ToolbarTest : public UiTest {
  public:
    void SetUp() override {
        // The base class registers the window classes, which must exist before a cell is created.
        UiTest::SetUp();
        std::vector<BYTE> rgb(22 * 22 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = BYTE(ButtonFace >> 16);
            rgb[i + 1] = BYTE(ButtonFace >> 8);
            rgb[i + 2] = BYTE(ButtonFace);
        }
        // The pictures are registered under the command ids, before a test attaches a toolbar with
        // these buttons.
        for (ULONG id = 12001; id <= 12012; ++id)
            ASSERT_TRUE(PmAddBitmapResource(RT_BITMAP, id, 22, 22, rgb.data()));
        Frame = CreateCell(0, HWND_DESKTOP, &MainFrame);
        ASSERT_NE(Frame, 0u);
        // 600 x 450 with a 4-pixel size border and a 20-pixel title bar.
        WinSetWindowPos(Frame, 0, 100, 80, 600, 450, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        Commands().clear();
    }
    HWND Attach(ULONG flags) {
        // Kept in the member because Flags, Item and Grip work on it. EXPECT and not ASSERT, as
        // ASSERT cannot be used in a function that returns a value.
        Toolbar = AttachToolbar(ToolbarDef{flags, ProgramToolbarId, ProgramToolbarItems}, Frame);
        EXPECT_NE(Toolbar, 0u);
        return Toolbar;
    }
    ULONG Flags() const {
        // Asked from the window itself, so it shows what dragging and turning have made of the
        // flags given to Attach.
        return LONGFROMMR(WinSendMsg(Toolbar, LM_QUERYTOOLBARFLAGS, nullptr, nullptr));
    }
    HWND Item(ULONG id) const { return WinWindowFromID(Toolbar, id); }
    RECTL Grip() const { return DesktopRect(WinWindowFromID(Toolbar, FID_CLIENT)); }
    // Presses at the grip's centre, goes to the goal in one move and releases there. The offsets
    // are in desktop pixels, y upward.
    void DragGrip(LONG dx, LONG dy) {
        POINTL g = Centre(Grip());
        POINTL to{g.x + dx, g.y + dy};
        Run("press " + At(g) + "\nmove " + At(to) + "\nrelease " + At(to) + "\n");
    }
    static HWND Bubble() { return WinWindowFromID(HWND_DESKTOP, BubbleId); }
    static std::string BubbleText() {
        // Twice the 32 bytes an item text may take, so a cut seen in a test is the toolbar's and
        // not this buffer's.
        char text[64] = {};
        WinQueryWindowText(WinWindowFromID(Bubble(), FID_CLIENT), sizeof text, text);
        return text;
    }
    HWND Frame = 0, Toolbar = 0;
};

// Lowered by the title bar: where a toolbar's top edge docks.
constexpr LONG FrameLeft = 100, FrameBottom = 80, DockTop = 80 + 450 - 20;

struct SizeCase {
    ULONG Flags;
    LONG Cx, Cy;
};

TEST_F(ToolbarTest, NaturalSizesInBothOrientations) {
    // 8 + 11 x 22 + 5 x 7 = 285 along, 22 across, plus the border on both sides.
    const SizeCase cases[] = {{0x13, 24, 287}, {0x22, 287, 24}, {0x05, 291, 28}, {0x07, 28, 291}};
    // A docked bar has a border of 1 pixel (285 + 2 = 287, 22 + 2 = 24), a floating one of 3 (285
    // + 6 = 291, 22 + 6 = 28). 0x05 and 0x07 differ in the bit that makes a floating bar a column;
    // 0x22 has that bit too and is still a row, since the docked side decides.
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.Flags);
        Attach(c.Flags);
        ToolbarSize size;
        ComputeToolbarSize(&size, Toolbar);
        EXPECT_EQ(size.cx, c.Cx);
        EXPECT_EQ(size.cy, c.Cy);
        // Destroyed before the next case, or the docked ones would gather in the frame.
        WinDestroyWindow(Toolbar);
    }
}

TEST_F(ToolbarTest, DockedColumnTakesTheClientHeightUnderItsGrip) {
    Attach(ProgramToolbar.Flags);
    EXPECT_EQ(Flags(), 0x13u);
    EXPECT_EQ(WinQueryWindow(Toolbar, QW_PARENT), Frame);
    SWP t = Pos(Toolbar);
    EXPECT_EQ(t.x, 4);
    EXPECT_EQ(t.y, 4);
    EXPECT_EQ(t.cx, 24);
    EXPECT_EQ(t.cy, 450 - 8 - 20);
    // The pane frame gets the rest.
    SWP pane = Pos(WinWindowFromID(Frame, 11001));
    EXPECT_EQ(pane.x, 28);
    // The column is 24 wide, so the pane starts at 4 + 24 = 28 and keeps 568 of the 592 pixels
    // inside the border.
    EXPECT_EQ(pane.cx, 600 - 8 - 24);
    // Grip 8 pixels at the top, then the first button; separators 22 x 7.
    RECTL grip = Grip(), first = DesktopRect(Item(12001));
    EXPECT_EQ(grip.yTop - grip.yBottom, 8);
    // y grows upward and yTop is the first line above the rectangle, so equal values mean that the
    // two touch without overlapping.
    EXPECT_EQ(first.yTop, grip.yBottom);
    EXPECT_EQ(first.xLeft, grip.xLeft);
    ToolbarRecord* rec = QueryToolbarRecord(Toolbar);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->ItemCount, 17u);
    SWP sep = Pos(rec->ItemWindows[2]);
    EXPECT_EQ(sep.cx, 22);
    EXPECT_EQ(sep.cy, 7);
    // Between the two stand one more button, 22 high, and the separator, 7 high.
    EXPECT_EQ(DesktopRect(Item(12005)).yTop, first.yBottom - 22 - 7);
}

TEST_F(ToolbarTest, RowStartsAfterTheGrip) {
    Attach(0x05);
    EXPECT_EQ(WinQueryWindow(Toolbar, QW_PARENT), HWND_DESKTOP);
    RECTL grip = Grip(), first = DesktopRect(Item(12001));
    EXPECT_EQ(grip.xRight - grip.xLeft, 8);
    EXPECT_EQ(first.xLeft, grip.xRight);
    EXPECT_EQ(first.yBottom, grip.yBottom);
}

TEST_F(ToolbarTest, FindWindowAnswers) {
    Attach(ProgramToolbar.Flags);
    ToolbarRecord* rec = QueryToolbarRecord(Toolbar);
    // Item 2 is a separator as well, yet the answer is item 15, so the first separator does not
    // settle the search.
    EXPECT_EQ(HWNDFROMMP(WinSendMsg(Toolbar, LM_FINDWINDOW, MPFROMLONG(SeparatorId), nullptr)),
              rec->ItemWindows[15]);
    // The search from the frame goes down through the nested pane frame and into the toolbar, and
    // finds the toolbar itself too.
    EXPECT_EQ(FindLayoutWindow(PaneId, Frame),
              WinWindowFromID(WinWindowFromID(Frame, 11001), PaneId));
    EXPECT_EQ(FindLayoutWindow(12005, Frame), Item(12005));
    EXPECT_EQ(FindLayoutWindow(ProgramToolbarId, Frame), Toolbar);
}

// Dragged is in RECTL order: left, bottom, right, top.
struct DockCase {
    const char* Name;
    RECTL Dragged;
    ULONG Side;
};

TEST(DockSide, LaterTestsWin) {
    // The margin is 6 pixels either way: a left edge from 94 to 106 docks, 107 does not, and a top
    // edge of 394 is still near 400. The sides are tested in the order left, top, right, bottom,
    // and a later match replaces an earlier one, which settles the corners.
    const RECTL frame{100, 100, 500, 400};
    const DockCase cases[] = {
        {"middle", {200, 200, 300, 300}, 0},
        {"left within", {106, 200, 130, 300}, TBF_LEFT},
        {"left just outside", {107, 200, 130, 300}, 0},
        {"left from outside", {94, 200, 130, 300}, TBF_LEFT},
        {"top", {200, 300, 300, 394}, TBF_TOP},
        {"top over left", {100, 300, 130, 400}, TBF_TOP},
        {"right over top", {470, 300, 500, 400}, TBF_RIGHT},
        {"bottom over right", {470, 100, 500, 200}, TBF_BOTTOM},
        {"bottom over left", {100, 104, 400, 130}, TBF_BOTTOM},
    };
    for (const DockCase& c : cases)
        EXPECT_EQ(DockSideFor(c.Dragged, frame, 6, 6), c.Side) << c.Name;
}

TEST_F(ToolbarTest, DraggingFloatsAndDocksAsARow) {
    Attach(ProgramToolbar.Flags);
    DragGrip(250, -100); // the middle of the frame
    EXPECT_EQ(WinQueryWindow(Toolbar, QW_PARENT), HWND_DESKTOP);
    // Only the side is cleared; the bar stays a column, and its thin border becomes a dialog
    // border, which makes it 28 x 291.
    EXPECT_EQ(Flags() & TBF_DOCKMASK, 0u);
    EXPECT_TRUE(Flags() & TBF_VERTICAL);
    EXPECT_TRUE(WinQueryWindowULong(Toolbar, QWL_STYLE) & FS_DLGBORDER);
    EXPECT_TRUE(WinIsWindowVisible(Toolbar));
    SWP f = Pos(Toolbar);
    EXPECT_EQ(f.cx, 28);
    EXPECT_EQ(f.cy, 291);
    POINTL ptr;
    WinQueryPointerPos(HWND_DESKTOP, &ptr);
    // 14 is half the width of 28; the pointer ends up 4 pixels below the bar's top edge, where the
    // grip is.
    EXPECT_EQ(f.x, ptr.x - 14); // the grip under the pointer
    EXPECT_EQ(f.y, ptr.y - 291 + 4);
    // The frame gives the room back.
    EXPECT_EQ(Pos(WinWindowFromID(Frame, 11001)).x, 4);

    // Brings the top edge 3 pixels above DockTop, inside the margin, with both sides still far
    // from the frame's.
    DragGrip(0, DockTop - (f.y + f.cy) + 3);
    EXPECT_EQ(WinQueryWindow(Toolbar, QW_PARENT), Frame);
    EXPECT_EQ(Flags(), 0x21u); // top, a row; bit 0x01 kept
    EXPECT_TRUE(WinQueryWindowULong(Toolbar, QWL_STYLE) & FS_BORDER);
    SWP t = Pos(Toolbar);
    EXPECT_EQ(t.x, 4);
    // The row lies right under the title bar: 450 - 20 - 4 - 24 = 402 from the frame's bottom. Its
    // length is the 592 pixels inside the border, not its natural 287.
    EXPECT_EQ(t.y, 450 - 20 - 4 - 24);
    EXPECT_EQ(t.cx, 592);
    EXPECT_EQ(t.cy, 24);
}

TEST_F(ToolbarTest, TopWinsOverLeftUnlessTheTopEdgeMovesAway) {
    Attach(ProgramToolbar.Flags);
    // The top edge goes 20 pixels down, beyond the margin of 6, so the left side alone matches and
    // the bar returns to its place.
    DragGrip(0, -20); // still at the left, its top well below the frame's
    EXPECT_EQ(Flags(), 0x13u);
    EXPECT_EQ(Pos(Toolbar).x, 4);
    // A docked column touches the frame's left and top at once. One pixel sideways keeps it near
    // both, and the top is tested later.
    DragGrip(1, 0); // top edge within 6 pixels of the frame's top
    EXPECT_EQ(Flags(), 0x21u);
}

TEST_F(ToolbarTest, DropNearBottomAndLeftDocksAtTheBottom) {
    Attach(0x05);
    SWP f = Pos(Toolbar);
    // Drops the bar 2 pixels from the frame's left edge and 3 from its bottom; both match, and the
    // bottom is tested last.
    DragGrip(FrameLeft + 2 - f.x, FrameBottom + 3 - f.y);
    EXPECT_EQ(Flags() & TBF_DOCKMASK, TBF_BOTTOM);
    EXPECT_EQ(WinQueryWindow(Toolbar, QW_PARENT), Frame);
    EXPECT_EQ(Pos(Toolbar).y, 4);
}

TEST_F(ToolbarTest, GripClickOrDoubleClickOnADockedBarChangesNothing) {
    Attach(ProgramToolbar.Flags);
    SWP before = Pos(Toolbar);
    POINTL g = Centre(Grip());
    // A drag of a single pixel here would dock the bar at the top, as the test above shows, so
    // pressing without moving has to be told apart from a drag.
    Run("click " + At(g) + "\ndblclick " + At(g) + "\n");
    SWP after = Pos(Toolbar);
    EXPECT_EQ(Flags(), 0x13u);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.cy, before.cy);
}

TEST_F(ToolbarTest, DoubleClickTurnsAFloatingBarKeepingTheGripUnderThePointer) {
    Attach(0x07);
    POINTL g = Centre(Grip());
    Run("dblclick " + At(g) + "\n");
    EXPECT_EQ(Flags(), 0x05u);
    SWP f = Pos(Toolbar);
    EXPECT_EQ(f.cx, 291);
    EXPECT_EQ(f.cy, 28);
    // A row has its grip at the left end: the pointer is 4 pixels in from there and at half the
    // height of 28.
    EXPECT_EQ(f.x, g.x - 4);
    EXPECT_EQ(f.y, g.y - 14);
    RECTL grip = Grip();
    EXPECT_TRUE(WinPtInRect(0, &grip, &g));
    // The same point is still on the grip, so a second double click turns the bar back.
    Run("dblclick " + At(g) + "\n");
    EXPECT_EQ(Flags(), 0x07u);
}

// Posted tells whether the button's command must arrive. In the last case it does although the
// press was elsewhere: the release alone decides.
struct ClickCase {
    const char* Name;
    const char* Script; // B: the button's centre, P: a point on the pane
    bool Posted;
};

TEST_F(ToolbarTest, ReleaseOverAButtonPostsItsCommand) {
    Attach(ProgramToolbar.Flags);
    std::map<char, std::string> at{{'B', At(Centre(DesktopRect(Item(12002))))}, {'P', "400 300"}};
    const ClickCase cases[] = {
        {"click", "move B\npress B\nrelease B\n", true},
        {"press, leave, release elsewhere", "move B\npress B\nmove P\nrelease P\n", false},
        {"press elsewhere, release over it", "move P\npress P\nmove B\nrelease B\n", true},
    };
    for (const ClickCase& c : cases) {
        std::string script;
        // B and P become coordinates and all other characters are copied, so a script must not use
        // these two capitals for anything else.
        for (const char* s = c.Script; *s; ++s)
            script += at.count(*s) ? at[*s] : std::string(1, *s);
        Commands().clear();
        // The last move takes the pointer off the button, so that the next case does not start
        // with it hovering.
        Run(script + "move " + at['P'] + "\n");
        if (c.Posted) {
            // Compared with the whole log, so a command posted twice fails as well.
            EXPECT_EQ(Commands(), std::vector<ULONG>{12002}) << c.Name;
        } else {
            EXPECT_TRUE(Commands().empty()) << c.Name;
        }
    }
}

TEST_F(ToolbarTest, HoverRaisesTheEdgeAndHoldsTheCapture) {
    Attach(ProgramToolbar.Flags);
    HWND button = Item(12001);
    RECTL r = DesktopRect(button);
    Run("move " + At(Centre(Grip())) + "\n");
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_MOVE, FALSE));
    Run("move " + At(Centre(r)) + "\n");
    // The hovering button holds the capture, which brings it the move that leaves it; without that
    // it could not tell when to lower its edge.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), button);
    auto shot = qel::headless::Snapshot();
    HPS hps = WinGetPS(button);
    uint32_t white = GpiQueryRGBColor(hps, 0, CLR_WHITE),
             dark = GpiQueryRGBColor(hps, 0, CLR_DARKGRAY);
    WinReleasePS(hps);
    // White at the top left and dark at the bottom right read as raised. The top line is yTop - 1,
    // as yTop itself is outside.
    EXPECT_EQ(shot.At(r.xLeft, r.yTop - 1), white);
    EXPECT_EQ(shot.At(r.xRight - 1, r.yBottom), dark);
    EXPECT_EQ(shot.At(r.xLeft + 5, r.yBottom + 5), ButtonFace);
    // Pressed: sunken.
    Run("press " + At(Centre(r)) + "\n");
    shot = qel::headless::Snapshot();
    EXPECT_EQ(shot.At(r.xLeft, r.yTop - 1), dark);
    EXPECT_EQ(shot.At(r.xRight - 1, r.yBottom), white);
    Run("release " + At(Centre(r)) + "\nmove 400 300\n");
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    shot = qel::headless::Snapshot();
    // Without the pointer no edge is drawn, and the bitmap reaches the corner.
    EXPECT_EQ(shot.At(r.xLeft, r.yTop - 1), ButtonFace);
}

TEST_F(ToolbarTest, BubbleShowsAfter700msAtTheColumnButtonsRightEdge) {
    Attach(ProgramToolbar.Flags);
    RECTL r = DesktopRect(Item(12005));
    // One millisecond short of the delay; together with the next wait it pins the limit to exactly
    // 700.
    Run("move " + At(Centre(r)) + "\nwait 699\n");
    EXPECT_EQ(Bubble(), 0u);
    Run("wait 1\n");
    ASSERT_NE(Bubble(), 0u);
    EXPECT_EQ(BubbleText(), " Fit Window");
    RECTL b = DesktopRect(Bubble());
    // The bubble's top left corner meets the button's bottom right one, so it hides neither this
    // button nor the column.
    EXPECT_EQ(b.xLeft, r.xRight);
    EXPECT_EQ(b.yTop, r.yBottom);
    EXPECT_TRUE(WinIsWindowVisible(Bubble()));
    char font[32] = {};
    // Without inheritance, so the font must be set on the bubble's own client window.
    WinQueryPresParam(WinWindowFromID(Bubble(), FID_CLIENT), PP_FONTNAMESIZE, 0, nullptr,
                      sizeof font, font, QPF_NOINHERIT);
    EXPECT_STREQ(font, "9.WarpSans");
    // Moving inside or clicking leaves it; the click still posts.
    Run("move " + At({r.xLeft + 3, r.yBottom + 3}) + "\nclick " + At(Centre(r)) + "\nwait 2000\n");
    EXPECT_NE(Bubble(), 0u);
    EXPECT_EQ(Commands(), std::vector<ULONG>{12005});
    Run("move 400 300\n");
    EXPECT_EQ(Bubble(), 0u);
}

TEST_F(ToolbarTest, LeavingEarlyShowsNoBubble) {
    Attach(ProgramToolbar.Flags);
    // 500 + 1000 ms is well past the delay, so a timer still running after the pointer had left
    // would show here.
    Run("move " + At(Centre(DesktopRect(Item(12005)))) + "\nwait 500\nmove 400 300\nwait 1000\n");
    EXPECT_EQ(Bubble(), 0u);
}

TEST_F(ToolbarTest, MovingToANeighbourSwapsTheBubble) {
    Attach(ProgramToolbar.Flags);
    RECTL a = DesktopRect(Item(12003)), b = DesktopRect(Item(12004));
    Run("move " + At(Centre(a)) + "\nwait 700\n");
    ASSERT_NE(Bubble(), 0u);
    Run("move " + At(Centre(b)) + "\n");
    EXPECT_EQ(Bubble(), 0u); // at once
    // The first move took the old bubble down. This second one, a pixel higher, lets the new
    // button count its own full 700 ms; nothing is left over from the neighbour's time.
    Run("move " + At({Centre(b).x, Centre(b).y + 1}) + "\nwait 699\n");
    EXPECT_EQ(Bubble(), 0u);
    Run("wait 1\n");
    EXPECT_EQ(BubbleText(), " Scale Down");
}

TEST_F(ToolbarTest, RowBubbleStartsAtTheButtonsLeftEdge) {
    Attach(0x05);
    RECTL r = DesktopRect(Item(12002));
    Run("move " + At(Centre(r)) + "\nwait 700\n");
    ASSERT_NE(Bubble(), 0u);
    RECTL b = DesktopRect(Bubble());
    // Under a row the bubble hangs from the button's left edge; beside a column it starts at the
    // right edge.
    EXPECT_EQ(b.xLeft, r.xLeft);
    EXPECT_EQ(b.yTop, r.yBottom);
    EXPECT_EQ(BubbleText(), " next picture ");
}

TEST_F(ToolbarTest, DestroyedToolbarTakesItsBubbleButtonsAndNodeAlong) {
    size_t before = ButtonRegistry().Count();
    Attach(ProgramToolbar.Flags);
    EXPECT_EQ(ButtonRegistry().Count(), before + 12);
    Run("move " + At(Centre(DesktopRect(Item(12001)))) + "\nwait 700\n");
    ASSERT_NE(Bubble(), 0u);
    // Destroying the bar has to clear all that refers to it: the open bubble, its entries in the
    // button registry and its node in the frame's list. The frame then lays out again, and the
    // pane moves back to x = 4.
    WinDestroyWindow(Toolbar);
    EXPECT_EQ(Bubble(), 0u);
    EXPECT_EQ(ButtonRegistry().Count(), before);
    EXPECT_EQ(QueryCellRecord(Frame)->Toolbars, nullptr);
    EXPECT_EQ(Pos(WinWindowFromID(Frame, 11001)).x, 4);
    // A new one attaches as before.
    Attach(0x05);
    EXPECT_EQ(QueryCellRecord(Frame)->Toolbars->Toolbar, Toolbar);
}

TEST_F(ToolbarTest, SetToolbarFlagsReformatsTheParent) {
    Attach(ProgramToolbar.Flags);
    // The new flags replace the old ones whole. With no side left the frame stops reserving room
    // for the bar, although its window still exists.
    SetToolbarFlags(TBF_FLOATED, Toolbar); // what the shell does before replacing it
    EXPECT_EQ(Flags(), TBF_FLOATED);
    EXPECT_EQ(Pos(WinWindowFromID(Frame, 11001)).x, 4);
}

TEST_F(ToolbarTest, AnEmptyItemTextComesFromTheStringResources) {
    ASSERT_TRUE(PmAddStringResource(12002, " from the strings "));
    ASSERT_TRUE(PmAddStringResource(12003, "0123456789012345678901234567890123456789"));
    // Ids 12002 and 12003 have a string resource and 12001 has none. The entry with id 0 ends the
    // list.
    const ToolbarItem items[] = {{12001, ""}, {12002, ""}, {12003, ""}, {0, ""}};
    Toolbar = AttachToolbar({0x05, ProgramToolbarId, items}, Frame);
    ASSERT_NE(Toolbar, 0u);
    Run("move " + At(Centre(DesktopRect(Item(12002)))) + "\nwait 700\n");
    EXPECT_EQ(BubbleText(), " from the strings ");
    Run("move " + At(Centre(DesktopRect(Item(12001)))) + "\nmove " +
        At(Centre(DesktopRect(Item(12001)))) + "\nwait 700\n");
    EXPECT_EQ(BubbleText(), ""); // no string of that id: the text stays empty
    // A longer string is cut to what a 32-byte buffer holds.
    Run("move " + At(Centre(DesktopRect(Item(12003)))) + "\nmove " +
        At(Centre(DesktopRect(Item(12003)))) + "\nwait 700\n");
    // 31 characters of the 40, and the closing zero as the 32nd byte.
    EXPECT_EQ(BubbleText(), "0123456789012345678901234567890");
}

TEST_F(ToolbarTest, AttachNeedsACell) {
    // The pane is a plain window and no layout cell, so it cannot carry a toolbar; a null handle
    // gets the same answer, 0.
    HWND plain = WinWindowFromID(WinWindowFromID(Frame, 11001), PaneId);
    EXPECT_EQ(AttachToolbar(ProgramToolbar, plain), 0u);
    EXPECT_EQ(AttachToolbar(ProgramToolbar, 0), 0u);
}

} // namespace
