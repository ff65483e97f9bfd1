// The complete viewer on the headless desktop, driven by scripts: the hint,
// the title, paging, scaling, the pane's pixels, full screen and drops.
#include "tests/app/ViewerRun.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace qel::test;

namespace {

// Runs the whole viewer once or more per test with a script of keys, clicks and drops, then judges
// it by what it leaves behind: printed titles, printed window trees, screenshots and the settings
// file. Where a click needs a position, an earlier run prints the tree and ClickOn turns a
// button's rectangle into a script line. Runs that share a TempTree also share its files, the
// settings file among them. Desktop coordinates, in the trees and in Shot::At alike, count y
// upwards from the bottom, while the picture functions count it down from the top row.
constexpr uint32_t White = 0xFFFFFF, Grey40 = 0x404040;

// The toolbar's buttons as the viewer lays them out on the default desktop.
const ViewerRun& Layout() {
    // The layout run happens once, at the first call, and its output is kept for later tests. It
    // holds for the default desktop with the toolbar docked; a test with another desktop size or a
    // floating toolbar has to take positions from a run of its own.
    static const ViewerRun run = [] {
        TempTree t;
        return RunViewer(t, "print tree\n", {});
    }();
    return run;
}
// Returns script text that ends its own line, so clicks can be strung together with other
// commands. The number is the button's window id as the tree prints it.
std::string Click(uint32_t command) {
    return ClickOn(Layout().Find("#5 " + std::to_string(command)));
}
std::string Repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += line;
    return s;
}

// These are the window ids of the toolbar's buttons and have to match the ones the viewer gives
// them.
constexpr uint32_t ScaleUp = 12003, ScaleDown = 12004, FitWindow = 12005, Slower = 12009,
                   Faster = 12010;

// Border rows and columns in colours of their own around a grey inside.
uint32_t Framed(int x, int y, int w, int h) {
    // The order decides the corners: rows are tested before columns, so the pixel at 0,0 takes the
    // top row's colour, not the left column's. In a picture one row high, y == 0 is also h - 1,
    // and the whole row gets the top colour.
    if (y == 0) return 0x0000FF;
    if (y == h - 1) return 0xFFFF00;
    if (x == 0) return 0xFF0000;
    if (x == w - 1) return 0x00FF00;
    return 0x808080;
}

} // namespace

