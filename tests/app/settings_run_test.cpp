// The settings dialog and the saved settings in the complete program on the
// headless desktop: the gamma arm, hand-edited and off-desktop values across a
// start and an exit, a malformed file kept, a file that cannot be used.
#include "tests/app/ViewerRun.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace qel::test;

namespace {

const std::string EmptyFile = "<?xml version=\"1.0\"?>\r\n<CONFIG/>\r\n";

// The line of window classAndId in a printed tree, from its rectangle on.
std::string Figures(const ViewerRun& r, const std::string& classAndId) {
    for (const std::string& line : r.Tree)
        if (line.find(classAndId + " ") != std::string::npos)
            return line.substr(line.rfind('"') + 2);
    return "(no " + classAndId + ")";
}

std::string SettingsButton() {
    static const std::string click = [] {
        TempTree t;
        return ClickOn(RunViewer(t, "print tree\n", {}).Find("#5 12012"));
    }();
    return click;
}

TEST(SettingsRun, TheArmStandsWhereTheGammaOfTheCommandLineLies) {
    const struct {
        std::vector<std::string> args;
        std::string arm;
    } cases[] = {
        {{}, "arm 130/286 increment 5"},
        {{"-g", "1.5"}, "arm 195/286 increment 8"},
        {{"-g", "0.7"}, "arm 91/286 increment 4"},
        {{"-g", "0"}, "arm 0/286 increment 0"},
    };
    for (const auto& c : cases) {
        TempTree t;
        const ViewerRun r =
            RunViewer(t, SettingsButton() + "print tree\nkey Enter\nprint tree\n", c.args);
        ASSERT_EQ(r.Code, 0) << r.Err;
        const std::string arm = Figures(r, "#38 13006");
        EXPECT_NE(arm.find(c.arm), std::string::npos) << arm;
        // OK took the dialog away: only the first tree has it.
        EXPECT_EQ(std::count_if(r.Tree.begin(), r.Tree.end(),
                                [](const std::string& line) {
                                    return line.starts_with("#1 13000 \"QEL Setting\"");
                                }),
                  1);
    }
}

TEST(SettingsRun, HandEditedSettingsAreReadPulledOntoTheDesktopAndWrittenBack) {
    TempTree t;
    const std::string config =
        t.File("qelcfg.xml", "<CONFIG>\n <qel>\n  <BkColor isDefine=\"true\" Value=\"255\"/>\n"
                             "  <window x=\"5000\" y=\"5000\" width=\"500\" height=\"400\"/>\n"
                             " </qel>\n</CONFIG>\n");
    const std::string shot = t.Path("shot.png");
    const ViewerRun r = RunViewer(t, "print tree\nscreenshot " + shot + "\nkey Ctrl+w\n", {});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // A larger screen's corner: the whole frame comes back onto 1024 x 768.
    EXPECT_EQ(Figures(r, "#1 11000"), "524,368,500,400 visible");
    const Rect pane = r.Find("BitmapPane 11002");
    EXPECT_EQ(ReadShot(shot).At(pane.x, pane.y), 0x0000FFu); // 255 in RGB mode is blue
    EXPECT_EQ(Slurp(config), "<?xml version=\"1.0\"?>\r\n"
                             "<CONFIG>\r\n"
                             "  <qel>\r\n"
                             "    <BkColor isDefine=\"True\" Value=\"$000000FF\"/>\r\n"
                             "    <window x=\"524\" y=\"368\" width=\"500\" height=\"400\"/>\r\n"
                             "  </qel>\r\n"
                             "</CONFIG>\r\n");
}

TEST(SettingsRun, AMalformedFileIsKeptAndTheWindowStartsAtItsDefaults) {
    TempTree t;
    const std::string broken = "<CONFIG>\n  <qel>\n    <window x=\"10\" y=\"20\"/>\n";
    const std::string config = t.File("qelcfg.xml", broken);
    const ViewerRun r = RunViewer(t, "print tree\n", {});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Figures(r, "#1 11000"), "128,96,768,576 visible");
    const std::string out = Slurp(t.Path("viewer.out"));
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "Warning: XML config parsing error: In " + config +
                  " (line 4 pos 1): no element found; the file is kept as " + config + ".bak\n");
    EXPECT_EQ(Slurp(config + ".bak"), broken);
    EXPECT_EQ(Slurp(config), EmptyFile); // the start rewrites the file with what was read
}

TEST(SettingsRun, AFileThatCannotBeUsedCostsOneLineAtStartAndOneAtExit) {
    TempTree t;
    const std::string config = t.Folder("qelcfg.xml");
    const ViewerRun r = RunViewer(t, "print tree\nkey Ctrl+w\n", {});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Figures(r, "#1 11000"), "128,96,768,576 visible");
    const std::string line = "qel: Cannot read file " + config +
                             ": Is a directory; going on without the settings file\n";
    EXPECT_EQ(r.Err, line + line);
    EXPECT_TRUE(std::filesystem::is_directory(config));
}

} // namespace
