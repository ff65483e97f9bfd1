// The overview on the headless desktop, in the test's process: keys and mouse
// move the selection (the title says which), screenshots show each picture's
// colour at its cell's centre and the selection frame around the selected
// cell, a failed picture its mark and reason, and the options hold.
#include "app/Overview.h"
#include "core/Thumbnails.h"
#include "core/GraphData.h"
#include "tests/app/InProcessViewer.h"

#include <cstdlib>
#include <filesystem>

using namespace qel;
using namespace qel::test;

namespace {

// The grid's measures: gaps between cells, the box inside a cell, the name's line.
constexpr int32_t Gap = 10, Inset = 6, NameLine = 18;
constexpr uint32_t SelectionColour = 0x2F6FD0;

uint32_t ColourOf(int i) {
    return uint32_t((i * 53 + 20) % 256) << 16 | uint32_t((i * 97 + 40) % 256) << 8 |
           uint32_t((i * 31 + 80) % 256);
}

class Overview : public InProcessViewer {
  protected:
    void SetUp() override {
        // Thumbnails go to a cache of the test's own.
        setenv("XDG_CACHE_HOME", T.Path("cache").c_str(), 1);
    }
    // n flat-coloured 64 x 64 pictures, p00.bmp ..., and their folder.
    std::string Pictures(int n, int32_t w = 64, int32_t h = 64) {
        for (int i = 0; i < n; ++i) {
            const uint32_t c = ColourOf(i);
            char name[32];
            std::snprintf(name, sizeof name, "pics/p%03d.bmp", i);
            T.File(name, Bmp24(w, h, [c](int, int) { return c; }));
        }
        return T.Path("pics");
    }
    static Rect Pane() {
        RECTL r;
        WinQueryWindowRect(TheViewer->PaneWindow, &r);
        POINTL p[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
        WinMapWindowPoints(TheViewer->PaneWindow, HWND_DESKTOP, p, 2);
        return {p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y};
    }
    // Cell i's slot on the desktop while the grid is scrolled to the top.
    static Rect Slot(int i, int32_t cell) {
        const Rect pane = Pane();
        const int32_t w = cell + 2 * Inset, h = w + NameLine;
        const int32_t cols = std::max(1, (pane.cx - Gap) / (w + Gap));
        const int32_t left = pane.x + std::max(0, (pane.cx - (cols * (w + Gap) - Gap)) / 2);
        const int32_t top = pane.y + pane.cy - Gap - (i / cols) * (h + Gap);
        return {left + (i % cols) * (w + Gap), top - h, w, h};
    }
    static POINTL Centre(int i, int32_t cell) {
        const Rect s = Slot(i, cell);
        return {s.x + Inset + cell / 2, s.y + s.cy - Inset - cell / 2};
    }
    Shot Screenshot() {
        const std::string path = T.Path("shot.png");
        Run("screenshot " + path + "\n");
        return ReadShot(path);
    }
    static std::string At(POINTL p) {
        return " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    }
};

TEST_F(Overview, EnterShowsTheGridWithTheCurrentPictureSelected) {
    Open({"-q", Pictures(12) + "/p002.bmp"});
    EXPECT_EQ(Name(), T.Path("pics/p002.bmp"));
    Run("key Enter\nidle\n");
    ASSERT_TRUE(OverviewOn());
    EXPECT_EQ(pm::MainTitle(), "QEL:" + T.Path("pics/p002.bmp") + "   3/12 overview");
    const Shot s = Screenshot();
    for (int i = 0; i < 12; ++i) {
        const POINTL c = Centre(i, 128);
        EXPECT_EQ(s.At(c.x, c.y), ColourOf(i)) << "cell " << i;
        // The frame's left side, half way up the slot.
        const Rect slot = Slot(i, 128);
        EXPECT_EQ(s.At(slot.x + 1, slot.y + slot.cy / 2) == SelectionColour, i == 2)
            << "cell " << i;
    }
    // The toolbar's button does the same as the key, both ways.
    Command(ids::CmdOverview);
    EXPECT_FALSE(OverviewOn());
    EXPECT_EQ(Place().substr(0, 11), "3/12 scale(");
}

TEST_F(Overview, KeysMoveTheSelectionWithinTheList) {
    // 4 columns of 128-pixel cells in the 736-pixel pane, 3 rows to a screen.
    Open({Pictures(30)});
    Run("key Enter\nidle\n");
    ASSERT_EQ(QueryOverview().Columns, 4);
    struct Step {
        const char* keys;
        int selected; // from 0
    } steps[] = {
        {"key Left", 0},      {"key Right", 1},     {"key Down", 5},      {"key Up", 1},
        {"key Up", 1},        {"key PageDown", 13}, {"key PageDown", 25}, {"key Down", 29},
        {"key PageDown", 29}, {"key Right", 29},    {"key PageUp", 17},   {"key Home", 0},
        {"key End", 29},      {"key Up", 25},
    };
    for (const Step& s : steps) {
        Run(std::string(s.keys) + "\nidle\n");
        EXPECT_EQ(QueryOverview().Selected, s.selected) << s.keys;
        EXPECT_EQ(Place(), std::to_string(s.selected + 1) + "/30 overview") << s.keys;
    }
    // The toolbar's arrows step one picture, where Page Up and Down go a screen.
    Command(ids::CmdPrevious);
    EXPECT_EQ(QueryOverview().Selected, 24);
    Command(ids::CmdNext);
    EXPECT_EQ(QueryOverview().Selected, 25);
    // The last row is in view: its cells are drawn.
    const OverviewState o = QueryOverview();
    EXPECT_GT(o.Top, 0);
    EXPECT_LE(o.FirstVisible, 29);
    EXPECT_EQ(o.LastVisible, 29);
    EXPECT_EQ(o.Ready, o.LastVisible - o.FirstVisible + 1);
    // The vertical bar stands at its end; a click above its thumb goes back a screen.
    const HWND bar = TheViewer->VertScroll;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, nullptr, nullptr)),
              SHORT2FROMMR(WinSendMsg(bar, SBM_QUERYRANGE, nullptr, nullptr)));
    SWP b;
    WinQueryWindowPos(bar, &b);
    POINTL p{b.x + b.cx / 2, b.y + b.cy - 24};
    WinMapWindowPoints(WinQueryWindow(bar, QW_PARENT), HWND_DESKTOP, &p, 1);
    Run("click" + At(p) + "idle\n");
    EXPECT_EQ(QueryOverview().Top, std::max(0, o.Top - Pane().cy));
    EXPECT_EQ(QueryOverview().Selected, 25); // scrolling leaves the selection
}