TEST(Viewer, AnEmptyListShowsTheHintInItsBoxAndCommandsDoNothing) {
    TempTree t;
    const std::string shot = t.Path("hint.png");
    // The grey background set with -c makes the white hint box stand out, so that its edges can be
    // found pixel by pixel.
    const ViewerRun r = RunViewer(
        t,
        // The cycle buttons work, and the title still names no place in the list.
        "key PageDown\nkey Ctrl+r\nkey Space\n" + Click(Slower) + Click(Slower) + Click(Faster) +
            "wait 3000\nprint title\nprint tree\nscreenshot " + shot + "\n",
        {"-c", "$404040"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Titles, std::vector<std::string>{"QEL:"});
    const Rect pane = r.Find("BitmapPane 11002");
    const Shot s = ReadShot(shot);
    // The box: 1/8 to 7/8 of the pane's width, 20 pixels high from half its height.
    const int32_t left = pane.x + pane.cx / 8, right = pane.x + pane.cx / 8 * 7;
    // The box is half open: right and top are the first column and row outside it. In a pane 720 x
    // 532 it spans 90 to 630 across and 266 to 286 up, counted from the pane's corner.
    const int32_t bottom = pane.y + pane.cy / 2, top = bottom + 20;
    // Two opposite corners must be white and the pixels next to them grey, which pins all four
    // edges to the pixel.
    EXPECT_EQ(s.At(left, bottom), White);
    EXPECT_EQ(s.At(right - 1, top - 1), White);
    EXPECT_EQ(s.At(left - 1, bottom), Grey40);
    EXPECT_EQ(s.At(left, bottom - 1), Grey40);
    EXPECT_EQ(s.At(right, top - 1), Grey40);
    EXPECT_EQ(s.At(right - 1, top), Grey40);
    EXPECT_EQ(s.At(pane.x, pane.y), Grey40);
    // Whatever is not white inside the box belongs to the text. The limit of 100 asks for real
    // lettering and not for particular glyphs, so the font may change.
    int text = 0;
    for (int32_t y = bottom; y < top; ++y)
        for (int32_t x = left; x < right; ++x)
            text += s.At(x, y) != White;
    EXPECT_GT(text, 100) << "the hint's letters";
}

TEST(Viewer, TitlePagingScaleStepsAndFit) {
    TempTree t;
    for (int i = 0; i < 10; ++i)
        t.File("p/a" + std::to_string(i) + ".bmp", Bmp24(40, 30, Flat));
    const std::string name2 = t.Path("p/a2.bmp");
    // From a2, Page Up and Ctrl+s lead to a1 and a0, and one more Page Up wraps to a9. The clicks
    // on the scale and cycle buttons go past the ends on purpose: six steps up from 75 % have to
    // stay at 400 %, six down at 33 %, four Slower at 10 seconds and five Faster at 1.
    const ViewerRun r = RunViewer(
        t,
        "key PageDown\nkey Ctrl+d\n" + Repeat(Click(ScaleDown), 4) + Click(Slower) +
            "print title\n"                                     // the example
            "key PageUp\nkey Ctrl+s\nkey PageUp\nprint title\n" // wraps to the last
            "key PageDown\nprint title\n" +                     // and on to the first
            Repeat(Click(ScaleUp), 6) +
            "print title\n" +                               // 400 at most
            Repeat(Click(ScaleDown), 6) + "print title\n" + // 33 at least
            Click(FitWindow) + "print title\n" +            // 720 x 532 pane: 1773 %
            Repeat(Click(Slower), 4) + "print title\n" + Repeat(Click(Faster), 5) + "print title\n",
        {"-s", t.Path("p")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const std::string first = "QEL:" + t.Path("p/a0.bmp") + "   1/10 scale(";
    // The fit takes the smaller ratio, 532 / 30 against 720 / 40, which gives 17.73 and so 1773 %.
    // It is not held to the 400 % that ends the Scale Up steps. Paging keeps the scale, as the 75
    // % in the first three titles shows.
    EXPECT_EQ(r.Titles, (std::vector<std::string>{
                            "QEL:" + name2 + "   3/10 scale(75%) Timer:2sec",
                            "QEL:" + t.Path("p/a9.bmp") + "   10/10 scale(75%) Timer:2sec",
                            first + "75%) Timer:2sec",
                            first + "400%) Timer:2sec",
                            first + "33%) Timer:2sec",
                            first + "1773%) Timer:2sec",
                            first + "1773%) Timer:10sec",
                            first + "1773%) Timer:1sec",
                        }));
}

TEST(Viewer, APictureAt100PercentKeepsItsOutermostRowsAndColumns) {
    struct Case {
        const char* name;
        int w, h;
        bool topDown;
    } cases[] = {
        {"bottom-up", 64, 48, false},
        {"top-down", 64, 48, true},
        {"one row", 64, 1, false},
    };
    for (const Case& c : cases) {
        TempTree t;
        const std::string shot = t.Path("shot.png");
        // The same picture is stored with its rows in either order. Both files must look alike on
        // the screen, so a viewer that ignored the row order would show one of them upside down
        // and swap the two border colours.
        t.File("p.bmp",
               Bmp24(
                   c.w, c.h, [&](int x, int y) { return Framed(x, y, c.w, c.h); }, c.topDown));
        const ViewerRun r = RunViewer(
            t, Repeat(Click(ScaleDown), 3) + "print title\nprint tree\nscreenshot " + shot + "\n",
            {t.Path("p.bmp")});
        ASSERT_EQ(r.Code, 0) << r.Err;
        ASSERT_EQ(r.Titles.size(), 1u);
        EXPECT_NE(r.Titles[0].find("scale(100%)"), std::string::npos) << r.Titles[0];
        const Rect pane = r.Find("BitmapPane 11002");
        const Shot s = ReadShot(shot);
        // The picture is centred with whole-number division: 64 x 48 in a 720 x 532 pane starts
        // 328 across and 242 up. For the picture one row high, 531 / 2 gives 265, so the odd spare
        // row lies above it.
        const int32_t x0 = pane.x + (pane.cx - c.w) / 2, y0 = pane.y + (pane.cy - c.h) / 2;
        int wrong = 0;
        // Row y of the picture counts from the top and the desktop from the bottom, hence the
        // flip: row 0 of 48 is looked up at y0 + 47. Mismatches are summed, so a shifted picture
        // gives one failure and not thousands.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                wrong += s.At(x0 + x, y0 + c.h - 1 - y) != Framed(x, y, c.w, c.h);
        EXPECT_EQ(wrong, 0) << c.name;
        // Just outside, the background.
        EXPECT_EQ(s.At(x0 - 1, y0), White) << c.name;
        EXPECT_EQ(s.At(x0 + c.w, y0), White) << c.name;
        EXPECT_EQ(s.At(x0, y0 - 1), White) << c.name;
        EXPECT_EQ(s.At(x0, y0 + c.h), White) << c.name;
    }
}

TEST(Viewer, AFailedLoadShowsNoStalePictureAndTheNextCommandsWork) {
    TempTree t;
    const std::string good = t.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string bad = t.File("p/b.bmp", "this is no picture");
    const std::string shot = t.Path("shot.png");
    // The second Page Down wraps from the broken file back to the good one, which shows that a
    // failed load leaves the list and the keys working.
    const ViewerRun r = RunViewer(t,
                                  "key PageDown\nprint title\nprint tree\nscreenshot " + shot +
                                      "\nkey PageDown\nprint title\n",
                                  {t.Path("p")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    ASSERT_EQ(r.Titles.size(), 2u);
    EXPECT_EQ(r.Titles[0].rfind("QEL:" + bad + "   2/2 ", 0), 0u) << r.Titles[0];
    EXPECT_EQ(r.Titles[1].rfind("QEL:" + good + "   1/2 ", 0), 0u) << r.Titles[1];
    const Rect pane = r.Find("BitmapPane 11002");
    const Shot s = ReadShot(shot);
    // The search stays within the pane, because window parts around it may use the same grey. A
    // pixel of 0x808080 counts as left over from the first picture; a pixel that is not white
    // counts as part of the error text.
    int stale = 0, text = 0;
    for (int32_t y = pane.y; y < pane.y + pane.cy; ++y)
        for (int32_t x = pane.x; x < pane.x + pane.cx; ++x) {
            stale += s.At(x, y) == 0x808080;
            text += s.At(x, y) != White;
        }
    EXPECT_EQ(stale, 0) << "the previous picture is gone";
    EXPECT_GT(text, 200) << "the name and the reason";
}

TEST(Viewer, FullScreenTwiceRestoresTheFrame) {
    TempTree t;
    const std::string pic = t.File("a.bmp", Bmp24(40, 30, Flat));
    const ViewerRun r = RunViewer(t,
                                  "print tree\nkey Ctrl+f\nprint tree\nprint title\n"
                                  "key Ctrl+f\nprint tree\n",
                                  {pic});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // Three trees, each starting at a line without indentation that names the main frame's
    // or the toolbar's frame.
    std::vector<std::vector<std::string>> trees;
    std::vector<std::string> frame; // the main frame's subtree of the current tree
    bool inFrame = false;
    for (const std::string& line : r.Tree) {
        const bool topLevel = line[0] != ' ';
        if (topLevel && line.rfind("#1 11000 ", 0) == 0) {
            // A tree is stored when the next one begins, so there is nothing to store at the first
            // frame line, and the last tree has to be added after the loop.
            if (!frame.empty()) trees.push_back(frame);
            frame.clear();
            inFrame = true;
        } else if (topLevel) {
            // Another top-level window, such as the floating toolbar, ends the frame's subtree;
            // its lines must not be compared with the frame's.
            inFrame = false;
        }
        if (inFrame) frame.push_back(line);
    }
    trees.push_back(frame);
    // Also guards the code below: sorted() steps past the first line and needs a tree that is not
    // empty. Had no frame line been found, there would be a single empty tree, and the test would
    // stop here.
    ASSERT_EQ(trees.size(), 3u);
    auto sorted = [](std::vector<std::string> lines) {
        // The frame's own line stays first, and the rest is sorted because the controls may come
        // back in another order among their siblings. The comparison is thus of which windows
        // exist and where, not of their stacking.
        std::sort(lines.begin() + 1, lines.end());
        return lines;
    };
    const std::vector<std::string> before = sorted(trees[0]), after = sorted(trees[2]);
    // The frame's own line (title, position, size), its controls and the toolbar
    // docked at the left come back.
    EXPECT_EQ(after, before);
    for (const char* control : {"#4 32770 ", "#9 32771 ", "#4 32772 "}) {
        auto has = [&](const std::vector<std::string>& lines) {
            // A match at column 2 means one level of indentation, a direct child of the frame. The
            // same id deeper in the tree does not count.
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.find(control) == 2; });
        };
        EXPECT_TRUE(has(after)) << control;
        EXPECT_FALSE(has(trees[1])) << control << " hidden in full screen";
    }
    const std::string whole = "0,0,1024,768 visible";
    EXPECT_EQ(trees[1][0].substr(trees[1][0].size() - whole.size()), whole);
    // Scroll bars on the pane frame again.
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& l) { return l.find("#8 ") == 4; }),
              2);
    // The toolbar floats as a row of its own on the desktop in full screen only.
    int floating = 0;
    for (const std::string& line : r.Tree)
        if (line.rfind("#1 11003 ", 0) == 0) {
            Rect bar;
            // The figures are read after the last quotation mark, so digits or commas in a window
            // title cannot be taken for coordinates.
            std::sscanf(line.c_str() + line.rfind('"') + 1, " %d,%d,%d,%d", &bar.x, &bar.y, &bar.cx,
                        &bar.cy);
            // Wider than high means that the buttons lie in a row, where the docked toolbar stands
            // upright at the left.
            EXPECT_GT(bar.cx, bar.cy) << line;
            ++floating;
        }
    EXPECT_EQ(floating, 1);
}

