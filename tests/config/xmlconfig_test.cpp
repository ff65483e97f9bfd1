/*
 * Checks the settings store against real files: what it reads, what it writes back and what it
 * leaves in the folder. Opening a store parses the file, the getters and setters work on the
 * result in memory, and CloseConfig or the destructor saves it in one canonical form through a
 * temporary file. Tests therefore often close a store, or let its scope end, before they look at
 * the disk. Checks that need an ordinary user or a file size limit run in child processes, so the
 * test process keeps its own rights and limits.
 */
#include "config/XMLConfig.h"
#include "platform/os/File.h"
#include "tests/support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qel::ConvertError;
using qel::TXMLConfig;

namespace {

// The canonical form: CR LF line ends, two spaces a level, double quotes. A file that already has
// it must come through opening and closing without a changed byte.
const char* const SavedFile = "<?xml version=\"1.0\"?>\r\n"
                              "<CONFIG>\r\n"
                              "  <qel>\r\n"
                              "    <BkColor isDefine=\"True\" Value=\"$00404040\"/>\r\n"
                              "    <window x=\"160\" y=\"120\" width=\"480\" height=\"360\"/>\r\n"
                              "  </qel>\r\n"
                              "</CONFIG>\r\n";
// What a store without settings writes, and so also what replaces a malformed file.
const char* const EmptyFile = "<?xml version=\"1.0\"?>\r\n<CONFIG/>\r\n";

// Each test works in a folder of its own, with Path naming a settings file there that does not
// exist until a test or a store writes it.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Some tests look at the folder as an ordinary user.
        std::string base = qel::test::FolderTheOrdinaryUserCanEnter(::testing::TempDir());
        ASSERT_FALSE(base.empty()) << "no temporary folder an ordinary user can enter";
        if (base.back() != '/') base += '/';
        // mkdtemp needs the six X at the end and overwrites them in place, so pattern holds the
        // real name afterwards.
        std::string pattern = base + "qelcfgXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        Path = Dir + "/qelcfg.xml";
    }
    void TearDown() override {
        // Read-only folders of a test must become writable again to go.
        namespace fs = std::filesystem;
        // The error code overloads keep a failed step from throwing, so the clean-up goes as far
        // as it can.
        std::error_code ec;
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ec);
        // The iterator enters a folder only after the loop body has run for it, so the rights are
        // there in time. Links are passed over because the change would reach through them to
        // their targets.
        for (const auto& e : fs::recursive_directory_iterator(Dir, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Dir, ec);
    }

    static void Write(const std::string& name, const std::string& bytes) {
        // The unnamed stream is destroyed at the end of the statement, so the bytes are in the
        // file when the function returns.
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names with a leading dot are listed too, so a forgotten temporary file shows up. They are
    // sorted because readdir promises no order; a folder that cannot be opened gives an empty
    // list.
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens the store on `bytes`, closes it, and returns what reached stdout.
    std::string Rewrite(const std::string& bytes) {
        // The store lives in a scope of its own, so its destructor has saved the file, and printed
        // whatever it prints, before the capture ends.
        Write(Path, bytes);
        ::testing::internal::CaptureStdout();
        { TXMLConfig store(Path); }
        return ::testing::internal::GetCapturedStdout();
    }

    std::string Dir, Path;
};

TEST_F(ConfigTest, ReadsAloneWriteTheEmptyDocument) {
    {
        TXMLConfig store(Path); // no file yet
        EXPECT_EQ(store.GetString("qel/window/x", "d"), "d");
        EXPECT_EQ(store.GetInteger("qel/window/y", 96), 96);
        EXPECT_TRUE(store.GetBoolean("qel/BkColor/isDefine", true));
        EXPECT_EQ(store.GetString("x", "d"), "d");
        EXPECT_EQ(Entries(Dir).size(), 0u); // opening never writes
    }
    // The destructor saved the file although nothing was set, and the defaults handed to the
    // getters did not become settings.
    EXPECT_EQ(Read(Path), EmptyFile);
    EXPECT_EQ(Entries(Dir), std::vector<std::string>{"qelcfg.xml"}); // no stray temporary file
}