TEST_F(Overview, ClickSelectsDoubleClickShowsEscapeReturnsToThePictureBefore) {
    Open({Pictures(12)});
    Run("key Enter\nidle\nclick" + At(Centre(6, 128)) + "idle\n");
    EXPECT_EQ(Place(), "7/12 overview");
    // Escape: the picture shown before, however far the selection went.
    Run("key Escape\nidle\n");
    EXPECT_FALSE(OverviewOn());
    EXPECT_EQ(Place().substr(0, 11), "1/12 scale(");
    const Rect pane = Pane();
    EXPECT_EQ(Screenshot().At(pane.x + pane.cx / 2, pane.y + pane.cy / 2), ColourOf(0));
    // A double click shows the picture clicked; Enter the one selected.
    Run("key Enter\nidle\ndblclick" + At(Centre(9, 128)) + "idle\n");
    EXPECT_FALSE(OverviewOn());
    EXPECT_EQ(Place().substr(0, 12), "10/12 scale(");
    EXPECT_EQ(Screenshot().At(pane.x + pane.cx / 2, pane.y + pane.cy / 2), ColourOf(9));
    Run("key Enter\nidle\nkey Left\nkey Enter\nidle\n");
    EXPECT_EQ(Place().substr(0, 11), "9/12 scale(");
    // A click between cells selects nothing.
    Run("key Enter\nidle\nclick " + std::to_string(pane.x + 2) + " " + std::to_string(pane.y + 2) +
        "\nidle\n");
    EXPECT_EQ(Place(), "9/12 overview");
}

