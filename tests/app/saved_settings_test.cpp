// The saved settings on a 1024 x 768 headless desktop: defaults, the file as
// the store writes it, hand-edited values, geometry off the desktop, and files
// that cannot be used.
#include "app/SavedSettings.h"
#include "app/Shell.h"
#include "tests/support/HeadlessTest.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempTree.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace qel;
using qel::test::TempTree;

namespace {

// Puts a settings file in a temporary folder, or leaves it out, runs LoadSettings or SaveSettings,
// and compares the global settings, the messages and the file's bytes with what is expected.
// Loading fills the window globals, BkColor and StartColourDefined. Saving takes the geometry from
// MainFrame and the colour flag from TheViewer->BkColorDefined, so a test that loads and then
// saves has to carry the flag across itself. The expected geometry rests on the fixture's desktop
// of 1024 x 768, with y counting upwards.
const std::string EmptyFile = "<?xml version=\"1.0\"?>\r\n<CONFIG/>\r\n";

// The file as the store writes it, with these attributes of BkColor and window.
std::string SavedFile(const std::string& colour, const std::string& window) {
    // An element without attributes is written with no blank, as "<window/>", because the tests
    // compare whole files byte by byte.
    const auto element = [](const char* name, const std::string& attributes) {
        return "    <" + std::string(name) + (attributes.empty() ? "" : " ") + attributes +
               "/>\r\n";
    };
    return "<?xml version=\"1.0\"?>\r\n<CONFIG>\r\n  <qel>\r\n" + element("BkColor", colour) +
           element("window", window) + "  </qel>\r\n</CONFIG>\r\n";
}

// Binary mode keeps the \r\n line ends as stored. A file that cannot be opened reads as an empty
// string.
std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct Geometry {
    int32_t X, Y, Width, Height;
    bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Geometry& g) {
    return o << g.X << "," << g.Y << " " << g.Width << "x" << g.Height;
}
Geometry Window() {
    return {WindowX, WindowY, WindowWidth, WindowHeight};
}

// Each test gets a new fixture, so it starts with its own folder and no settings file in it.
// HeadlessTest must be set up before any window call, and the frame destroyed before its
// tear-down; MainFrame is global and would otherwise hand the next test a dead window.
class SavedSettingsTest : public HeadlessTest {
  public:
    SavedSettingsTest() : HeadlessTest(1024, 768) {}
    void SetUp() override {
        HeadlessTest::SetUp();
        CreateViewer();
        File = T.Path("qelcfg.xml");
        SetConfigFile(File);
        WinRegisterClass(Hab, "SettingsClient", ClientProc, 0, 0);
    }
    void TearDown() override {
        if (MainFrame) WinDestroyWindow(MainFrame);
        MainFrame = 0;
        SetConfigFile("");
        HeadlessTest::TearDown();
    }
    void Write(const std::string& bytes) const { std::ofstream(File, std::ios::binary) << bytes; }
    // The main frame as it stands at exit.
    void MainFrameAt(const Geometry& g) {
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        HWND client = 0;
        if (!MainFrame)
            MainFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "SettingsClient",
                                           "Main", 0, 0, 0, &client);
        WinSetWindowPos(MainFrame, 0, g.X, g.Y, g.Width, g.Height, SWP_MOVE | SWP_SIZE);
    }
    // Runs f and returns what it wrote to standard output and standard error.
    template <typename F> static std::pair<std::string, std::string> Output(F f) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Both captures start before f and are both fetched after it, since gtest allows only one
        // capture of a stream at a time.
        f();
        std::string out = ::testing::internal::GetCapturedStdout();
        return {out, ::testing::internal::GetCapturedStderr()};
    }

    TempTree T;
    std::string File;
};

// An eighth of the desktop in from the left and the bottom, and three quarters of its size: 1024 /
// 8 = 128, 768 / 8 = 96, 1024 * 3 / 4 = 768, 768 * 3 / 4 = 576.
const Geometry Defaults{128, 96, 768, 576};

