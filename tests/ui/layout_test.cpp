// Cell frames on the headless desktop: the split arithmetic through the real
// frame-control protocol, docked toolbars, lookup, turning and dragging the bar.
#include "tests/ui/UiFixture.h"

#include <cstdio>

using namespace qel::ui;

namespace {

constexpr ULONG FirstId = 1, SecondId = 2, CellId = 10;

// The field order x, y, cx, cy is that of the strings in SplitCases, so a mismatch shows up as
// readable text. Four 32-bit numbers with signs and commas need at most 48 bytes, so 64 is enough.
std::string Geometry(const SWP& p) {
    char b[64];
    std::snprintf(b, sizeof b, "%d,%d,%d,%d", p.x, p.y, p.cx, p.cy);
    return b;
}

// A leaf definition: a window of the fixture's plain class with no children and no procedures of
// its own. Tests that need a subclass set WindowProc on the returned copy.
LayoutDef Plain(ULONG id) {
    return LayoutDef{
        LF_PLAIN, UiTest::PlainClass, "", WS_VISIBLE, id, nullptr, nullptr, nullptr, nullptr, 0};
}

// Cells refer to their children by address, so these two stay at namespace scope where every test
// can point at them.
const LayoutDef FirstDef = Plain(FirstId);
const LayoutDef SecondDef = Plain(SecondId);

// The result keeps the pointers to the child definitions, not copies, so the children have to
// outlive its use in CreateCell. The frame creation flags go into the slot that holds the window
// style in Plain.
LayoutDef Cell(ULONG flags, const LayoutDef* first, const LayoutDef* second, LONG fixed = 0,
               ULONG fcf = 0, ULONG id = CellId) {
    return LayoutDef{flags, nullptr, "cell", fcf, id, first, second, nullptr, nullptr, fixed};
}

// One split and the three rectangles it must give. Client is the frame's client window, which
// serves as the bar: it is 2 pixels thick with LF_BAR and has no area when children are placed
// without a bar.
struct SplitCase {
    const char* Name;
    ULONG Flags;
    bool HasSecond;
    LONG Fixed, Width, Height;
    const char *First, *Second, *Client; // x,y,cx,cy in frame coordinates
};

// Half of 401 is 200 after rounding down; the bar takes 200 to 202 and the second child gets the
// remaining 199. With the first child marked fixed the bar comes out of its part: 200 - 2 = 198. A
// fixed second child of 120 likewise shrinks to 118. In the last case 1 - 0 - 2 would be -1, so
// the second width becomes 0. Share 12 falls back to one half.
const SplitCase SplitCases[] = {
    {"one child takes the area", LF_STACKED, false, 0, 300, 200, "0,0,300,200", "", "0,0,300,0"},
    {"hidden first", LF_SIDEBYSIDE | LF_FIRSTHIDDEN, true, 0, 300, 200, "0,0,0,0", "0,0,300,200",
     "0,0,300,0"},
    // Nothing to place: the client keeps the area.
    {"both hidden", LF_SIDEBYSIDE | LF_FIRSTHIDDEN | LF_SECONDHIDDEN, true, 0, 300, 200, "0,0,0,0",
     "0,0,0,0", "0,0,300,200"},
    {"401 at 50% with bar", LF_SIDEBYSIDE | LF_BAR, true, 0, 401, 100, "0,0,200,100",
     "202,0,199,100", "200,0,2,100"},
    {"bar taken from the first", LF_SIDEBYSIDE | LF_BAR | LF_FIRSTFIXED, true, 0, 401, 100,
     "0,0,198,100", "200,0,201,100", "198,0,2,100"},
    {"fixed second 120 in 500", LF_SIDEBYSIDE | LF_FIXED | LF_SECONDFIXED, true, 120, 500, 100,
     "0,0,380,100", "380,0,120,100", "0,0,0,0"},
    {"fixed second with bar", LF_SIDEBYSIDE | LF_FIXED | LF_SECONDFIXED | LF_BAR, true, 120, 500,
     100, "0,0,380,100", "382,0,118,100", "380,0,2,100"},
    {"fixed first", LF_SIDEBYSIDE | LF_FIXED | LF_FIRSTFIXED, true, 120, 500, 100, "0,0,120,100",
     "120,0,380,100", "0,0,0,0"},
    {"share 3 is 30%", LF_SIDEBYSIDE | LayoutShare(3), true, 0, 500, 100, "0,0,150,100",
     "150,0,350,100", "0,0,0,0"},
    {"share 12 is 50%", LF_SIDEBYSIDE | LayoutShare(12), true, 0, 500, 100, "0,0,250,100",
     "250,0,250,100", "0,0,0,0"},
    {"stacked with bar", LF_STACKED | LF_BAR, true, 0, 100, 401, "0,0,100,200", "0,202,100,199",
     "0,200,100,2"},
    {"total below the bar clamps at 0", LF_SIDEBYSIDE | LF_BAR, true, 0, 1, 50, "0,0,0,50",
     "2,0,0,50", "0,0,2,50"},
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.Name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one UiTest already has.
class SplitTest : public UiTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitTest, FormatsChildrenAndBar) {
    const SplitCase& c = GetParam();
    LayoutDef def = Cell(c.Flags, &FirstDef, c.HasSecond ? &SecondDef : nullptr, c.Fixed);
    HWND frame = CreateCell(0, HWND_DESKTOP, &def);
    ASSERT_NE(frame, 0u);
    // Sizing the frame is what makes it lay out its children. The offset of 50,50 also shows that
    // the children's positions are relative to the frame, as the expected values start at 0,0.
    WinSetWindowPos(frame, 0, 50, 50, c.Width, c.Height, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    EXPECT_EQ(Geometry(Pos(WinWindowFromID(frame, FirstId))), c.First);
    if (c.HasSecond) {
        EXPECT_EQ(Geometry(Pos(WinWindowFromID(frame, SecondId))), c.Second);
    }
    EXPECT_EQ(Geometry(Pos(WinWindowFromID(frame, FID_CLIENT))), c.Client);
}

// GoogleTest accepts only letters, digits and underscores in a test name, and names must be
// unique. "401 at 50% with bar" becomes "401_at_50__with_bar", so two case names must differ in
// more than their punctuation.
INSTANTIATE_TEST_SUITE_P(Cells, SplitTest, ::testing::ValuesIn(SplitCases), [](const auto& test) {
    std::string n = test.param.Name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// The array is passed without a count; the entry with id 0 ends it.
const ToolbarItem OneSeparator[] = {{SeparatorId, ""}, {0, ""}};

// Each bar is 7 + 2 = 9 pixels thick. The top bars sit at 200 - 9 = 191 and 191 - 9 = 182, and the
// left bar fills 182 - 9 = 173 between the rows. The child gets what remains: 300 - 9 = 291 wide
// and 173 high.
TEST_F(UiTest, DockedToolbarsStackOutwardsAndSideBarsFitBetween) {
    LayoutDef def = Cell(LF_STACKED, &FirstDef, nullptr);
    HWND frame = CreateCell(0, HWND_DESKTOP, &def);
    WinSetWindowPos(frame, 0, 0, 0, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // A row of one separator: 8 + 7 by 7, plus a one-pixel border around.
    HWND top1 = AttachToolbar({TBF_TOP, 501, OneSeparator}, frame);
    HWND top2 = AttachToolbar({TBF_TOP, 502, OneSeparator}, frame);
    HWND bottom = AttachToolbar({TBF_BOTTOM, 503, OneSeparator}, frame);
    HWND left = AttachToolbar({TBF_LEFT | TBF_VERTICAL, 504, OneSeparator}, frame);
    ASSERT_TRUE(top1 && top2 && bottom && left);
    EXPECT_EQ(Geometry(Pos(top2)), "0,191,300,9"); // attached last: outermost
    EXPECT_EQ(Geometry(Pos(top1)), "0,182,300,9");
    EXPECT_EQ(Geometry(Pos(bottom)), "0,0,300,9");
    EXPECT_EQ(Geometry(Pos(left)), "0,9,9,173"); // between the bottom and the top rows
    EXPECT_EQ(Geometry(Pos(WinWindowFromID(frame, FirstId))), "9,9,291,173");
    // Area is what the toolbars leave over, in frame coordinates: it starts right of the left bar
    // and ends below the lower top bar.
    RECTL area = QueryCellRecord(frame)->Area;
    EXPECT_EQ(area.xLeft, 9);
    EXPECT_EQ(area.yTop, 182);

    // A toolbar that goes gives its room back.
    WinDestroyWindow(top2);
    // Destroying the outer bar is enough to reformat the frame: the inner one moves up 9 pixels
    // and the left bar grows from 173 to 182.
    EXPECT_EQ(Geometry(Pos(top1)), "0,191,300,9");
    EXPECT_EQ(Geometry(Pos(left)), "0,9,9,182");
}

// The tree is two cells deep, so finding 11002 means passing through the inner cell. The top frame
// also answers to its own id, and an id that no window has gives 0.
TEST_F(UiTest, FindWindowSearchesToolbarsThenCellThenChildren) {
    const LayoutDef pane = Plain(11002);
    LayoutDef paneFrame =
        Cell(LF_STACKED, &pane, nullptr, 0, FCF_VERTSCROLL | FCF_HORZSCROLL, 11001);
    LayoutDef main = Cell(LF_STACKED, &paneFrame, nullptr, 0, FCF_TITLEBAR | FCF_SIZEBORDER, 11000);
    HWND frame = CreateCell(0, HWND_DESKTOP, &main);
    ASSERT_NE(frame, 0u);
    HWND paneCell = WinWindowFromID(frame, 11001);
    HWND paneWindow = WinWindowFromID(paneCell, 11002);
    ASSERT_NE(paneWindow, 0u);
    EXPECT_EQ(FindLayoutWindow(11002, frame), paneWindow);
    EXPECT_EQ(FindLayoutWindow(11001, frame), paneCell);
    EXPECT_EQ(FindLayoutWindow(11000, frame), frame);
    EXPECT_EQ(FindLayoutWindow(4711, frame), 0u);
    // Every window below the top frame reports to it.
    EXPECT_EQ(WinQueryWindow(paneWindow, QW_OWNER), frame);
    EXPECT_EQ(WinQueryWindow(paneCell, QW_OWNER), frame);

    // The same id on a toolbar and in the tree: the toolbar comes first.
    HWND toolbar = AttachToolbar({TBF_TOP, 11002, OneSeparator}, frame);
    EXPECT_EQ(FindLayoutWindow(11002, frame), toolbar);
    // The search also looks at the items inside a toolbar, not just at the toolbar's own id.
    EXPECT_EQ(FindLayoutWindow(SeparatorId, frame), WinWindowFromID(toolbar, SeparatorId));
}

// The first definition still has a valid class and id, so it is the flags alone that stop the
// creation.
TEST_F(UiTest, KindThreeAndNullCreateNothing) {
    LayoutDef none = Plain(5);
    none.Flags = LF_NONE;
    EXPECT_EQ(CreateCell(0, HWND_DESKTOP, &none), 0u);
    EXPECT_EQ(CreateCell(0, HWND_DESKTOP, nullptr), 0u);
    // A cell whose frame cannot be made creates no children either.
    LayoutDef cell = Cell(LF_STACKED, &FirstDef, nullptr);
    // 0xDEAD stands for a parent that is not a window, which makes the frame creation fail.
    EXPECT_EQ(CreateCell(0, 0xDEAD, &cell), 0u);
}

// A subclass that counts what it sees and passes on through its block.
int PlainSeen = 0;
// The block is read from the window's pointer at offset 0; the fixture registers the plain class
// with extra window bytes for this. Calling PreviousProc instead of WinDefWindowProc matters for
// the client, where the cell's own client procedure comes next in the chain.
MRESULT CountingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ++PlainSeen;
    auto* block = static_cast<ProcBlock*>(WinQueryWindowPtr(hwnd, 0));
    return block->PreviousProc(hwnd, msg, mp1, mp2);
}

int FrameSeen = 0;
// A cell frame keeps its previous procedure in its CellRecord, not in a ProcBlock, so CountingProc
// could not be used here.
MRESULT OwnFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ++FrameSeen;
    return QueryCellRecord(hwnd)->PreviousProc(hwnd, msg, mp1, mp2);
}

TEST_F(UiTest, ACellsOwnFrameProcedureReplacesTheCellsHandling) {
    LayoutDef def = Cell(LF_STACKED, &FirstDef, nullptr);
    def.WindowProc = OwnFrameProc;
    HWND frame = CreateCell(0, HWND_DESKTOP, &def);
    ASSERT_NE(frame, 0u);
    // Creating the cell may already have counted messages; from here on only those caused by the
    // positioning count.
    FrameSeen = 0;
    WinSetWindowPos(frame, 0, 0, 0, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    EXPECT_GT(FrameSeen, 0);
    // The plain frame's formatting: the client keeps the area, the child is not placed.
    EXPECT_EQ(Geometry(Pos(WinWindowFromID(frame, FID_CLIENT))), "0,0,300,200");
    EXPECT_EQ(Geometry(Pos(WinWindowFromID(frame, FirstId))), "0,0,0,0");
    // Finding a child by id is part of the cell's handling as well, so it goes away together with
    // the placing.
    EXPECT_EQ(FindLayoutWindow(FirstId, frame), 0u);
}

TEST_F(UiTest, DefinitionProceduresReachThePreviousOneThroughTheirBlock) {
    LayoutDef child = Plain(FirstId);
    child.WindowProc = CountingProc;
    LayoutDef def = Cell(LF_STACKED, &child, nullptr);
    def.ClientProc = CountingProc;
    HWND frame = CreateCell(0, HWND_DESKTOP, &def);
    ASSERT_NE(frame, 0u);
    HWND plain = WinWindowFromID(frame, FirstId);
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    auto* block = static_cast<ProcBlock*>(WinQueryWindowPtr(plain, 0));
    ASSERT_NE(block, nullptr);
    // What was replaced differs: on the plain child it is the class procedure, but on the client
    // it is CellClientProc, which the cell puts there before the definition's procedure goes on
    // top.
    EXPECT_EQ(block->PreviousProc, &WinDefWindowProc);
    auto* clientBlock = static_cast<ProcBlock*>(WinQueryWindowPtr(client, 0));
    ASSERT_NE(clientBlock, nullptr);
    EXPECT_EQ(clientBlock->PreviousProc, &CellClientProc);
    // The count restarts after creation, and WinSendMsg returns only once the message is handled,
    // so the two sends must give exactly 2.
    PlainSeen = 0;
    WinSendMsg(plain, WM_USER + 7, nullptr, nullptr);
    WinSendMsg(client, WM_USER + 7, nullptr, nullptr);
    EXPECT_EQ(PlainSeen, 2);
    // The blocks go with their windows (LeakSanitizer checks the rest).
    WinDestroyWindow(frame);
}

// Rec points at the live record, so a test can run a script and then read the new flags or share
// through it.
struct TwoChildCell {
    HWND Frame, First, Second;
    CellRecord* Rec;
};

// For definitions with both children. The odd width of 401 makes the rounding of the split
// visible. The caller checks Rec before using it.
TwoChildCell MakeTwoChildCell(const LayoutDef& def) {
    TwoChildCell c{};
    c.Frame = CreateCell(0, HWND_DESKTOP, &def);
    WinSetWindowPos(c.Frame, 0, 100, 100, 401, 201, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    c.First = WinWindowFromID(c.Frame, FirstId);
    c.Second = WinWindowFromID(c.Frame, SecondId);
    c.Rec = QueryCellRecord(c.Frame);
    return c;
}

// Each right click on the bar turns the cell a quarter clockwise, so the first child goes left,
// top, right, bottom and back to the left. The first child's 30 % of 401 is 120, less 2 for the
// bar: 118.
TEST_F(UiTest, FourTurnsRestoreTheCell) {
    LayoutDef def =
        Cell(LF_SIDEBYSIDE | LF_BAR | LF_FIRSTFIXED | LayoutShare(3), &FirstDef, &SecondDef);
    TwoChildCell c = MakeTwoChildCell(def);
    ASSERT_NE(c.Rec, nullptr);
    ULONG flags = c.Rec->Flags;
    // The bar sits after the first child's 30 % less its own 2 pixels.
    RECTL bar = DesktopRect(WinWindowFromID(c.Frame, FID_CLIENT));
    EXPECT_EQ(bar.xLeft, 100 + 118);
    for (int turn = 1; turn <= 4; ++turn) {
        // Read again for every turn, because the bar has moved and changed direction since the
        // last click.
        bar = DesktopRect(WinWindowFromID(c.Frame, FID_CLIENT));
        char line[64];
        std::snprintf(line, sizeof line, "click %d %d right\n",
                      bar.xLeft + (bar.xRight - bar.xLeft) / 2,
                      bar.yBottom + (bar.yTop - bar.yBottom) / 2);
        Run(line);
        SWP a = Pos(c.First), b = Pos(c.Second);
        // Y grows upwards, so the greater y is the upper child.
        switch (turn) {
        case 1:
            EXPECT_GT(a.y, b.y) << "the left child goes to the top";
            break;
        case 2:
            EXPECT_GT(a.x, b.x) << "the top child goes to the right";
            break;
        case 3:
            EXPECT_LT(a.y, b.y) << "the right child goes to the bottom";
            break;
        default:
            EXPECT_LT(a.x, b.x);
            break;
        }
    }
    // The flags hold the direction, the share and the fixed side, so equality shows that four
    // turns lose none of them, and the child handles must be back in their places too.
    EXPECT_EQ(c.Rec->Flags, flags);
    EXPECT_EQ(c.Rec->FirstChild, c.First);
    EXPECT_EQ(c.Rec->SecondChild, c.Second);
}

TEST_F(UiTest, DraggingTheBarKeepsTheShareWithin2And98) {
    LayoutDef def = Cell(LF_SIDEBYSIDE | LF_BAR, &FirstDef, &SecondDef);
    TwoChildCell c = MakeTwoChildCell(def);
    ASSERT_NE(c.Rec, nullptr);
    RECTL bar = DesktopRect(WinWindowFromID(c.Frame, FID_CLIENT));
    // The bar moves only sideways here, so this height stays on it for the whole test, while its x
    // is read again after each drag.
    LONG y = bar.yBottom + 50;
    Run("move " + std::to_string(bar.xLeft) + " " + std::to_string(y) + "\n");
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE));
    // A click without a move changes nothing.
    Run("press " + std::to_string(bar.xLeft) + " " + std::to_string(y) + "\nrelease " +
        std::to_string(bar.xLeft) + " " + std::to_string(y) + "\n");
    EXPECT_EQ(c.Rec->Percent, 50);
    Run("press " + std::to_string(bar.xLeft) + " " + std::to_string(y) + "\nmove 0 " +
        std::to_string(y) + "\nrelease 0 " + std::to_string(y) + "\n");
    // The pointer at 0 is left of the frame, which starts at 100; the share stops at 2 instead of
    // going to 0 or below. The drag to 799 tests the other end in the same way.
    EXPECT_EQ(c.Rec->Percent, 2);
    EXPECT_EQ(Pos(c.First).cx, 8); // 401 * 2 / 100
    bar = DesktopRect(WinWindowFromID(c.Frame, FID_CLIENT));
    Run("press " + std::to_string(bar.xLeft) + " " + std::to_string(y) + "\nmove 799 " +
        std::to_string(y) + "\nrelease 799 " + std::to_string(y) + "\n");
    EXPECT_EQ(c.Rec->Percent, 98);
    bar = DesktopRect(WinWindowFromID(c.Frame, FID_CLIENT));
    Run("press " + std::to_string(bar.xLeft) + " " + std::to_string(y) + "\nmove " +
        std::to_string(100 + 100) + " " + std::to_string(y) + "\nrelease 200 " + std::to_string(y) +
        "\n");
    // 100 * 100 / 401 is 24.9, rounded down to 24.
    EXPECT_EQ(c.Rec->Percent, 24); // the bar 100 pixels into the 401
}

// Neither a drag nor a right click may act on a bar between fixed children. The share stays at its
// initial 50, and the second child keeps 100 - 2 = 98 pixels, as the bar comes out of the fixed
// side.
TEST_F(UiTest, FixedModeBarIgnoresTheMouse) {
    LayoutDef def =
        Cell(LF_SIDEBYSIDE | LF_BAR | LF_FIXED | LF_SECONDFIXED, &FirstDef, &SecondDef, 100);
    TwoChildCell c = MakeTwoChildCell(def);
    RECTL bar = DesktopRect(WinWindowFromID(c.Frame, FID_CLIENT));
    ULONG flags = c.Rec->Flags;
    std::string at = std::to_string(bar.xLeft) + " " + std::to_string(bar.yBottom + 50);
    Run("press " + at + "\nmove 0 150\nrelease 0 150\nclick " + at + " right\n");
    EXPECT_EQ(c.Rec->Flags, flags);
    EXPECT_EQ(c.Rec->Percent, 50);
    EXPECT_EQ(Pos(c.Second).cx, 98);
}

} // namespace

namespace {

TEST_F(UiTest, FloatingToolbarsStayAboveTheirFrame) {
    LayoutDef def = Cell(LF_STACKED, &FirstDef, nullptr, 0, FCF_TITLEBAR | FCF_SIZEBORDER);
    HWND frame = CreateCell(0, HWND_DESKTOP, &def);
    WinSetWindowPos(frame, 0, 100, 100, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    HWND older = AttachToolbar({0, 601, OneSeparator}, frame);
    HWND newer = AttachToolbar({0, 602, OneSeparator}, frame);
    ASSERT_TRUE(older && newer);
    // With no docking side in its flags the toolbar is a child of the desktop. That makes it a
    // sibling of the frames, so its place in the stacking order has to be kept up.
    EXPECT_EQ(WinQueryWindow(older, QW_PARENT), HWND_DESKTOP);
    HWND other = CreateCell(0, HWND_DESKTOP, &def);
    WinSetWindowPos(other, 0, 500, 100, 200, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    ASSERT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), other);
    // The point lies in the first frame, which spans 100 to 400 by 100 to 300, and outside the
    // other one, which starts at x = 500.
    Run("click 250 150\n"); // activates the frame
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    // Activating the frame brings its toolbars along, the one attached last on top, and the frame
    // directly below them.
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), newer);
    EXPECT_EQ(WinQueryWindow(newer, QW_NEXT), older);
    EXPECT_EQ(WinQueryWindow(older, QW_NEXT), frame);
}

} // namespace