TEST_F(Overview, DropsColoursFullScreenAndTheSlideShowActAsOnAPicture) {
    const std::string pics = Pictures(12);
    T.File("other/a.bmp", Bmp24(64, 64, [](int, int) { return 0x204080; }));
    T.File("other/b.bmp", Bmp24(64, 64, [](int, int) { return 0x804020; }));
    Open({pics});
    const Rect pane = Pane();
    Run("key Enter\nidle\nmove" + At({pane.x + pane.cx / 2, pane.y + pane.cy / 2}) +
        "dropcolor #336699\nidle\n");
    // The gap left of the first cell has the colour dropped.
    EXPECT_EQ(Screenshot().At(Slot(0, 128).x - 2, Slot(0, 128).y + 20), 0x336699u);
    // A drop replaces the list, which the overview shows.
    Run("drop " + T.Path("other") + "\nidle\n");
    ASSERT_TRUE(OverviewOn());
    EXPECT_EQ(pm::MainTitle(), "QEL:" + T.Path("other/a.bmp") + "   1/2 overview");
    EXPECT_EQ(Screenshot().At(Centre(1, 128).x, Centre(1, 128).y), 0x804020u);
    // Full screen keeps the overview, on a wider grid.
    const int32_t columns = QueryOverview().Columns;
    Run("key Ctrl+f\nidle\n");
    EXPECT_TRUE(OverviewOn());
    EXPECT_GT(QueryOverview().Columns, columns);
    Run("key Ctrl+f\nidle\n");
    // The slide show starts from the selected picture in the picture view; the
    // overview stops it.
    Run("key Right\nkey Ctrl+r\nidle\n");
    EXPECT_FALSE(OverviewOn());
    EXPECT_TRUE(TheViewer->SlideShowOn);
    EXPECT_EQ(Place().substr(0, 10), "2/2 scale(");
    Run("key Enter\nidle\n");
    EXPECT_TRUE(OverviewOn());
    EXPECT_FALSE(TheViewer->SlideShowOn);
}

TEST_F(Overview, CellSizeStepsStayBetween96And512) {
    Open({Pictures(12)});
    const Rect pane = Pane();
    Run("key Enter\nidle\nmove" + At({pane.x + pane.cx / 2, pane.y + pane.cy / 2}));
    struct Step {
        const char* keys;
        int32_t cell;
    } steps[] = {
        {"type -", 96},
        {"type -", 96},
        {"type +", 128},
        {"wheel 0 1 Ctrl", 160},
        {"wheel 0 -1 Ctrl", 128},
        {"type +\ntype +\ntype +\ntype +", 320},
        {"type +\ntype +\ntype +\ntype +\ntype +", 512},
        {"wheel 0 3 Ctrl", 512},
    };
    for (const Step& s : steps) {
        Run(std::string(s.keys) + "\nidle\n");
        ASSERT_EQ(QueryOverview().CellSize, s.cell) << s.keys;
        // The selected picture is drawn at the new size's place, unenlarged.
        const POINTL c = Centre(0, s.cell);
        EXPECT_EQ(Screenshot().At(c.x, c.y), ColourOf(0)) << s.keys;
    }
    // Wheel without Ctrl scrolls the one column of 512-pixel cells.
    Run("wheel 0 -3\nidle\n");
    EXPECT_GT(QueryOverview().Top, 0);
    EXPECT_EQ(QueryOverview().CellSize, 512);
}