TEST_F(ConfigTest, SettingsAppearInCreationOrder) {
    TXMLConfig store(Path);
    // The last part of a path names an attribute and the parts before it name nested elements:
    // this sets x on window inside qel.
    store.SetString("qel/window/x", "1");
    store.SetString("top", "t"); // no "/": an attribute of CONFIG itself
    store.SetString("qel/window/y", "2");
    store.SetString("qel/BkColor/Value", "$FFFFFFFE");
    store.SetString("qel/window/x", "10"); // replacing keeps the place
    store.SetBoolean("qel/BkColor/isDefine", false);
    // BkColor was created in between, but width still joins the window element made earlier; a
    // second window is not started.
    store.SetInteger("qel/window/width", -2);
    store.SetInteger("qel/window/height", 0);
    // ConfigText shows the document as it stands in memory, without waiting for a save.
    EXPECT_EQ(store.ConfigText(), "<?xml version=\"1.0\"?>\r\n"
                                  "<CONFIG top=\"t\">\r\n"
                                  "  <qel>\r\n"
                                  "    <window x=\"10\" y=\"2\" width=\"-2\" height=\"0\"/>\r\n"
                                  "    <BkColor Value=\"$FFFFFFFE\" isDefine=\"False\"/>\r\n"
                                  "  </qel>\r\n"
                                  "</CONFIG>\r\n");
    EXPECT_EQ(store.GetString("top", ""), "t");
    EXPECT_EQ(store.GetInteger("qel/window/width", 5), -2);
}