// The floating toolbar is a top level of its own: while it is the active window,
// the frame's keys still work.
TEST(Viewer, KeysWorkAfterTheFloatingToolbarWasClicked) {
    TempTree t;
    const std::vector<std::string> pics = {t.File("a.bmp", Bmp24(40, 30, Flat)),
                                           t.File("b.bmp", Bmp24(40, 30, Flat))};
    // Layout() knows the docked toolbar only. In full screen the buttons lie elsewhere, so their
    // positions come from a run that has already switched over.
    const ViewerRun floating = RunViewer(t, "key Ctrl+f\nprint tree\n", pics);
    ASSERT_EQ(floating.Code, 0) << floating.Err;
    const std::string clicks = ClickOn(floating.Find("#5 " + std::to_string(ScaleUp))) +
                               "wait 2000\n" +
                               ClickOn(floating.Find("#5 " + std::to_string(ScaleDown)));
    const ViewerRun r = RunViewer(
        t, "key Ctrl+f\n" + clicks + "key PageDown\nprint title\nkey Ctrl+f\nprint tree\n", pics);
    ASSERT_EQ(r.Code, 0) << r.Err;
    ASSERT_EQ(r.Titles.size(), 1u);
    // Page Down is pressed while the toolbar is the window last clicked. Reaching 2/2 proves that
    // the key got from there to the frame.
    EXPECT_NE(r.Titles[0].find("2/2"), std::string::npos) << r.Titles[0];
    const Rect frame = r.Find("#1 11000");
    // The frame is as wide as the desktop, 1024, in full screen. Any other width shows that the
    // second Ctrl+f worked as well.
    EXPECT_NE(frame.cx, 1024) << "Ctrl+f left full screen";
}