TEST_F(Overview, AFailedPictureShowsItsMarkAndItsReasonAsBubble) {
    Pictures(3);
    const std::string bad = T.File("pics/p001.bmp", "BM this is no bitmap");
    GraphDataClass reader;
    const std::string reason = MakeThumbnail(reader, {bad, PictureKinds::Bmp}, {}).Reason;
    ASSERT_FALSE(reason.empty());
    Open({T.Path("pics")});
    Run("key Enter\nidle\n");
    const POINTL c = Centre(1, 128);
    const Shot s = Screenshot();
    EXPECT_EQ(s.At(c.x, c.y), 0xC62828u);          // the cross
    EXPECT_EQ(s.At(c.x - 12, c.y + 9), 0xBFD4EAu); // the torn picture behind it
    EXPECT_EQ(s.At(Centre(0, 128).x, Centre(0, 128).y), ColourOf(0));
    EXPECT_EQ(pm::DescribeTree().find(reason), std::string::npos);
    Run("move" + At(c) + "wait 800\nidle\n");
    EXPECT_NE(pm::DescribeTree().find(" " + reason + " "), std::string::npos) << reason;
    // It goes with the pointer, out of the window too; a good picture has none.
    Run("move 5 5\nidle\n");
    EXPECT_EQ(pm::DescribeTree().find(reason), std::string::npos);
    Run("move" + At(c) + "wait 800\nidle\n");
    EXPECT_NE(pm::DescribeTree().find(reason), std::string::npos);
    Run("move" + At(Centre(2, 128)) + "wait 800\nidle\n");
    EXPECT_EQ(pm::DescribeTree().find(reason), std::string::npos);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
}

TEST_F(Overview, NoThumbnailCacheReadsAndWritesNothing) {
    const std::string pics = Pictures(5);
    namespace fs = std::filesystem;
    Open({"--no-thumbnail-cache", pics});
    Run("key Enter\nidle\n");
    WaitForOverviewThumbnails();
    EXPECT_EQ(QueryOverview().Ready, 5);
    EXPECT_FALSE(fs::exists(T.Path("cache")));
    CloseViewer();
    Opened = false;
    // Without the option the same run fills the desktop's cache.
    Open({pics});
    Run("key Enter\nidle\n");
    WaitForOverviewThumbnails();
    int written = 0;
    for (const auto& e : fs::directory_iterator(T.Path("cache/thumbnails/normal")))
        written += e.path().extension() == ".png";
    EXPECT_EQ(written, 5);
}

TEST_F(Overview, ThumbnailsHeldStayWithinTheOptionsBudget) {
    // 64 x 48 pictures: about 12 KiB a thumbnail, 400 of them nearly 5 MiB.
    Open({"--no-thumbnail-cache", "--thumbnail-megabytes=1", Pictures(400, 64, 48)});
    Run("key Enter\nidle\n");
    WaitForOverviewThumbnails();
    EXPECT_LE(QueryOverview().HeldBytes, int64_t(1) << 20);
    EXPECT_GT(QueryOverview().HeldBytes, int64_t(1) << 19);
    Run("key End\nidle\n");
    WaitForOverviewThumbnails();
    const OverviewState end = QueryOverview();
    EXPECT_LE(end.HeldBytes, int64_t(1) << 20);
    EXPECT_EQ(end.Ready, end.LastVisible - end.FirstVisible + 1);
    // Back at the top the dropped ones are made again.
    Run("key Home\nidle\n");
    const OverviewState home = QueryOverview();
    EXPECT_EQ(home.FirstVisible, 0);
    EXPECT_EQ(home.Ready, home.LastVisible + 1);
    const POINTL c = Centre(0, 128);
    EXPECT_EQ(Screenshot().At(c.x, c.y), ColourOf(0));
    WaitForOverviewThumbnails();
    EXPECT_LE(QueryOverview().HeldBytes, int64_t(1) << 20);
}

} // namespace