TEST_F(SavedSettingsTest, FirstStartTakesTheDefaultsAndWritesTheEmptyFile) {
    BkColor = 0x123456;
    StartColourDefined = true;
    const auto [out, err] = Output(LoadSettings);
    EXPECT_EQ(Window(), Defaults);
    EXPECT_EQ(BkColor, CLR_WHITE);
    EXPECT_FALSE(StartColourDefined);
    EXPECT_EQ(Read(File), EmptyFile);
    EXPECT_EQ(out + err, "");
}

TEST_F(SavedSettingsTest, ExitWritesTheSevenLinesAndTheNextStartReadsThem) {
    // The colour is written as eight hex digits of its 32-bit value, so CLR_WHITE, which is -2,
    // becomes $FFFFFFFE.
    const struct {
        bool defined;
        int32_t colour;
        const char* text;
    } cases[] = {{true, 0x404040, "isDefine=\"True\" Value=\"$00404040\""},
                 {false, CLR_WHITE, "isDefine=\"False\" Value=\"$FFFFFFFE\""}};
    for (const auto& c : cases) {
        MainFrameAt({10, 20, 500, 400});
        TheViewer->BkColorDefined = c.defined;
        BkColor = c.colour;
        SaveSettings();
        EXPECT_EQ(Read(File), SavedFile(c.text, "x=\"10\" y=\"20\" width=\"500\" height=\"400\""));
        EXPECT_EQ(Window(), (Geometry{10, 20, 500, 400}));

        // Saving has just set the window globals as well, so they are spoilt here to show that the
        // next values come from the file.
        WindowX = WindowY = WindowWidth = WindowHeight = 0;
        BkColor = 7;
        LoadSettings();
        EXPECT_EQ(Window(), (Geometry{10, 20, 500, 400}));
        EXPECT_EQ(BkColor, c.colour);
        EXPECT_EQ(StartColourDefined, c.defined);
        EXPECT_EQ(Read(File), SavedFile(c.text, "x=\"10\" y=\"20\" width=\"500\" height=\"400\""));
    }
}

TEST_F(SavedSettingsTest, HandEditedValuesAndWhatTheyFallBackTo) {
    const struct {
        // isDefine counts as true in any mixture of case, but "yes" does not. Value may be decimal
        // or hex after "$", with leading blanks but no tab. If either fails, the colour is
        // undefined and white; a missing Value is read as -2 and leaves it defined.
        std::string colour, window;
        bool defined;
        int32_t bkColor;
        // Each attribute falls back alone: "abc", "500 " with its trailing blank, "1e3" and the
        // empty text give the default, while y="20" beside them is kept. "$190" is 256 + 144 =
        // 400.
        Geometry geometry;
    } cases[] = {
        {"isDefine=\"true\" Value=\"255\"", "", true, 255, Defaults},
        {"isDefine=\"TRUE\" Value=\" $ff\"", "", true, 255, Defaults},
        {"isDefine=\"True\" Value=\"red\"", "", false, CLR_WHITE, Defaults},
        {"isDefine=\"True\" Value=\"\t1\"", "", false, CLR_WHITE, Defaults},
        {"isDefine=\"yes\" Value=\"$00404040\"", "", false, CLR_WHITE, Defaults},
        {"isDefine=\"False\" Value=\"$00404040\"", "", false, CLR_WHITE, Defaults},
        {"isDefine=\"True\"", "", true, CLR_WHITE, Defaults}, // the default text of -2
        {"",
         "x=\"abc\" y=\"20\" width=\"500 \" height=\"$190\"",
         false,
         CLR_WHITE,
         {128, 20, 768, 400}},
        {"", "x=\"\" y=\"1e3\" width=\" 500\"", false, CLR_WHITE, {128, 96, 500, 576}},
    };
    for (const auto& c : cases) {
        const std::string text = SavedFile(c.colour, c.window);
        Write(text);
        const auto [out, err] = Output(LoadSettings);
        EXPECT_EQ(StartColourDefined, c.defined) << text;
        EXPECT_EQ(BkColor, c.bkColor) << text;
        EXPECT_EQ(Window(), c.geometry) << text;
        EXPECT_EQ(out + err, "") << text;    // no message for a value that is no integer
        EXPECT_EQ(Read(File), text) << text; // reading adds nothing
    }
    // "255" with "true" is blue in RGB mode, written back in the store's form.
    Write(SavedFile("isDefine=\"true\" Value=\"255\"", "x=\"1\" y=\"2\" width=\"3\" height=\"4\""));
    LoadSettings();
    // SaveSettings reads the flag from the viewer, so without this line the loaded colour would
    // not be written back as defined.
    TheViewer->BkColorDefined = StartColourDefined;
    MainFrameAt({160, 120, 480, 360});
    SaveSettings();
    EXPECT_EQ(Read(File), SavedFile("isDefine=\"True\" Value=\"$000000FF\"",
                                    "x=\"160\" y=\"120\" width=\"480\" height=\"360\""));
}