TEST_F(ConfigTest, IntegerDecoding) {
    const struct {
        const char* text;
        int32_t value;
    } good[] = {{"  42", 42},
                {"-7", -7},
                {"+5", 5},
                {"$1F", 31},
                {"$ff", 255},
                {"$FFFFFFFE", -2},
                {"-$10", -16},
                {"007", 7},
                {"2147483647", 2147483647},
                {"-2147483648", INT32_MIN}};
    TXMLConfig store(Path);
    for (const auto& c : good) {
        store.SetString("v", c.text);
        EXPECT_EQ(store.GetInteger("v", 99), c.value) << c.text;
    }
    // Among those refused: a space behind the number, a tab in front of it, and -$80000000,
    // although the same value in decimal is accepted.
    for (const char* text :
         {"42 ", "", "   ", "+", "-", "$", "-$", "$g", "4x", "0x10", "- 5", "+-5", "2147483648",
          "-2147483649", "$100000000", "-$80000000", "\t3", "1e3"}) {
        store.SetString("v", text);
        try {
            store.GetInteger("v", 99);
            // Reached when GetInteger returns instead of throwing. The failure is not fatal, so
            // the remaining texts are still tried.
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(store.GetInteger("missing", -3), -3);
    EXPECT_EQ(store.GetString("v", ""), "1e3"); // a failed read changes nothing
}

TEST_F(ConfigTest, BooleanDecoding) {
    const struct {
        const char* text;
        int value; // -1: the caller's default
    } cases[] = {{"True", 1}, {"tRuE", 1}, {"FALSE", 0},  {"false", 0}, {"0", -1},
                 {"1", -1},   {"yes", -1}, {" True", -1}, {"", -1},     {"Truee", -1}};
    TXMLConfig store(Path);
    for (const auto& c : cases) {
        store.SetString("b", c.text);
        // Both defaults are tried because one alone could not tell a decoded value from a default
        // that happens to equal it.
        for (bool def : {false, true})
            EXPECT_EQ(store.GetBoolean("b", def), c.value < 0 ? def : c.value == 1)
                << "'" << c.text << "' default " << def;
    }
    EXPECT_FALSE(store.GetBoolean("qel/none", false));
    EXPECT_TRUE(store.GetBoolean("qel/none", true));
}

TEST_F(ConfigTest, ValuesAreEscapedAndComeBackByteForByte) {
    // The last two bytes are not valid UTF-8. The store has to pass them through as they are, not
    // recode or refuse them.
    const std::string value = "a\"b&c<d>e'\xE9\x85";
    {
        TXMLConfig store(Path);
        store.SetString("k", value);
        store.SetString("e", "");
        store.CloseConfig();
    }
    // Inside a value only the double quote and the ampersand are escaped here; "<", ">" and the
    // apostrophe are written plainly.
    EXPECT_EQ(Read(Path), "<?xml version=\"1.0\"?>\r\n"
                          "<CONFIG k=\"a&quot;b&amp;c<d>e'\xE9\x85\" e=\"\"/>\r\n");
    ::testing::internal::CaptureStdout();
    TXMLConfig again(Path);
    // Silence on reopening shows that the plain "<" in the saved value is accepted, although
    // strict XML forbids it there.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(again.GetString("k", "default"), value);
    EXPECT_EQ(again.GetString("e", "default"), ""); // an empty value is a value
}

TEST_F(ConfigTest, LoadedFilesComeBackInCanonicalForm) {
    const struct {
        const char* name;
        // In the references case &#233; becomes the single byte E9, while &#x20AC; becomes the
        // three UTF-8 bytes E2 82 AC. The case with a zero byte gives its length of 15, since a
        // string made from the literal alone would stop at the zero.
        std::string in, out;
    } cases[] = {
        {"the saved form", SavedFile, SavedFile},
        {"empty file", "", EmptyFile},
        {"encoding dropped",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><CONFIG/>", EmptyFile},
        {"declaration added", "<CONFIG a=\"1\"/>",
         "<?xml version=\"1.0\"?>\r\n<CONFIG a=\"1\"/>\r\n"},
        {"version kept", "<?xml version='1.1'?>\n<CONFIG/>",
         "<?xml version=\"1.1\"?>\r\n<CONFIG/>\r\n"},
        {"every version character kept", "<?xml version = 'aZ_0.9:-'\t?><CONFIG/>",
         "<?xml version=\"aZ_0.9:-\"?>\r\n<CONFIG/>\r\n"},
        {"hand-edited layout",
         "<?xml version=\"1.0\"?>\n<CONFIG>\n\t<qel>\n <window x = '1'\n y=\"2\" "
         "/>\n\t</qel>\n</CONFIG>\n",
         "<?xml version=\"1.0\"?>\r\n<CONFIG>\r\n  <qel>\r\n    <window x=\"1\" y=\"2\"/>\r\n"
         "  </qel>\r\n</CONFIG>\r\n"},
        {"byte 26 is whitespace", "<CONFIG>\x1A<a/>\x1A\r\n</CONFIG>\r\n\x1A",
         "<?xml version=\"1.0\"?>\r\n<CONFIG>\r\n  <a/>\r\n</CONFIG>\r\n"},
        {"comments, text and instructions dropped",
         "<!-- c --><CONFIG><?pi x?>text<![CDATA[<z>]]><a/></CONFIG><!-- end -->",
         "<?xml version=\"1.0\"?>\r\n<CONFIG>\r\n  <a/>\r\n</CONFIG>\r\n"},
        {"references decoded to bytes",
         "<CONFIG v=\"&lt;&gt;&apos;&#233;&#x41;\xE9\" u=\"&#x20AC;\"/>",
         "<?xml version=\"1.0\"?>\r\n<CONFIG v=\"<>'\xE9"
         "A\xE9\" u=\"\xE2\x82\xAC\"/>\r\n"},
        {"a zero byte ends the text", std::string("<CONFIG/>\0<junk", 15), EmptyFile},
        {"tabs and line ends in a value kept", "<CONFIG v=\"a\tb\r\nc\nd\re\"/>",
         "<?xml version=\"1.0\"?>\r\n<CONFIG v=\"a\tb\r\nc\nd\re\"/>\r\n"},
    };
    for (const auto& c : cases) {
        // None of these inputs may cause a warning: they are changed on saving but are not
        // malformed.
        EXPECT_EQ(Rewrite(c.in), "") << c.name;
        EXPECT_EQ(Read(Path), c.out) << c.name;
    }
}

TEST_F(ConfigTest, MalformedFilesWarnOnceAndAreReplacedButKept) {
    // The expected position 774 is 8 + 3 * 255 + 1, the start of the 256th <a>. CONFIG and 255
    // others are open by then.
    std::string deep = "<CONFIG>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    const struct {
        std::string in, where;
    } cases[] = {
        {"<CONFIG>\n  <qel x=\"1\">\n</CONFIG>\n", "(line 3 pos 3): mismatched tag"},
        {"<CONFIG x=\"1\"/>\r\n<CONFIG/>\r\n", "(line 2 pos 1): junk after document element"},
        {"<CONFIG x=\"1\"/>\nxyz", "(line 2 pos 1): junk after document element"},
        {"<CONFIG x=\"1\" x=\"2\"/>", "(line 1 pos 15): duplicate attribute"},
        {"<CONFIG x=\"1\">\n", "(line 2 pos 1): no element found"},
        {"<CONFIG x=\"1\x1A\"/>", "(line 1 pos 13): not well-formed (invalid token)"},
        {"  \r\n", "(line 2 pos 1): no element found"},
        {"<!DOCTYPE CONFIG [<!ENTITY e \"x\">]><CONFIG x=\"&e;\"/>",
         "(line 1 pos 30): Entity declarations are not supported"},
        {"<CONFIG x=\"<<<\"\n y=\"1\" y=\"2\"/>", "(line 2 pos 8): duplicate attribute"},
        {"<CONFIG x=\"a\nb\t<c\" x=\"2\"/>", "(line 2 pos 7): duplicate attribute"},
        {deep, "(line 1 pos 774): Elements nested too deeply"},
        // Another program's file, or a hand-made one, is not rewritten unseen either.
        {"<settings a=\"1\"><b/></settings>", "(line 1 pos 1): Document element is not CONFIG"},
        {"<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n  <config/>\r\n",
         "(line 3 pos 3): Document element is not CONFIG"},
    };
    const std::string kept = Path + ".bak";
    for (const auto& c : cases) {
        Write(Path, c.in);
        // An unusual mode, so that the check on the copy's mode below cannot pass by way of a
        // common default.
        ASSERT_EQ(::chmod(Path.c_str(), 0604), 0);
        ::testing::internal::CaptureStdout();
        {
            TXMLConfig store(Path);
            // Several inputs set x before the error. The default comes back all the same, so
            // nothing from the part already parsed is used.
            EXPECT_EQ(store.GetString("x", "default"), "default") << c.in;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Warning: XML config parsing error: In " + Path + " " + c.where +
                      "; the file is kept as " + kept + "\n")
            << c.in;
        // The scope above has ended, so the destructor has put the empty document in place of the
        // malformed file, whose bytes are now in the copy.
        EXPECT_EQ(Read(Path), EmptyFile) << c.in;
        EXPECT_EQ(Read(kept), c.in) << c.in;
        struct stat st;
        ASSERT_EQ(::stat(kept.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u); // as private as the file it copies
    }
    // The latest in NAME.bak, the five before it in NAME.bak.1 to .5, older ones dropped.
    const size_t count = std::size(cases);
    std::vector<std::string> names{"qelcfg.xml", "qelcfg.xml.bak"};
    for (size_t i = 1; i <= 5; ++i) {
        // With 13 cases, NAME.bak holds case 12, .1 holds case 11, and so on to .5 with case 7.
        EXPECT_EQ(Read(kept + "." + std::to_string(i)), cases[count - 1 - i].in) << i;
        names.push_back("qelcfg.xml.bak." + std::to_string(i));
    }
    EXPECT_EQ(Entries(Dir), names);

    // The same bytes met again (a file that could not be replaced) are not kept twice.
    const std::string warning =
        "Warning: XML config parsing error: In " + Path + " (line 2 pos 1): no element found";
    const std::string broken = "<CONFIG>\n";
    EXPECT_EQ(Rewrite(broken), warning + "; the file is kept as " + kept + "\n");
    EXPECT_EQ(Read(kept), broken);
    // Keeping new bytes moves the earlier copies up by one, so the last case goes from NAME.bak to
    // .1.
    EXPECT_EQ(Read(kept + ".1"), cases[count - 1].in);
    EXPECT_EQ(Rewrite(broken), warning + "; the file is kept as " + kept + "\n");
    // The file now equals the newest copy, so nothing moves and .1 still holds the last case.
    EXPECT_EQ(Read(kept + ".1"), cases[count - 1].in);
    EXPECT_EQ(Entries(Dir), names);

    // Where no copy can be made, or an older one would have to make way for a
    // folder, nothing moves and the malformed file stays as it is.
    const std::string other = "<CONFIG>\n\n";
    for (const std::string& folder : {kept, kept + ".3"}) {
        const std::string before = Read(kept + ".1");
        // A folder takes the place of one of the copies, first the newest and then one in the
        // middle of the row.
        std::filesystem::remove(folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        Write(Path, other);
        ::testing::internal::CaptureStdout();
        // The braces matter: with parentheses the statement would declare a variable called Path
        // instead of opening the file.
        EXPECT_THROW(TXMLConfig{Path}, qel::os::IoError) << folder;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Warning: XML config parsing error: In " + Path +
                      " (line 3 pos 1): no element found\n")
            << folder;
        EXPECT_EQ(Read(Path), other) << folder;
        // Had the copies begun to move before the obstacle was found, .1 would have changed.
        EXPECT_EQ(Read(kept + ".1"), before) << folder;
        EXPECT_EQ(Entries(Dir), names) << folder;
        ASSERT_EQ(::rmdir(folder.c_str()), 0);
        Write(folder, "kept");
    }
}

// A writer that the file size limit stops in the middle of writing its
// temporary file: killed by SIGXFSZ, or, with `stay`, kept alive there until
// it is killed. Returns its process id once the temporary file exists.
pid_t WriterStoppedInItsSave(const std::string& path, bool stay) {
    // The child reports through this pipe that it has stopped in the middle of its save.
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // A lambda turned into a signal handler cannot capture, so the descriptor has to be in
        // static storage.
        static int signalTo;
        signalTo = ready[1];
        // With a soft limit of one byte, writing beyond the first byte of a file raises SIGXFSZ.
        // The core size of zero keeps the killed child from leaving a core file among the entries
        // being counted.
        const rlimit none{0, 0}, oneByte{1, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &none);
        if (stay)
            ::signal(SIGXFSZ, [](int) {
                const char byte = 1;
                // The file size limit does not apply to a pipe, so the message gets through. The
                // handler then never returns, which keeps the process alive with its temporary
                // file unfinished.
                if (::write(signalTo, &byte, 1) == 1)
                    for (;;)
                        ::pause();
                std::_Exit(4);
            });
        ::setrlimit(RLIMIT_FSIZE, &oneByte);
        try {
            TXMLConfig(path).CloseConfig();
        } catch (...) {
        }
        // _Exit ends the child without running the rest of the parent's tests or its exit
        // handlers.
        std::_Exit(5);
    }
    ::close(ready[1]);
    char byte;
    // The parent has closed its own writing end, so if the child dies without a word the read
    // returns 0 instead of waiting forever.
    const bool waiting = stay && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!stay) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // Waiting also reaps the child, so its id no longer belongs to a process when the caller
        // uses it. Any other ending means the save was not cut short as intended.
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGXFSZ) return -1;
    }
    return stay && !waiting ? -1 : child;
}