TEST(Viewer, KeysScaleFitStepScrollAndGoToTheEnds) {
    // 1000 x 800 pictures in the 720 x 532 pane: fitted at 66 %; at 100 % the
    // ranges are 0..280 and 0..268, centred at 140 and 134.
    TempTree t;
    for (const char* name : {"p/a.bmp", "p/b.bmp", "p/c.bmp"})
        t.File(name, Bmp24(1000, 800, Flat));
    const struct {
        const char* keys;
        const char* place;        // the title after the name
        int horizontal, vertical; // the bars' positions; -1 for a disabled bar
    } cases[] = {
        {"+", "1/3 scale(75%)", 15, 34}, // 750 x 600: ranges 0..30 and 0..68
        {"Shift++", "1/3 scale(75%)", 15, 34},
        {"=", "1/3 scale(75%)", 15, 34},
        {"-", "1/3 scale(50%)", -1, -1},
        {"1", "1/3 scale(100%)", 140, 134},
        {"1 0", "1/3 scale(66%)", -1, -1},
        {"1 /", "1/3 scale(66%)", -1, -1},
        {"End", "3/3 scale(66%)", -1, -1},
        {"End Home", "1/3 scale(66%)", -1, -1},
        // Fitted, the picture fits across: Left and Right step, Up and Down do nothing.
        {"Right", "2/3 scale(66%)", -1, -1},
        {"Left", "3/3 scale(66%)", -1, -1},
        {"Up Down Down", "1/3 scale(66%)", -1, -1},
        // Larger than the pane: a line of 5 pixels each way.
        {"1 Right", "1/3 scale(100%)", 145, 134},
        {"1 Left Left", "1/3 scale(100%)", 130, 134},
        {"1 Down", "1/3 scale(100%)", 140, 139},
        {"1 Up", "1/3 scale(100%)", 140, 129},
    };
    for (const auto& c : cases) {
        std::string script;
        // Keys in a case are separated by blanks and become one script line each. The idle after
        // each key lets a load it started finish, so that the next key acts on the picture it
        // names.
        std::istringstream keys(c.keys);
        for (std::string key; keys >> key;)
            script += "key " + key + "\nidle\n";
        const ViewerRun r = RunViewer(t, script + "print title\nprint tree\n", {"-s", t.Path("p")});
        ASSERT_EQ(r.Code, 0) << r.Err;
        ASSERT_EQ(r.Titles.size(), 1u);
        const std::string& title = r.Titles[0];
        // Three spaces part the name from the place in the list, so the comparison starts behind
        // them and does not depend on the temporary folder's path.
        EXPECT_EQ(title.substr(title.find("   ") + 3), std::string(c.place) + " Timer:1sec")
            << c.keys;
        const struct {
            const char* id;
            int expected;
        } bars[] = {{"#8 32775 ", c.horizontal}, {"#8 32774 ", c.vertical}};
        for (const auto& bar : bars)
            for (const std::string& line : r.Tree) {
                // Bars sit two levels below the frame, at column 4. Lines of other windows are
                // passed over.
                if (line.find(bar.id) != 4) continue;
                const size_t at = line.find(" position ");
                const bool enabled = line.find(" enabled ") != std::string::npos;
                // The text " position " is ten characters long, so the number begins at at + 10.
                // It is read for an enabled bar alone; a disabled one counts as -1, whatever its
                // line says.
                EXPECT_EQ(enabled ? std::atoi(line.c_str() + at + 10) : -1, bar.expected)
                    << c.keys << ": " << line;
            }
    }
}

