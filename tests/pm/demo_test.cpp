// End to end: pm-demo on the headless desktop, driven by a script.
#include "tests/support/DemoRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Standard output only, unless asked for both: a library may warn on standard error.
std::string RunDemo(const std::string& script, const std::string& picture, int& status,
                    bool withErrors = false) {
    // The desktop size is fixed because the scripts and expected trees use its coordinates. The
    // picture argument may carry options in front of the path, as the dialog test does with
    // --dialog.
    return qel::test::RunPmDemo(QEL_PM_DEMO, script, "--desktop=800x600 " + picture, status,
                                withErrors);
}

} // namespace

TEST(PmDemo, ScriptPrintsTheTreeTakesAScreenshotAndQuitsOnCtrlW) {
    std::string shot = ::testing::TempDir() + "/pm_demo_shot.png";
    // A shot left by an earlier run would otherwise satisfy the PNG check at the end.
    std::remove(shot.c_str());
    std::string picture = std::string(QEL_CORPUS) + "/bmpsuite/g/rgb24.bmp";
    int status = 0;
    std::string out =
        RunDemo("print tree\nscreenshot " + shot + "\nclick 400 300\nkey Ctrl+w\nprint title\n",
                picture, status);
    std::string title = "pm-demo: " + picture;
    // Rectangles are x, y, width, height from the lower left corner. The parts fill the frame
    // inside a 4-pixel border: across, 104 + 576 reaches the vertical scroll bar at 680, and 16
    // more ends at 696, the frame's right edge of 700 less 4. The exact match also proves that
    // Ctrl+W ended the run, since the print title after it leaves no line.
    EXPECT_EQ(out,
              "tree: #1 100 \"" + title +
                  "\" 100,75,600,450 visible\n"
                  "tree:   #8 32775 \"\" 104,79,576,16 visible disabled range 0..0 position 0 "
                  "thumb 0/0\n"
                  "tree:   #8 32774 \"\" 680,95,16,406 visible enabled range 0..100 position 0 "
                  "thumb 25/125\n"
                  "tree:   #4 32772 \"\" 656,501,40,20 visible\n"
                  "tree:   #9 32771 \"" +
                  title +
                  "\" 124,501,532,20 visible\n"
                  "tree:   #4 32770 \"\" 104,501,20,20 visible\n"
                  "tree:   DemoClient 32776 \"\" 104,95,576,406 visible\n");
    EXPECT_EQ(status, 0);
    std::ifstream png(shot, std::ios::binary);
    char sig[8] = {};
    png.read(sig, 8);
    // The signature's first byte is not a letter; PNG stands in bytes 1 to 3.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST(PmDemo, MalformedScriptIsRefusedWithItsLine) {
    int status = 0;
    std::string out = RunDemo("idle\njump 3 4\n", std::string(QEL_CORPUS) + "/bmpsuite/g/rgb24.bmp",
                              status, true);
    EXPECT_NE(out.find("line 2: unknown command \"jump\""), std::string::npos) << out;
    EXPECT_NE(status, 0);
}

TEST(PmDemo, ADropOnNoWindowFailsTheRun) {
    int status = 0;
    // The frame starts at 100,75, so 1,1 is bare desktop. The exact match below shows that the
    // script stops at the failed drop: print title adds nothing.
    std::string out = RunDemo("move 1 1\ndropcolor #404040\nprint title\n",
                              std::string(QEL_CORPUS) + "/bmpsuite/g/rgb24.bmp", status, true);
    EXPECT_EQ(out, "line 2: the drop at 1,1 landed on no window\n");
    EXPECT_NE(status, 0);
}

TEST(PmDemo, DialogOverTheFrameIsDrivenByTheScriptAndADroppedPictureIsShown) {
    std::string shot = ::testing::TempDir() + "/pm_demo_dialog.png";
    std::string dropped = std::string(QEL_CORPUS) + "/pngsuite/png/basn2c08.png";
    int status = 0;
    // The order matters: the tree and the shot are taken while the dialog is up, the keys then
    // close it, and only after that does the drop go to 400,300, inside the frame's client. The
    // title is printed once, after the drop, so the title line found below is the new one.
    std::string out =
        RunDemo("print tree\nscreenshot " + shot +
                    "\nkey Tab\nkey End\nkey Enter\nmove 400 300\n"
                    "drop " +
                    dropped + "\nprint title\nkey Ctrl+w\n",
                "--dialog " + std::string(QEL_CORPUS) + "/bmpsuite/g/rgb24.bmp", status);
    EXPECT_EQ(status, 0);
    // The dialog sits over its owner, the frame's client, its controls in template order.
    EXPECT_EQ(
        out.substr(0, out.find("tree: #1 100")),
        "tree: #1 200 \"pm-demo dialog\" 184,175,426,250 visible\n"
        "tree:   #9 32771 \"pm-demo dialog\" 207,402,400,20 visible\n"
        "tree:   #4 32770 \"\" 187,402,20,20 visible\n"
        "tree:   #5 202 \"#12012\" 203,370,22,22 visible\n"
        "tree:   #5 203 \"Every ~kind of control, from one template.\" 235,370,360,22 visible\n"
        "tree:   #3 204 \"1 sec\" 215,312,88,22 visible\n"
        "tree:   #3 205 \"2 sec\" 307,312,88,22 visible\n"
        "tree:   #3 206 \"5 sec\" 399,312,88,22 visible\n"
        "tree:   #3 207 \"10 sec\" 491,312,88,22 visible\n"
        "tree:   #5 208 \"Slide-show cycle\" 199,302,396,56 visible\n"
        "tree:   #38 210 \"\" 231,238,330,60 visible arm 130/286 increment 5\n"
        "tree:   #5 211 \"Gamma 1.00\" 199,218,396,20 visible\n"
        "tree:   #3 1 \"~Ok\" 247,184,128,28 visible\n"
        "tree:   #3 2 \"~Cancel\" 419,184,128,28 visible\n");
    // The 1 is the id of the Ok button in the tree above; Cancel would be 2.
    EXPECT_NE(out.find("dialog: 1\n"), std::string::npos) << out;
    // The drop hands over the full name, the corpus path's ".." resolved.
    size_t title = out.find("title: pm-demo: /");
    // The search text includes the slash after the colon, so only an absolute path matches. It
    // must be found before substr, which throws on a position past the end.
    ASSERT_NE(title, std::string::npos) << out;
    std::string line = out.substr(title, out.find('\n', title) - title);
    EXPECT_EQ(line.find("/../"), std::string::npos) << line;
    // 26 is the length of the expected ending, so the two must change together.
    EXPECT_EQ(line.substr(line.size() - 26), "/pngsuite/png/basn2c08.png") << line;
    std::ifstream png(shot, std::ios::binary);
    EXPECT_TRUE(png.good());
}