TEST_F(ConfigTest, TemporaryFilesOfWritersThatAreGoneGoWithTheNextSave) {
    const pid_t killed = WriterStoppedInItsSave(Path, false);
    ASSERT_GT(killed, 0);
    const pid_t stopped = WriterStoppedInItsSave(Path, true);
    ASSERT_GT(stopped, 0);
    const std::vector<std::string> leftovers = Entries(Dir);
    ASSERT_EQ(leftovers.size(), 2u); // one from each writer, nothing replaced yet
    std::string left, live;
    // The process id in the name tells the two files apart. An empty name does not end in ".tmp",
    // so the check below also proves that both were found.
    for (const std::string& name : leftovers)
        (name.starts_with(".qelcfg.xml." + std::to_string(killed) + ".") ? left : live) = name;
    ASSERT_TRUE(left.ends_with(".tmp") && live.ends_with(".tmp")) << left << " " << live;

    // Alive, but started long after the file was written: its id came back in use.
    const std::string reused = ".qelcfg.xml." + std::to_string(::getpid()) + ".3.17.tmp";
    Write(Dir + "/" + reused, "<CONFIG");
    // The first second of the year 2000 in UTC, as access and modification time. The test's own
    // process is alive under this id but started later, so its being alive must not save the file.
    const timespec year2000[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (Dir + "/" + reused).c_str(), year2000, 0), 0);

    // Names like the writer's, of the killed writer, that are not its files.
    const std::string p = std::to_string(killed);
    // Each name departs from the writer's pattern in one respect: another base name, no leading
    // dot, a number missing, extra, empty, too long or not a number, an id with a leading zero or
    // a sign, an impossible id, or a different ending. All of them must survive the save.
    std::vector<std::string> others = {
        ".other.xml." + p + ".0.5.tmp",      "qelcfg.xml." + p + ".0.5.tmp",
        ".qelcfg.xml." + p + ".0.5.tmp.bak", ".qelcfg.xml." + p + ".0.tmp",
        ".qelcfg.xml." + p + ".0.5.6.tmp",   ".qelcfg.xml." + p + ".x.5.tmp",
        ".qelcfg.xml." + p + "..5.tmp",      ".qelcfg.xml." + p + ".0.1234567.tmp",
        ".qelcfg.xml.0" + p + ".0.5.tmp",    ".qelcfg.xml." + p + ".0.5.TMP",
        ".qelcfg.xml.-" + p + ".0.5.tmp",    ".qelcfg.xml.0.0.5.tmp",
        ".qelcfg.xml" + p + ".0.5.tmp",      ".qelcfg.xml.99999999999.0.5.tmp",
    };
    for (const std::string& name : others)
        Write(Dir + "/" + name, "x");
    // These two names fit the pattern exactly, but one is a folder and the other a link, so they
    // have to stay.
    ASSERT_EQ(::mkdir((Dir + "/.qelcfg.xml." + p + ".1.5.tmp").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("qelcfg.xml", (Dir + "/.qelcfg.xml." + p + ".2.5.tmp").c_str()), 0);
    others.push_back(".qelcfg.xml." + p + ".1.5.tmp");
    others.push_back(".qelcfg.xml." + p + ".2.5.tmp");

    TXMLConfig(Path).CloseConfig();
    // The killed writer's file and the one with the reused id are gone; the stopped writer's file
    // stays as long as its process lives.
    std::vector<std::string> expected = others;
    expected.push_back(live);
    expected.push_back("qelcfg.xml");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(Dir), expected);

    ASSERT_EQ(::kill(stopped, SIGKILL), 0);
    // The child has to be reaped, not just killed: until then its id still exists and the writer
    // would look alive.
    ASSERT_EQ(::waitpid(stopped, nullptr, 0), stopped);
    TXMLConfig(Path).CloseConfig();
    expected.erase(std::find(expected.begin(), expected.end(), live));
    EXPECT_EQ(Entries(Dir), expected);
}

