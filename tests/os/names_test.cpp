/*
 * Checks the handling of file names as bytes: finding the last separator under a lead-byte table,
 * upper-casing, joining, expanding to full names, telling files from folders, and choosing the
 * configuration folder. Tests that touch the disk use a temporary tree, and expansion also makes
 * that tree the current folder, because relative names are completed from it. The folder choice
 * takes its inputs as arguments, so its cases leave the environment alone.
 */
#include "tests/support/TempTree.h"
#include "platform/os/Names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qel::os;
using qel::test::InFolder;
using qel::test::TempTree;

// The byte after a lead byte belongs to it and is never a separator. In the cp932 name with 0x95
// the backslash at 9 is such a trail byte, so the answer is the one at 7; under the system table,
// where 0x95 leads nothing, it is 9.
TEST(SeparatorScan, LeadByteTable) {
    const size_t none = std::string_view::npos;
    struct Case {
        const char* name;
        const LeadByteTable& table;
        const char* seps;
        size_t at;
    } cases[] = {
        {"/a/b.jpg", SystemLeadBytes(), "/", 2},
        {"b.jpg", SystemLeadBytes(), "/", none},
        {"a\\b.jpg", SystemLeadBytes(), "/", none}, // a backslash is an ordinary byte
        // cp932: 0x95 0x5C is one character; its trail byte is no separator.
        {"d:\\pics\\\x95\\.jpg", Cp932LeadBytes(), "\\:/", 7},
        {"d:\\pics\\\x95\\.jpg", SystemLeadBytes(), "\\:/", 9},
        {"x\xE0/", Cp932LeadBytes(), "/", none},  // stepped over as a trail byte
        {"\x81\x81/", Cp932LeadBytes(), "/", 2},  // the pair ends before it
        {"a/\xFC", Cp932LeadBytes(), "/", 1},     // a lead byte at the very end
        {"a/\x80\\", Cp932LeadBytes(), "\\/", 3}, // 0x80 and 0xA0 lead nothing
        {"a/\xA0\\", Cp932LeadBytes(), "\\/", 3},
        {"\xFD\\", Cp932LeadBytes(), "\\", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLastSeparator(c.name, c.table, c.seps), c.at) << c.name;
}

TEST(Names, CaseMappingAndJoin) {
    // The brace directly follows z in ASCII, so it catches a range that runs one too far. Bytes
    // from 0x80 up stay as they are.
    EXPECT_EQ(UpperCase("az.Jpg_\xE4\xC3\xA9{}"), "AZ.JPG_\xE4\xC3\xA9{}");
    EXPECT_EQ(JoinPath("/", "x"), "/x");
    EXPECT_EQ(JoinPath("/a", "x"), "/a/x");
    EXPECT_EQ(JoinPath("/a/", "x"), "/a/x");
}

TEST(Names, FullNameExpansion) {
    TempTree t;
    t.Folder("sub");
    // Declared after t, so it is destroyed before the tree is.
    InFolder cd(t.Root);
    const std::string root = FullName(".");
    EXPECT_EQ(root, t.Root);
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a.jpg", t.Root + "/a.jpg"},
        {"./sub//a.jpg", t.Root + "/sub/a.jpg"},
        {"sub/../b.png", t.Root + "/b.png"},
        {"sub/", t.Root + "/sub"},
        {"/", "/"},
        {"/../x", "/x"},
        {"//usr///lib", "/usr/lib"},
        {"a\\b", t.Root + "/a\\b"},
    };
    // Expansion works on the text: a.jpg need not exist, the parent of / is / itself, doubled and
    // trailing slashes go, and a backslash is kept as part of the name.
    for (const Case& c : cases)
        EXPECT_EQ(FullName(c.in), c.out) << c.in;
    // Never cut: a name far beyond 255 bytes keeps every byte.
    const std::string longName(600, 'n');
    EXPECT_EQ(FullName(longName), t.Root + "/" + longName);
}

// Links are followed: one to a file counts as a file, a dangling one does not. A folder is no file
// even when named like a picture.
TEST(Names, FileExistsIgnoresFolders) {
    TempTree t;
    const std::string file = t.File("f.jpg");
    const std::string folder = t.Folder("d.jpg");
    t.Link("link.jpg", file);
    t.Link("dangling.jpg", t.Path("nothing"));
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(t.Path("link.jpg")));
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(t.Path("dangling.jpg")));
    EXPECT_FALSE(FileExists(t.Path("missing.jpg")));
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_FALSE(FolderExists(file));
}

TEST(Names, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    // This ties the test program to the name os_tests.
    EXPECT_TRUE(FileExists(folder + "os_tests"));
}

// The program's folder wins if it is writable. Otherwise an absolute xdg is used, then home; a
// relative, empty or null xdg is passed over, and a null home counts as the root.
TEST(Names, ConfigFolder) {
    TempTree t;
    const std::string writable = t.Folder("bin") + "/";
    const std::string gone = t.Path("gone/");
    struct Case {
        std::string program;
        const char* xdg;
        const char* home;
        std::string folder;
    } cases[] = {
        {writable, "/x", "/h", writable},
        {gone, "/x/cfg", "/h", "/x/cfg/qel/"},
        {gone, "relative", "/h", "/h/.config/qel/"},
        {gone, nullptr, "/h/", "/h/.config/qel/"},
        {gone, "", nullptr, "/.config/qel/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigFolderFor(c.program, c.xdg, c.home), c.folder) << c.program;
    EXPECT_EQ(ConfigFolder().back(), '/');
}