TEST(Viewer, F11AndEscapeLeaveFullScreenEscapeAloneDoesNothing) {
    TempTree t;
    const std::string pic = t.File("a.bmp", Bmp24(40, 30, Flat));
    const struct {
        const char* keys;
        bool full;
    } cases[] = {
        {"Escape", false},        {"F11", true},
        {"F11 F11", false},       {"F11 Escape", false},
        {"Ctrl+f Escape", false}, {"F11 Escape Escape", false},
    };
    for (const auto& c : cases) {
        std::string script;
        std::istringstream keys(c.keys);
        for (std::string key; keys >> key;)
            script += "key " + key + "\n";
        const ViewerRun r = RunViewer(t, script + "print tree\n", {pic});
        ASSERT_EQ(r.Code, 0) << r.Err;
        const Rect frame = r.Find("#1 11000");
        // The normal frame takes three quarters of the 1024 x 768 desktop each way and is centred:
        // 128 = 1024 / 8 and 96 = 768 / 8.
        const Rect want = c.full ? Rect{0, 0, 1024, 768} : Rect{128, 96, 768, 576};
        EXPECT_EQ(std::vector<int32_t>({frame.x, frame.y, frame.cx, frame.cy}),
                  std::vector<int32_t>({want.x, want.y, want.cx, want.cy}))
            << c.keys;
    }
}

