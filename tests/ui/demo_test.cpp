// End to end: pm-demo --layout on the headless desktop, driven by a script.
#include "tests/support/DemoRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Feeds the script to the demo program and cuts its output into lines without their line ends.
// `status` receives how the run ended; check it before trusting the lines.
std::vector<std::string> RunLayoutDemo(const std::string& script, int& status) {
    std::istringstream in(qel::test::RunPmDemo(QEL_PM_DEMO, script, "--layout", status));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that mention a window id, in order.
std::vector<std::string> With(const std::vector<std::string>& lines, const std::string& what) {
    // A plain substring search. Callers put spaces around an id, as in " 11003 ", so that it does
    // not match inside a longer number.
    std::vector<std::string> v;
    for (const std::string& l : lines)
        if (l.find(what) != std::string::npos) v.push_back(l);
    return v;
}

} // namespace

TEST(LayoutDemo, TheToolbarFloatsWhenDraggedOutAndDocksAsARowNearTheTop) {
    int status = 0;
    // Docked left; its grip's centre is at (144, 643).
    auto lines = RunLayoutDemo("print tree\n"
                               "press 144 643\nmove 444 443\nrelease 444 443\nprint tree\n"
                               "press 444 440\nmove 444 643\nrelease 444 643\nprint tree\n",
                               status);
    EXPECT_EQ(status, 0);
    // One line for each of the three trees. Docked, the bar is indented as a child of the frame;
    // afloat, it stands directly under the desktop. Its x is 444 - 14 = 430, half its width left
    // of the pointer.
    EXPECT_EQ(With(lines, " 11003 "),
              (std::vector<std::string>{"tree:   #1 11003 \"\" 132,100,24,548 visible",
                                        "tree: #1 11003 \"\" 430,134,28,313 visible",
                                        "tree:   #1 11003 \"\" 132,624,760,24 visible"}));
    // The pane gives up what the bar takes: 760 - 24 = 736 in width beside the column, all 760
    // while it floats, 548 - 24 = 524 in height under the row.
    EXPECT_EQ(With(lines, " 11001 "),
              (std::vector<std::string>{"tree:   #1 11001 \"pane\" 156,100,736,548 visible",
                                        "tree:   #1 11001 \"pane\" 132,100,760,548 visible",
                                        "tree:   #1 11001 \"pane\" 132,100,760,524 visible"}));
    // A row: the grip at the left, then the first button.
    auto grips = With(lines, "Vel.Tb.Client");
    ASSERT_EQ(grips.size(), 3u);
    EXPECT_EQ(grips[2], "tree:     Vel.Tb.Client 32776 \"\" 133,625,8,22 visible");
    EXPECT_EQ(With(lines, " 12001 ").back(), "tree:     #5 12001 \"#12001\" 141,625,22,22 visible");
}

TEST(LayoutDemo, HoverShowsTheBubbleAndAClickReachesTheMainClient) {
    int status = 0;
    // The button of command 12005 at (133, 566).
    auto lines =
        RunLayoutDemo("move 144 577\nwait 699\nprint tree\nwait 1\nprint tree\n"
                      "click 144 577\nprint title\nmove 500 300\nprint tree\nclick 144 373\n",
                      status);
    EXPECT_EQ(status, 0);
    auto bubbles = With(lines, " 28674 ");
    // Three trees but one bubble: absent after 699 ms, there after 700, gone once the pointer has
    // left.
    ASSERT_EQ(bubbles.size(), 1u);
    // Compared up to x only: 133 + 22 = 155, the button's right edge.
    EXPECT_EQ(bubbles[0].rfind("tree: #1 28674 \"\" 155,", 0), 0u) << bubbles[0];
    EXPECT_EQ(With(lines, "\" Fit Window\"").size(), 1u);
    EXPECT_EQ(With(lines, "title:"), std::vector<std::string>{"title: QEL: command 12005"});
}
