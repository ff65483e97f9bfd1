// End to end: pm-demo on the headless desktop, driven by a script.
#include "DemoRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Standard output only, unless asked for both: a library may warn on standard error.
std::string RunDemo(const std::string& script, const std::string& picture, int& status, bool withErrors = false) {
    return qel::test::RunPmDemo(QEL_PM_DEMO, script, "--desktop=800x600 " + picture, status, withErrors);
}

} // namespace

TEST(PmDemo, ScriptPrintsTheTreeTakesAScreenshotAndQuitsOnCtrlW) {
    std::string shot = ::testing::TempDir() + "/pm_demo_shot.png";
    std::remove(shot.c_str());
    std::string picture = std::string(QEL_CORPUS) + "/bmpsuite/g/rgb24.bmp";
    int status = 0;
    std::string out = RunDemo("print tree\nscreenshot " + shot + "\nclick 400 300\nkey Ctrl+w\nprint title\n",
                              picture, status);
    std::string title = "pm-demo: " + picture;
    EXPECT_EQ(out, "tree: #1 100 \"" + title + "\" 100,75,600,450 visible\n"
                   "tree:   #8 32775 \"\" 104,79,576,16 visible\n"
                   "tree:   #8 32774 \"\" 680,95,16,406 visible\n"
                   "tree:   #4 32772 \"\" 656,501,40,20 visible\n"
                   "tree:   #9 32771 \"" + title + "\" 124,501,532,20 visible\n"
                   "tree:   #4 32770 \"\" 104,501,20,20 visible\n"
                   "tree:   DemoClient 32776 \"\" 104,95,576,406 visible\n");
    EXPECT_EQ(status, 0);
    std::ifstream png(shot, std::ios::binary);
    char sig[8] = {};
    png.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST(PmDemo, MalformedScriptIsRefusedWithItsLine) {
    int status = 0;
    std::string out = RunDemo("idle\njump 3 4\n", std::string(QEL_CORPUS) + "/bmpsuite/g/rgb24.bmp", status, true);
    EXPECT_NE(out.find("line 2: unknown command \"jump\""), std::string::npos) << out;
    EXPECT_NE(status, 0);
}