TEST(Viewer, DropsReplaceTheList) {
    TempTree t;
    const std::string a = t.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string b = t.File("p/b.bmp", Bmp24(40, 30, Flat));
    const std::string text = t.File("notes.txt", "no picture");
    const std::string start = t.File("s/start.bmp", Bmp24(40, 30, Flat));
    struct Case {
        std::vector<std::string> options;
        std::string dropped;
        std::string title; // the start of the title after the drop
        std::string next;  // and after Page Down
    } cases[] = {
        {{}, t.Path("p"), "QEL:" + a + "   1/2 ", "QEL:" + b + "   2/2 "},
        {{}, b, "QEL:" + b + "   1/1 ", "QEL:" + b + "   1/1 "},
        // With -q a file brings in its folder, and the folder's first picture shows.
        {{"-q"}, b, "QEL:" + a + "   1/2 ", "QEL:" + b + "   2/2 "},
        // Nothing usable: the hint, and the title names nothing that is gone.
        {{}, text, "QEL:", "QEL:"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(start);
        // A drop lands where the pointer is, so it is first moved to 500,400, inside the frame
        // that spans 128 to 896 and 96 to 672.
        const ViewerRun r = RunViewer(
            t, "move 500 400\ndrop " + c.dropped + "\nprint title\nkey PageDown\nprint title\n",
            args);
        ASSERT_EQ(r.Code, 0) << r.Err;
        ASSERT_EQ(r.Titles.size(), 2u) << c.dropped;
        // A title with a name goes on with the scale; an empty list's is "QEL:" alone.
        auto begins = [](const std::string& title, const std::string& with) {
            // Each title begins with "QEL:", so a prefix test for the empty list would also accept
            // a title that still names the old picture. That case needs the whole title to match.
            return with == "QEL:" ? title == with : title.rfind(with, 0) == 0;
        };
        EXPECT_TRUE(begins(r.Titles[0], c.title)) << r.Titles[0];
        EXPECT_TRUE(begins(r.Titles[1], c.next)) << r.Titles[1];
    }
}

TEST(Viewer, ADropOnNoWindowEndsTheRunWithAnError) {
    TempTree t;
    const std::string a = t.File("p/a.bmp", Bmp24(40, 30, Flat));
    // The frame starts at 128,96, which leaves 1,1 on the bare desktop. The failed drop stops the
    // script before its third line, so no title is printed.
    const ViewerRun r = RunViewer(t, "move 1 1\ndrop " + a + "\nprint title\n", {a});
    EXPECT_EQ(r.Code, 255);
    EXPECT_EQ(r.Err, "line 2: the drop at 1,1 landed on no window\n");
    EXPECT_TRUE(r.Titles.empty()) << "the script goes no further";
}

TEST(Viewer, ADropHaltsTheSlideShowUntilItStartsAgain) {
    TempTree t;
    const std::string a = t.File("p/a.bmp", Bmp24(40, 30, Flat));
    const std::string b = t.File("p/b.bmp", Bmp24(40, 30, Flat));
    // Five seconds are five periods of the show, an odd number. In a list of two pictures a show
    // still running would stand on b by then, so finding a proves that it was halted. The start
    // with Ctrl+r then needs one period to reach b.
    const ViewerRun r = RunViewer(t,
                                  "wait 1000\nprint title\n" // -p: the show runs
                                  "move 500 400\ndrop " +
                                      t.Path("p") +
                                      "\nwait 5000\nprint title\n" // halted
                                      "key Ctrl+r\nwait 1000\nprint title\n",
                                  {"-p", t.Path("p")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    ASSERT_EQ(r.Titles.size(), 3u);
    EXPECT_EQ(r.Titles[0].rfind("QEL:" + b + "   2/2 ", 0), 0u) << r.Titles[0];
    EXPECT_EQ(r.Titles[1].rfind("QEL:" + a + "   1/2 ", 0), 0u) << r.Titles[1];
    EXPECT_EQ(r.Titles[2].rfind("QEL:" + b + "   2/2 ", 0), 0u) << r.Titles[2];
}

TEST(Viewer, ScrollBarFiguresAndDirections) {
    // Border colours: top row red, bottom row blue, left column red, right column green.
    auto edges = [](int w, int h) {
        return [w, h](int x, int y) -> uint32_t {
            // Top row and left column share a colour and are tested first, so the lower left
            // corner is red and the lower right one blue. The samples below are taken at the
            // middle of an edge, away from the corners.
            if (y == 0 || x == 0) return 0xFF0000;
            if (y == h - 1) return 0x0000FF;
            if (x == w - 1) return 0x00FF00;
            return 0x808080;
        };
    };
    TempTree t;
    const std::string tall = t.File("tall.bmp", Bmp24(100, 250, edges(100, 250)));
    const std::string wide = t.File("wide.bmp", Bmp24(250, 100, edges(250, 100)));
    // A pane 400 high, the picture shown 1000 high (the fit, then twice Scale Up: 400 %).
    const ViewerRun first = RunViewer(t, "print tree\n", {tall}, "1024x592");
    const std::string scaleUp = ClickOn(first.Find("#5 12003"));
    const Rect bar = first.Find("#8 32774"), pane = first.Find("BitmapPane 11002");
    // The figures below rest on this height: 250 rows fitted into 400 pixels stand at 160 %, and
    // two steps up reach 400 %, which makes the picture 1000 high with a range of 1000 - 400 =
    // 600.
    ASSERT_EQ(pane.cy, 400);
    // With y counted upwards, 8 pixels above the bar's lower end is the arrow for a line down. The
    // page up click goes 24 pixels below the upper end, past that arrow and into the shaft above
    // the thumb.
    const std::string lineDown =
        "click " + std::to_string(bar.x + 8) + " " + std::to_string(bar.y + 8) + "\n";
    const std::string pageUp =
        "click " + std::to_string(bar.x + 8) + " " + std::to_string(bar.y + bar.cy - 24) + "\n";
    const std::string shot = t.Path("tall.png");
    ViewerRun r = RunViewer(t,
                            scaleUp + scaleUp + "print tree\n" + lineDown + "print tree\n" +
                                pageUp + "print tree\nscreenshot " + shot + "\n",
                            {tall}, "1024x592");
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::vector<std::string> vertical, horizontal;
    for (const std::string& line : r.Tree) {
        if (line.find("#8 32774 ") == 4) vertical.push_back(line.substr(line.find("visible")));
        if (line.find("#8 32775 ") == 4) horizontal.push_back(line.substr(line.find("visible")));
    }
    // The picture starts centred at 300, and a line adds 5. A page of 400 back from 305 would pass
    // the start, so the position stops at 0.
    EXPECT_EQ(vertical, (std::vector<std::string>{
                            "visible enabled range 0..600 position 300 thumb 400/1000",
                            "visible enabled range 0..600 position 305 thumb 400/1000",
                            "visible enabled range 0..600 position 0 thumb 400/1000",
                        }));
    ASSERT_EQ(horizontal.size(), 3u);
    EXPECT_EQ(horizontal[0].substr(0, 16), "visible disabled");
    // At position 0 the picture's top edge lies on the pane's top edge.
    Shot s = ReadShot(shot);
    // The pane's topmost row is y + cy - 1. At 400 % a picture row covers four screen rows, so top
    // to top - 3 are red and top - 4 is already the grey inside.
    const int32_t mid = pane.x + pane.cx / 2, top = pane.y + pane.cy - 1;
    EXPECT_EQ(s.At(mid, top), 0xFF0000u);
    EXPECT_EQ(s.At(mid, top - 3), 0xFF0000u);
    EXPECT_EQ(s.At(mid, top - 4), 0x808080u);

    // Horizontally: page left shows the left edge at the pane's left edge, page
    // right the right edge at the pane's right edge.
    const ViewerRun wideFirst = RunViewer(t, "print tree\n", {wide});
    const Rect hbar = wideFirst.Find("#8 32775"), wpane = wideFirst.Find("BitmapPane 11002");
    const std::string y = " " + std::to_string(hbar.y + 8) + "\n";
    const std::string lineLeft = "click " + std::to_string(hbar.x + 8) + y;
    const std::string pageLeft = "click " + std::to_string(hbar.x + 24) + y;
    const std::string pageRight = "click " + std::to_string(hbar.x + hbar.cx - 24) + y;
    const std::string left = t.Path("left.png"), right = t.Path("right.png");
    // The wide picture goes from 288 % to 400 %, 1000 pixels across a pane of 720, and so has a
    // range of 280 with its centre at 140. A line left gives 135, a page left stops at 0. The two
    // clicks to the right must end at exactly 280. Each screenshot is taken right after its page
    // clicks, while that end is showing.
    r = RunViewer(t,
                  Click(ScaleUp) + Click(ScaleUp) + "print tree\n" + lineLeft + "print tree\n" +
                      pageLeft + "print tree\n" + "screenshot " + left + "\n" + pageRight +
                      pageRight + "print tree\n" + "screenshot " + right + "\n",
                  {wide});
    ASSERT_EQ(r.Code, 0) << r.Err;
    horizontal.clear();
    for (const std::string& line : r.Tree)
        if (line.find("#8 32775 ") == 4) horizontal.push_back(line.substr(line.find("visible")));
    EXPECT_EQ(horizontal, (std::vector<std::string>{
                              "visible enabled range 0..280 position 140 thumb 720/1000",
                              "visible enabled range 0..280 position 135 thumb 720/1000",
                              "visible enabled range 0..280 position 0 thumb 720/1000",
                              "visible enabled range 0..280 position 280 thumb 720/1000",
                          }));
    // The picture is 400 high and centred in the pane, so the row at half height runs through it
    // and away from its top and bottom borders. A border column is four pixels wide here, like the
    // rows above.
    const int32_t row = wpane.y + wpane.cy / 2, last = wpane.x + wpane.cx - 1;
    s = ReadShot(left);
    EXPECT_EQ(s.At(wpane.x, row), 0xFF0000u);
    EXPECT_EQ(s.At(wpane.x + 3, row), 0xFF0000u);
    EXPECT_EQ(s.At(wpane.x + 4, row), 0x808080u);
    s = ReadShot(right);
    EXPECT_EQ(s.At(last, row), 0x00FF00u);
    EXPECT_EQ(s.At(last - 3, row), 0x00FF00u);
    EXPECT_EQ(s.At(last - 4, row), 0x808080u);
}

TEST(Viewer, TheConfigurationFileAtFirstStartAndAtExit) {
    TempTree t;
    const std::string pic = t.File("a.bmp", Bmp24(40, 30, Flat));
    const std::string config = t.Path("qelcfg.xml");
    // First start: the default place and size, and a file of two lines.
    ViewerRun r = RunViewer(t, "print tree\n", {pic});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Tree[0].substr(r.Tree[0].rfind('"') + 1), " 128,96,768,576 visible");
    EXPECT_EQ(Slurp(config), "<?xml version=\"1.0\"?>\r\n<CONFIG/>\r\n");
    // The title bar dragged by (-118, -76) and a colour dropped, then Ctrl+w.
    r = RunViewer(t,
                  "press 500 658\nmove 400 600\nrelease 382 582\n"
                  "move 500 400\ndropcolor #404040\nkey Ctrl+w\n",
                  {pic});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Slurp(config), "<?xml version=\"1.0\"?>\r\n"
                             "<CONFIG>\r\n"
                             "  <qel>\r\n"
                             "    <BkColor isDefine=\"True\" Value=\"$00404040\"/>\r\n"
                             "    <window x=\"10\" y=\"20\" width=\"768\" height=\"576\"/>\r\n"
                             "  </qel>\r\n"
                             "</CONFIG>\r\n");
    // The next start comes up there, on that colour.
    const std::string shot = t.Path("shot.png");
    r = RunViewer(t, "print tree\nscreenshot " + shot + "\n", {pic});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Tree[0].substr(r.Tree[0].rfind('"') + 1), " 10,20,768,576 visible");
    const Rect pane = r.Find("BitmapPane 11002");
    EXPECT_EQ(ReadShot(shot).At(pane.x, pane.y), Grey40);
}

