// The main window's states on the headless desktop, which has no window
// manager: full screen and back (the toolbar as it stood, the keys on the
// main window), the classic minimised form, and the geometry saved in each state.
#include "tests/app/InProcessViewer.h"

#include "ui/Toolbar.h"

#include <fstream>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace {

// The toolbar's lines of the window tree: its frame (indented when docked) and its items.
std::vector<std::string> ToolbarLines() {
    std::istringstream tree(pm::DescribeTree());
    std::vector<std::string> lines;
    size_t depth = std::string::npos;
    for (std::string line; std::getline(tree, line);) {
        const size_t indent = line.find_first_not_of(' ');
        if (depth != std::string::npos && indent <= depth) break;
        if (depth == std::string::npos && line.compare(indent, 9, "#1 11003 ") == 0) depth = indent;
        if (depth != std::string::npos) lines.push_back(line);
    }
    return lines;
}

Rect RectOf(const std::string& line) {
    Rect r;
    std::sscanf(line.c_str() + line.rfind('"') + 1, " %d,%d,%d,%d", &r.x, &r.y, &r.cx, &r.cy);
    return r;
}

std::string Point(int32_t x, int32_t y) {
    return std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The toolbar's grip or one of its buttons, found where it stands now.
Rect ToolbarItem(const std::string& classAndId) {
    for (const std::string& line : ToolbarLines())
        if (line.find(classAndId + " ") == line.find_first_not_of(' ')) return RectOf(line);
    ADD_FAILURE() << "no " << classAndId << " in the toolbar";
    return {};
}

// A drag of the toolbar's grip that ends with the grip's middle at (x, y).
std::string DragGrip(int32_t x, int32_t y) {
    const Rect g = ToolbarItem("Vel.Tb.Client 32776");
    const int32_t gx = g.x + g.cx / 2, gy = g.y + g.cy / 2;
    return "press " + Point(gx, gy) + "move " + Point((gx + x) / 2, (gy + y) / 2) + "move " +
           Point(x, y) + "release " + Point(x, y) + "idle\n";
}

std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WindowStateTest : public InProcessViewer {
  protected:
    void SetUp() override {
        Open({T.File("a.bmp", Bmp24(40, 30, Flat))});
        ASSERT_FALSE(HasFatalFailure());
    }
    // The keys reach the main window: it is active and holds the focus.
    static void ExpectKeysOnTheMainWindow(const std::string& what) {
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), MainFrame) << what;
        EXPECT_TRUE(WinIsChild(WinQueryFocus(HWND_DESKTOP), MainFrame)) << what;
    }
};