TEST_F(SavedSettingsTest, SavedGeometryIsBroughtToAUsableSizeWithItsTitleBarOnTheDesktop) {
    // The title bar: the frame's top strip, inside the size border.
    const int32_t strip = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER) +
                          WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    ASSERT_GT(strip, 4);
    // The largest int32_t: 100 + Huge no longer fits, so these rows also try an edge worked out
    // before the size is limited.
    constexpr int32_t Huge = 2147483647;
    // Sizes are first brought between 320 x 240 and 1024 x 768. If no part of the title bar is
    // then on the desktop, the frame is pulled back: 5000 becomes 1024 - 500 = 524 and 768 - 400 =
    // 368. At x = -450 a width of 500 leaves 50 pixels in sight, so nothing moves.
    const struct {
        // The bar is the frame's top strip. At y = 768 - 400 + strip its lower edge just touches
        // the desktop's top and the frame comes down to 368; with strip / 2 half the bar shows and
        // it stays. From far below, y = strip - 400 puts the whole bar at the bottom.
        Geometry saved, loaded;
    } cases[] = {
        {{100, 300, 500, 400}, {100, 300, 500, 400}},   // on the desktop
        {{5000, 5000, 500, 400}, {524, 368, 500, 400}}, // a larger screen's corner
        {{-600, 100, 500, 400}, {0, 100, 500, 400}},    // left of the desktop
        {{-450, 100, 500, 400}, {-450, 100, 500, 400}}, // 50 pixels still in sight
        {{1024, 100, 500, 400}, {524, 100, 500, 400}},  // just beyond the right edge
        {{100, 768 - 400 + strip / 2, 500, 400}, {100, 768 - 400 + strip / 2, 500, 400}},
        {{100, 768 - 400 + strip, 500, 400}, {100, 368, 500, 400}}, // the bar just above the top
        {{100, -1000, 500, 400}, {100, strip - 400, 500, 400}},     // below: the bar at the bottom
        // Sizes beyond the desktop or too small for a pane, then the title bar pulled back.
        {{-5000, 100, 2000, 400}, {0, 100, 1024, 400}},
        {{100, 100, Huge, Huge}, {0, 0, 1024, 768}},
        {{0, 0, Huge, Huge}, {0, 0, 1024, 768}},
        {{100, 100, 0, 0}, {100, 100, 320, 240}},
        {{100, 100, -50, -50}, {100, 100, 320, 240}},
        {{10, 10, 160, 28}, {10, 10, 320, 240}},                 // the minimised strip of old
        {{-32000, -32000, 160, 40}, {0, strip - 240, 320, 240}}, // and its place
        {{-4, -4, 1032, 776}, {-4, -4, 1024, 768}},              // maximised, borders beyond
    };
    for (const auto& c : cases) {
        const Geometry& s = c.saved;
        Write(SavedFile("", "x=\"" + std::to_string(s.X) + "\" y=\"" + std::to_string(s.Y) +
                                "\" width=\"" + std::to_string(s.Width) + "\" height=\"" +
                                std::to_string(s.Height) + "\""));
        LoadSettings();
        EXPECT_EQ(Window(), c.loaded) << s;
    }
}