TEST(Viewer, TheSettingsDialogsOkAppliesCycleAndGammaCancelNothing) {
    const std::string samples = QEL_SAMPLES;
    struct Case {
        std::string picture, keys, timer;
        bool brighter; // the picture's pixels after the dialog
    } cases[] = {
        // "2 sec", the arm one increment up (gamma 1.2), OK: the grey picture reloads.
        {samples + "/grey.jpeg", "key Right\nkey Tab\nkey Right\nkey Enter\n", "Timer:2sec", true},
        // The same, then Cancel: nothing changes.
        {samples + "/grey.jpeg", "key Right\nkey Tab\nkey Right\nkey Escape\n", "Timer:1sec",
         false},
        // A BMP's own colour table stays as the file has it.
        {samples + "/palette256.bmp", "key Right\nkey Tab\nkey Right\nkey Enter\n", "Timer:2sec",
         false},
    };
    for (const Case& c : cases) {
        TempTree t;
        const std::string before = t.Path("before.png"), after = t.Path("after.png");
        // The first Right moves the cycle choice, Tab goes on to the slider, and the second Right
        // moves its arm. The tree is printed before the dialog opens, and its pane rectangle
        // serves both screenshots.
        const ViewerRun r = RunViewer(t,
                                      "print tree\nscreenshot " + before + "\n" + Click(12012) +
                                          c.keys + "print title\nscreenshot " + after + "\n",
                                      {c.picture});
        ASSERT_EQ(r.Code, 0) << r.Err;
        ASSERT_EQ(r.Titles.size(), 1u);
        // "Timer:2sec" has ten characters, so the last ten of the title are the whole timer text.
        // A cycle of two digits would need a longer piece.
        EXPECT_EQ(r.Titles[0].substr(r.Titles[0].size() - 10), c.timer) << c.keys;
        const Rect pane = r.Find("BitmapPane 11002");
        const Shot s0 = ReadShot(before), s1 = ReadShot(after);
        int64_t sum0 = 0, sum1 = 0, changed = 0;
        for (int32_t y = pane.y; y < pane.y + pane.cy; ++y)
            for (int32_t x = pane.x; x < pane.x + pane.cx; ++x) {
                // The lowest byte alone is enough for the brightness, as the three colour parts of
                // a grey pixel are equal.
                sum0 += s0.At(x, y) & 0xFF;
                sum1 += s1.At(x, y) & 0xFF;
                changed += s0.At(x, y) != s1.At(x, y);
            }
        // Brighter means a gain of more than one level per pixel on average over the whole pane,
        // background included: above 383,040 in all for 720 x 532. Where nothing may change, not a
        // single pixel may differ.
        if (c.brighter)
            EXPECT_GT(sum1, sum0 + int64_t(pane.cx) * pane.cy) << c.picture;
        else
            EXPECT_EQ(changed, 0) << c.picture << " " << c.keys;
    }
}