TEST_F(ConfigTest, UnusablePathsAreRefused) {
    Write(Path, "<CONFIG x=\"1\"><a y=\"2\"/></CONFIG>");
    TXMLConfig store(Path);
    const std::string before = store.ConfigText();
    // Reading from an unusable path gives the default, while writing to one throws.
    for (const char* path : {"", "/x", "a//y", "a/", "//", "/"})
        EXPECT_EQ(store.GetString(path, "d"), "d") << path;
    for (const char* path :
         {"", "/x", "a//y", "a/", "b/c/", "1a/x", "a b/x", "a/x=y", "a/x\"", "a/<y"})
        EXPECT_THROW(store.SetString(path, "v"), std::invalid_argument) << path;
    EXPECT_THROW(store.SetString("a/z", std::string("\x01")), std::invalid_argument);
    // Built by length, since the literal "\0" alone would make an empty string, which is a valid
    // value.
    EXPECT_THROW(store.SetString("a/z", std::string(1, '\0')), std::invalid_argument);
    // MaxDepth elements below CONFIG are too many for a setting. Such a document could not be
    // counted on to load again.
    std::string deep;
    for (int i = 0; i < qel::xml::MaxDepth; ++i)
        deep += "e/";
    EXPECT_THROW(store.SetString(deep + "x", "v"), std::invalid_argument);
    // A refused path must not leave its first elements behind: after "b/c/" there may be no empty
    // b in the document.
    EXPECT_EQ(store.ConfigText(), before);
    store.SetString("a/b.c-d:e_\xE9/z", "tab\there"); // still names, still a value
    EXPECT_EQ(store.GetString("a/b.c-d:e_\xE9/z", ""), "tab\there");
}