TEST_F(WindowStateTest, LeavingFullScreenPutsTheToolbarBackAndTheKeysOnTheMainWindow) {
    // Each case: what is done to the toolbar before full screen, what is done in full screen.
    const struct {
        const char* name;
        std::function<std::string()> before, during;
        bool elsewhere; // in full screen the toolbar stands elsewhere
    } cases[] = {
        {"docked at the left", [] { return ""; }, [] { return ""; }, true},
        {"docked at the left, docked at the full screen's top meanwhile", [] { return ""; },
         [] { return DragGrip(440, 754); }, true},
        {"docked at the top", [] { return DragGrip(444, 648); }, [] { return ""; }, true},
        {"floating", [] { return DragGrip(400, 500); }, [] { return ""; }, false},
        {"floating, moved and turned meanwhile", [] { return DragGrip(400, 500); },
         [] { return DragGrip(700, 200) + "dblclick " + Point(700, 200); }, true},
        {"floating, a button clicked meanwhile", [] { return DragGrip(400, 500); },
         [] { return ClickOn(ToolbarItem("#5 12005")); }, false},
        {"docked, the settings dialog closed with Escape meanwhile", [] { return ""; },
         [] { return ClickOn(ToolbarItem("#5 12012")) + "idle\nkey Escape\nidle\n"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.before() + "idle\n");
        const std::vector<std::string> before = ToolbarLines();
        ASSERT_FALSE(before.empty());
        const ULONG flags = ui::QueryToolbarPlace(ToolbarWindow).Flags;
        // In two runs: what happens meanwhile finds the toolbar where full screen put it.
        Run("key Ctrl+f\nidle\n");
        Run(c.during());
        ASSERT_TRUE(TheViewer->FullScreen);
        EXPECT_EQ(ToolbarLines() != before, c.elsewhere) << "in full screen";
        Run("key Ctrl+f\nidle\n");
        ASSERT_FALSE(TheViewer->FullScreen);
        EXPECT_EQ(ToolbarLines(), before);
        EXPECT_EQ(ui::QueryToolbarPlace(ToolbarWindow).Flags, flags);
        ExpectKeysOnTheMainWindow(c.name);
        // Back to the start for the next case.
        ToolbarWindow = ui::RestoreToolbarPlace(ToolbarWindow, ToolbarDefinition, MainFrame,
                                                {ToolbarDefinition.Flags, {}});
    }
}

// The headless desktop runs no window manager: the minimise button takes the
// frame to a title-only strip in its corner, and restoring brings it back.
TEST_F(WindowStateTest, WithoutAWindowManagerMinimisingLeavesAStripOnTheDesktop) {
    SWP normal;
    WinQueryWindowPos(MainFrame, &normal);
    WinSendMsg(MainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
    SWP strip;
    WinQueryWindowPos(MainFrame, &strip);
    EXPECT_TRUE(strip.fl & SWP_MINIMIZE);
    EXPECT_EQ(strip.y, 0);
    EXPECT_LT(strip.cy, 40);
    // What restoring gives back, as the frame's words tell it.
    EXPECT_EQ(SHORT(WinQueryWindowUShort(MainFrame, QWS_XRESTORE)), normal.x);
    EXPECT_EQ(SHORT(WinQueryWindowUShort(MainFrame, QWS_YRESTORE)), normal.y);
    EXPECT_EQ(WinQueryWindowUShort(MainFrame, QWS_CXRESTORE), normal.cx);
    EXPECT_EQ(WinQueryWindowUShort(MainFrame, QWS_CYRESTORE), normal.cy);
    WinSendMsg(MainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
    SWP back;
    WinQueryWindowPos(MainFrame, &back);
    EXPECT_FALSE(back.fl & SWP_MINIMIZE);
    EXPECT_EQ((std::vector<LONG>{back.x, back.y, back.cx, back.cy}),
              (std::vector<LONG>{normal.x, normal.y, normal.cx, normal.cy}));
}

// Quitting saves the window's own rectangle, the one it goes back to, in
// every state; the next start reads that rectangle back.
TEST_F(WindowStateTest, QuittingSavesTheRectangleTheWindowGoesBackTo) {
    WinSetWindowPos(MainFrame, 0, 100, 150, 600, 400, SWP_MOVE | SWP_SIZE);
    const std::string own = "<window x=\"100\" y=\"150\" width=\"600\" height=\"400\"/>";
    const struct {
        const char* name;
        std::function<void()> enter, leave;
    } cases[] = {
        {"normal", [] {}, [] {}},
        {"in full screen", [] { Command(ids::CmdFullScreen); },
         [] { Command(ids::CmdFullScreen); }},
        {"minimised",
         [] { WinSendMsg(MainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr); },
         [] { WinSendMsg(MainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr); }},
        {"maximised, then minimised",
         [] {
             WinSendMsg(MainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
             WinSendMsg(MainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), nullptr);
         },
         [] { WinSendMsg(MainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr); }},
    };
    for (const auto& c : cases) {
        c.enter();
        Run("idle\n");
        SaveSettings();
        EXPECT_NE(Read(T.Path("qelcfg.xml")).find(own), std::string::npos)
            << c.name << ":\n"
            << Read(T.Path("qelcfg.xml"));
        c.leave();
        LoadSettings();
        EXPECT_EQ((std::vector<int32_t>{WindowX, WindowY, WindowWidth, WindowHeight}),
                  (std::vector<int32_t>{100, 150, 600, 400}))
            << c.name;
    }
}

} // namespace
