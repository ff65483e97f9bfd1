// The headless script language: what each line becomes, and what is refused.
#include "platform/host/headless/Headless.h"
#include "platform/host/headless/Script.h"
#include "platform/pm/pm.h"
#include "tests/pm/PmFixture.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qel::headless::Command;
using qel::headless::KeyStroke;

// Exercises the headless script layer from one key name up to a whole run. ParseKey turns a name
// into a KeyStroke, and ParseScript turns text into Commands that carry such strokes, each with
// its source line. Start takes a script from a file and refuses unsuitable ones, while RunScript
// executes text against live windows and reports where it stopped. The parsing tests need no
// window; the last test uses the PmTest fixture and an output callback to see which lines ran.
TEST(Script, KeysNameTheirVirtualKeyCharacterAndModifiers) {
    // VKey and Char are separate results: Space, Tab, Enter and Escape fill both, while a letter
    // fills Char alone. Shift+a yields 'A' and still keeps KC_SHIFT. A lone "+" is a key, but
    // "Ctrl+" is a modifier with no key and is refused.
    struct Case {
        const char* Name;
        bool Ok;
        uint16_t VKey, Char, Mods;
    } cases[] = {
        {"PageDown", true, VK_PAGEDOWN, 0, 0},
        {"pageup", true, VK_PAGEUP, 0, 0},
        {"Ctrl+w", true, 0, 'w', KC_CTRL},
        {"Ctrl+f", true, 0, 'f', KC_CTRL},
        {"Space", true, VK_SPACE, ' ', 0},
        {"Escape", true, VK_ESC, 27, 0},
        {"Tab", true, VK_TAB, 9, 0},
        {"Enter", true, VK_NEWLINE, 13, 0},
        {"Left", true, VK_LEFT, 0, 0},
        {"Shift+Tab", true, VK_TAB, 9, KC_SHIFT},
        {"Shift+a", true, 0, 'A', KC_SHIFT},
        {"Alt+Ctrl+x", true, 0, 'x', KC_CTRL | KC_ALT},
        {"F12", true, VK_F1 + 11, 0, 0},
        {"+", true, 0, '+', 0},
        {"F13", false, 0, 0, 0},
        {"Hyper+a", false, 0, 0, 0},
        {"Ctrl+", false, 0, 0, 0},
        {"PageSideways", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        KeyStroke k;
        ASSERT_EQ(qel::headless::ParseKey(c.Name, k), c.Ok);
        // Only the refusal counts for a bad name; what ParseKey leaves in k is not checked.
        if (!c.Ok) continue;
        EXPECT_EQ(k.VKey, c.VKey);
        EXPECT_EQ(k.Char, c.Char);
        EXPECT_EQ(k.Mods, c.Mods);
    }
}

TEST(Script, LinesBecomeCommandsWithCommentsAndBlankLinesSkipped) {
    std::vector<Command> out;
    std::string error;
    // The text mixes both line endings and ends without one. In "dropcolor #404040 # dark" the
    // first # belongs to the colour and only the second starts a comment.
    ASSERT_TRUE(qel::headless::ParseScript(
        "# start\n\nkey PageDown   # next\r\ntype Hi there\nclick 10 -20 right\n"
        "dblclick 1 2\nwait 700\nidle\nscreenshot out dir/a b.png\nprint title\n"
        "print tree\ndrop \"/pics/a b.jpg\" /pics/c.png # two\ndropcolor #404040 # dark\nmove 3 4\n"
        "wheel 0 -3 Ctrl+shift\nwheel 2 0",
        out, error))
        << error;
    ASSERT_EQ(out.size(), 14u);
    EXPECT_EQ(out[0].What, Command::Key);
    // Line counts source lines, not commands: the comment and the blank line before this one are 1
    // and 2.
    EXPECT_EQ(out[0].Line, 3);
    EXPECT_EQ(out[1].What, Command::Type);
    // "Hi there" gives one stroke for each of its 8 characters, blank included.
    ASSERT_EQ(out[1].Keys.size(), 8u);
    EXPECT_EQ(out[1].Keys[0].Mods, KC_SHIFT);
    EXPECT_EQ(out[1].Keys[2].VKey, VK_SPACE);
    EXPECT_EQ(out[2].What, Command::Click);
    EXPECT_EQ(out[2].Y, -20);
    EXPECT_EQ(out[2].Button, 2);
    EXPECT_EQ(out[3].What, Command::DblClick);
    EXPECT_EQ(out[4].Ms, 700u);
    // A screenshot name runs to the end of the line, so its blank needs no quotes, unlike a drop
    // path.
    EXPECT_EQ(out[6].Text, "out dir/a b.png");
    EXPECT_EQ(out[7].What, Command::PrintTitle);
    EXPECT_EQ(out[8].What, Command::PrintTree);
    EXPECT_EQ(out[9].Paths, (std::vector<std::string>{"/pics/a b.jpg", "/pics/c.png"}));
    EXPECT_EQ(out[10].Colour, 0x404040u);
    EXPECT_EQ(out[11].What, Command::Move);
    EXPECT_EQ(out[12].What, Command::Wheel);
    EXPECT_EQ(out[12].Right, 0);
    EXPECT_EQ(out[12].Up, -3);
    // A wheel line keeps its modifiers in the first entry of Keys; without modifiers that entry is
    // still there, with Mods 0.
    EXPECT_EQ(out[12].Keys.at(0).Mods, KC_CTRL | KC_SHIFT);
    EXPECT_EQ(out[13].Right, 2);
    EXPECT_EQ(out[13].Keys.at(0).Mods, 0);
}

TEST(Script, MalformedLinesAreRefusedNamingTheLine) {
    const char* bad[] = {"jump 1 2",          "click 1",       "click 1 2 middle",
                         "move 1 2 right",    "wait -1",       "wait 1e3",
                         "wait 86400001",     "key",           "key Ctrl+w x",
                         "print nothing",     "screenshot",    "dropcolor 404040",
                         "dropcolor #40404G", "click 40000 1", "idle now",
                         "type a\tb",         "drop",          "drop \"/a b",
                         "drop \"\"",         "drop \"/a\"b",  "wheel 1",
                         "wheel 1 2 Hyper",   "wheel 0 1001",  "wheel 1 2 Ctrl+",
                         "wheel 1 2 Ctrl x"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::vector<Command> out;
        std::string error;
        EXPECT_FALSE(qel::headless::ParseScript(std::string("idle\n") + line, out, error));
        // rfind with position 0 can match only at the start, so this asks for a prefix.
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

TEST(ScriptFile, OnlyAPlainFileOfAtMost16MiBIsRead) {
    qel::test::TempTree t;
    std::string fifo = t.Path("fifo");
    // Nothing opens this pipe for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string big = t.Path("big.txt");
    int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (16 << 20) + 1), 0); // sparse: one byte over
    ::close(fd);
    struct Case {
        std::string Path;
        const char* Error; // "" when the script is taken
    } cases[] = {
        {t.File("ok.txt", "idle\nprint title\n"), ""},
        {t.Folder("dir"), "is a folder"},
        {fifo, "is not a plain file"},
        {"/dev/zero", "is not a plain file"},
        {big, "is larger than 16 MiB"},
        {t.Path("missing.txt"), "cannot read script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        qel::host::Options o;
        o.ScriptPath = c.Path;
        std::string error;
        EXPECT_EQ(qel::headless::Start(o, error), *c.Error == 0);
        // An empty Error is found in any string, so this check has force only for the refused
        // cases.
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        if (*c.Error) {
            EXPECT_NE(error.find(c.Path), std::string::npos) << error;
        }
        qel::headless::Stop();
    }
}

// A drop the window system performs on no window stops the script there, so a
// script that forgot its "move" cannot pass for the wrong reason.
TEST_F(PmTest, ADropOnNoWindowStopsTheScriptNamingItsLine) {
    WinRegisterClass(Hab, "Plain", WinDefWindowProc, 0, 0);
    HWND client = 0;
    Frame(FCF_TITLEBAR | FCF_TASKLIST, "Plain", &client); // 100,100 300 x 200
    std::vector<std::string> printed;
    // The callback holds a reference to printed, so it must be removed before printed goes out of
    // scope.
    qel::headless::SetOutput([&](const std::string& line) { printed.push_back(line); });
    // The frame covers x 100 to 399 and y 100 to 299, so a drop at 20,20 misses it and one at
    // 200,200 hits it.
    struct Case {
        std::string Script, Error; // "" when the script runs to its end
    } cases[] = {
        {"move 20 20\ndrop /pics/a.png\nprint title",
         "line 2: the drop at 20,20 landed on no window"},
        {"move 20 20\ndropcolor #404040\nprint title",
         "line 2: the drop at 20,20 landed on no window"},
        // The window refuses what it is offered, yet the drop found it.
        {"move 200 200\ndrop /pics/a.png\ndropcolor #404040\nprint title", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        printed.clear();
        std::string error;
        EXPECT_EQ(qel::headless::RunScript(c.Script, &error), c.Error.empty());
        EXPECT_EQ(error, c.Error);
        // "print title" is the last line of each script: one printed line proves the script
        // reached its end, none that it stopped at the drop.
        EXPECT_EQ(printed.size(), c.Error.empty() ? 1u : 0u) << "the lines after a failed drop run";
    }
    qel::headless::SetOutput(nullptr);
}