TEST(Viewer, ScrollFiguresBeyond32767PixelsGoInUnitsOfTwoPixels) {
    TempTree t;
    // 100 x 9000 at 400 %: 36,000 pixels high in a pane 532 high.
    const std::string tall = t.File("tall.bmp", Bmp24(100, 9000, Flat));
    // The bar lies in the same place with no picture loaded, so the shared layout can be used for
    // the click.
    const Rect bar = Layout().Find("#8 32774");
    const std::string lineDown =
        "click " + std::to_string(bar.x + 8) + " " + std::to_string(bar.y + 8) + "\n";
    // Fitted, 9000 rows in 532 pixels stand at about 5 %, and it takes all six steps up to reach
    // 400 %.
    const ViewerRun r = RunViewer(
        t, Repeat(Click(ScaleUp), 6) + "print title\nprint tree\n" + lineDown + "print tree\n",
        {tall});
    ASSERT_EQ(r.Code, 0) << r.Err;
    ASSERT_EQ(r.Titles.size(), 1u);
    EXPECT_NE(r.Titles[0].find("scale(400%)"), std::string::npos) << r.Titles[0];
    // Scroll bar messages carry their figures as signed 16-bit numbers, which end at 32767, so
    // 36,000 pixels are halved. A line of 5 pixels becomes 5 / 2 = 2 units, cut to a whole number,
    // and moves the position from 8867 to 8869.
    std::vector<std::string> vertical;
    for (const std::string& line : r.Tree)
        if (line.find("#8 32774 ") == 4) vertical.push_back(line.substr(line.find("visible")));
    // Range (36000 - 532) / 2, thumb 532 / 2 of 36000 / 2, centred; a line is 5 pixels.
    EXPECT_EQ(vertical, (std::vector<std::string>{
                            "visible enabled range 0..17734 position 8867 thumb 266/18000",
                            "visible enabled range 0..17734 position 8869 thumb 266/18000",
                        }));
}