TEST_F(ConfigTest, LinkedFileIsReplacedAndKeepsItsMode) {
    ASSERT_EQ(::mkdir((Dir + "/real").c_str(), 0755), 0);
    const std::string target = Dir + "/real/settings.xml";
    Write(target, SavedFile);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The link is relative, so it has to be resolved from its own folder and not from the current
    // directory.
    ASSERT_EQ(::symlink("real/settings.xml", Path.c_str()), 0);
    {
        TXMLConfig store(Path);
        EXPECT_EQ(store.GetInteger("qel/window/x", 0), 160);
        store.SetInteger("qel/window/x", 10);
        store.CloseConfig();
    }
    struct stat st;
    // lstat looks at the link itself, while stat below follows it. A save that renamed its
    // temporary file over Path would have put a plain file where the link was.
    ASSERT_EQ(::lstat(Path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(Read(target).find("x=\"10\""), std::string::npos);
    // A temporary file left beside the target would show up here.
    EXPECT_EQ(Entries(Dir + "/real"), std::vector<std::string>{"settings.xml"});

    // A link to a file that does not exist yet creates that file.
    ASSERT_EQ(::symlink("real/new.xml", (Dir + "/dangling").c_str()), 0);
    TXMLConfig(Dir + "/dangling").CloseConfig();
    EXPECT_EQ(Read(Dir + "/real/new.xml"), EmptyFile);
}

void ExpectWriteRefused(const std::string& path) {
    // The statement runs in a child process, so giving up the user's rights does not affect later
    // tests. It exits with 0 for the expected error, 2 for an IoError with another message and 1
    // if the save succeeds.
    EXPECT_EXIT(
        {
            qel::test::BecomeOrdinaryUser();
            TXMLConfig store(path);
            store.SetString("qel/x", "new");
            try {
                store.CloseConfig();
            } catch (const qel::os::IoError& e) {
                std::_Exit(
                    std::string(e.what()).starts_with("Cannot write file " + path + ": ") ? 0 : 2);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "")
        << path;
}

TEST_F(ConfigTest, FailedWriteLeavesTheOldFile) {
    // mkdtemp makes the folder for its owner alone; the ordinary user has to be able to pass
    // through it.
    ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
    const std::string readOnlyFolder = Dir + "/ro", openFolder = Dir + "/rw";
    ASSERT_EQ(::mkdir(readOnlyFolder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(openFolder.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask, so the full rights need a chmod of their own.
    ASSERT_EQ(::chmod(openFolder.c_str(), 0777), 0);
    Write(readOnlyFolder + "/qelcfg.xml", SavedFile);
    ASSERT_EQ(::chmod((readOnlyFolder + "/qelcfg.xml").c_str(), 0666), 0);
    // The two folders are opposites: here the file may be written but nothing can be created
    // beside it, and in the other the folder is open but the file is read-only. A rename would
    // succeed in the second, so the file's own mode has to be respected.
    ASSERT_EQ(::chmod(readOnlyFolder.c_str(), 0555), 0);
    Write(openFolder + "/qelcfg.xml", SavedFile);
    ASSERT_EQ(::chmod((openFolder + "/qelcfg.xml").c_str(), 0444), 0);

    for (const std::string& folder : {readOnlyFolder, openFolder}) {
        ExpectWriteRefused(folder + "/qelcfg.xml");
        EXPECT_EQ(Read(folder + "/qelcfg.xml"), SavedFile) << folder;
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"qelcfg.xml"}) << folder;
    }

    // A folder that does not exist.
    {
        // Opening succeeds, since a file that is not there means no settings yet. The missing
        // folder matters only when saving.
        TXMLConfig store(Dir + "/missing/qelcfg.xml");
        EXPECT_THROW(store.CloseConfig(), qel::os::IoError);
    } // the destructor writes nothing more and throws nothing
    EXPECT_EQ(Entries(Dir), (std::vector<std::string>{"ro", "rw"}));
}

// Settings nobody could read are never replaced: opening such a file fails.
TEST_F(ConfigTest, FileThatCannotBeReadIsNeverReplaced) {
    ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
    // The third path goes through a regular file as if it were a folder, which is an error and not
    // the harmless case of a missing file.
    const std::string writeOnly = Dir + "/writeonly.xml", folder = Dir + "/folder.xml",
                      below = Dir + "/writeonly.xml/x.xml";
    Write(writeOnly, SavedFile);
    ASSERT_EQ(::chmod(writeOnly.c_str(), 0222), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const struct {
        std::string path, reason;
    } cases[] = {
        {writeOnly, "Permission denied"}, {folder, "Is a directory"}, {below, "Not a directory"}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                qel::test::BecomeOrdinaryUser();
                try {
                    TXMLConfig store(c.path);
                } catch (const qel::os::IoError& e) {
                    // The whole message is compared, reason included, so a refusal for another
                    // cause exits with 2 and fails the test.
                    std::_Exit(e.what() == "Cannot read file " + c.path + ": " + c.reason ? 0 : 2);
                }
                std::_Exit(1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.path;
    }
    // The test must be able to read the file again before it can compare the contents.
    ASSERT_EQ(::chmod(writeOnly.c_str(), 0644), 0);
    EXPECT_EQ(Read(writeOnly), SavedFile);
    EXPECT_EQ(Entries(Dir), (std::vector<std::string>{"folder.xml", "writeonly.xml"}));
}

TEST_F(ConfigTest, OversizedFileIsNotOurs) {
    // The value alone has the largest size allowed, so the markup around it takes the file over
    // the limit. It is well-formed, so its size is the one reason to refuse it.
    const std::string big = "<CONFIG a=\"" + std::string(TXMLConfig::MaxFileSize, 'x') + "\"/>";
    Write(Path, big);
    EXPECT_THROW(TXMLConfig{Path}, qel::os::IoError);
    // The exception comes from the constructor, so no destructor runs that could save an empty
    // document over the file.
    EXPECT_EQ(Read(Path), big);
}

} // namespace