TEST_F(SavedSettingsTest, MalformedFileIsKeptBesideTheDefaults) {
    // One start after another, each on a file it cannot use: a cut file, then
    // another program's (--config naming the wrong file). Each is kept, the
    // earlier copy one generation up.
    const struct {
        std::string text, where;
    } cases[] = {
        {"<CONFIG>\n  <qel>\n    <window x=\"10\"/>\n", "(line 4 pos 1): no element found"},
        {"<?xml version=\"1.0\"?>\n<session><window x=\"10\"/></session>\n",
         "(line 2 pos 1): Document element is not CONFIG"},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const auto [out, err] = Output(LoadSettings);
        EXPECT_EQ(Window(), Defaults) << c.text;
        EXPECT_EQ(out, "Warning: XML config parsing error: In " + File + " " + c.where +
                           "; the file is kept as " + File + ".bak\n");
        EXPECT_EQ(err, "");
        EXPECT_EQ(Read(File + ".bak"), c.text);
        EXPECT_EQ(Read(File), EmptyFile);
    }
    // The second start moved the first copy from .bak to .bak.1 before keeping its own file, so
    // neither text is lost.
    EXPECT_EQ(Read(File + ".bak.1"), cases[0].text);
}

TEST_F(SavedSettingsTest, UnusableFileLetsStartAndExitGoOnWithOneLine) {
    // The first name is a folder, so reading fails. The second has no file to read, so
    // LoadSettings fails only when it writes the empty one. SaveSettings must give the same line,
    // on standard error.
    const struct {
        std::string file, message;
    } cases[] = {
        {T.Folder("folder.xml"), "Cannot read file " + T.Path("folder.xml") + ": Is a directory"},
        {T.Path("missing/qelcfg.xml"),
         "Cannot write file " + T.Path("missing/qelcfg.xml") + ": No such file or directory"},
    };
    MainFrameAt({10, 20, 500, 400});
    for (const auto& c : cases) {
        SetConfigFile(c.file);
        const std::string line = "qel: " + c.message + "; going on without the settings file\n";
        const auto [loadOut, loadErr] = Output(LoadSettings);
        EXPECT_EQ(loadErr, line);
        EXPECT_EQ(Window(), Defaults);
        EXPECT_EQ(BkColor, CLR_WHITE);
        const auto [saveOut, saveErr] = Output(SaveSettings);
        EXPECT_EQ(saveErr, line);
        EXPECT_EQ(loadOut + saveOut, "");
    }
    EXPECT_TRUE(std::filesystem::is_directory(T.Path("folder.xml")));
    EXPECT_FALSE(std::filesystem::exists(T.Path("missing")));
}

TEST_F(SavedSettingsTest, DefaultFileLivesBesideTheProgramOrInTheUsersFolder) {
    const std::string reachable =
        qel::test::FolderTheOrdinaryUserCanEnter(std::filesystem::temp_directory_path());
    ASSERT_FALSE(reachable.empty()) << "no temporary folder an ordinary user can enter";
    const TempTree U(reachable);
    // The trailing slash is needed, since the file name is expected to follow the folder directly.
    const std::string open = U.Folder("bin") + "/", shut = U.Folder("shut") + "/",
                      locked = U.Folder("locked") + "/";
    U.File("shut/qelcfg.xml", EmptyFile);
    EXPECT_EQ(DefaultConfigFileFor(open, "/x", "/h"), open + "qelcfg.xml");
    ASSERT_EQ(::chmod(U.Root.c_str(), 0755), 0); // an ordinary user may look inside
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // A folder that cannot be written is still used if it holds the file; otherwise an absolute
    // xdg path is taken, and for an unset or relative one .config under home. Root ignores the
    // permission bits, so each case runs in a child process that becomes an ordinary user and
    // reports the match by its exit code.
    const struct {
        std::string folder;
        const char *xdg, *home;
        std::string file;
    } cases[] = {
        {shut, "/x", "/h", shut + "qelcfg.xml"}, // the file is there already
        {locked, "/x/cfg", "/h", "/x/cfg/qel/qelcfg.xml"},
        {locked, nullptr, "/h", "/h/.config/qel/qelcfg.xml"},
        {locked, "relative", "/h", "/h/.config/qel/qelcfg.xml"},
    };
    // Folders the program may not write, as an ordinary user sees them.
    for (const auto& c : cases)
        EXPECT_EXIT(
            {
                qel::test::BecomeOrdinaryUser();
                std::_Exit(DefaultConfigFileFor(c.folder, c.xdg, c.home) == c.file ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.folder << " " << (c.xdg ? c.xdg : "(unset)");
    // Write permission is given back because the file in a read-only folder could not be deleted
    // by an ordinary user.
    ASSERT_EQ(::chmod(shut.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
}

} // namespace
