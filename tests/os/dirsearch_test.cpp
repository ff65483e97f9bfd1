/*
 * Checks wildcard matching and folder searches: which names come back and in what order, with
 * which attributes, and whether a folder keeps its identity through a link. A search starts with
 * First and goes on with Next until one of them returns false; Entry is read in between. The
 * listings are made in a temporary tree built by the test itself, so the expected lists can be
 * complete.
 */
#include "tests/support/TempTree.h"
#include "platform/os/DirSearch.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using namespace qel::os;
using qel::test::TempTree;

// Copies each name before Next moves the search on. A First that fails gives an empty list, so no
// match and a missing folder look the same here.
static std::vector<std::string> Names(const std::string& pattern, uint32_t mask = FILE_ANY) {
    std::vector<std::string> names;
    DirSearch s;
    for (bool more = s.First(pattern, mask); more; more = s.Next())
        names.push_back(s.Entry().Name);
    return names;
}

// A star takes any run, even an empty one, and a question mark exactly one character. The dot is
// ordinary: *.* does not match a name without one, unlike under DOS. Letter case counts.
TEST(Wildcard, Patterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything", true},    {"*", "", true},
        {"*.jpg", "a.jpg", true},   {"*.jpg", "a.jpg.txt", false},
        {"?.png", "b.png", true},   {"?.png", "bb.png", false},
        {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYc_", false},
        {"*.*", "noext", false},    {"x?", "x", false},
        {"**z", "abz", true},       {"A.JPG", "a.jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DirSearch, ByteOrderAttributesAndMasks) {
    TempTree t;
    t.File("b.PNG", "12345");
    t.File("A.jpg");
    t.File("\xC3\xA9.bmp");
    t.File(".hidden.jpg");
    t.Folder("sub");
    const std::string ro = t.File("ro.bmp");
    std::filesystem::permissions(ro, std::filesystem::perms::owner_read);
    // The pattern * would match this name, yet no list below has it: a link to nothing is not
    // reported.
    t.Link("dangling.jpg", t.Path("nowhere"));

    EXPECT_EQ(Names(t.Path("*")),
              (std::vector<std::string>{".", "..", ".hidden.jpg", "A.jpg", "b.PNG", "ro.bmp", "sub",
                                        "\xC3\xA9.bmp"}));
    // The mask adds to the ordinary files rather than selecting: files without attributes stay,
    // while hidden files and folders drop out.
    EXPECT_EQ(Names(t.Path("*"), FILE_READONLY),
              (std::vector<std::string>{"A.jpg", "b.PNG", "ro.bmp", "\xC3\xA9.bmp"}));
    // In .. the question mark takes the first dot and the star nothing. The two-byte name before
    // .bmp is not matched, as ? stands for one byte.
    EXPECT_EQ(Names(t.Path("?.*")), (std::vector<std::string>{"..", "A.jpg", "b.PNG"}));
    EXPECT_TRUE(Names(t.Path("*.gif")).empty());
    EXPECT_TRUE(Names(t.Path("nothing/*")).empty());

    struct Case {
        const char* name;
        uint32_t attr;
        // -1 leaves the size unchecked, since a folder's size depends on the file system.
        int64_t size;
    } cases[] = {
        {"b.PNG", 0, 5},
        {".hidden.jpg", FILE_HIDDEN, 1},
        {"sub", FILE_DIRECTORY, -1},
        {"ro.bmp", FILE_READONLY, 1},
    };
    for (const Case& c : cases) {
        DirSearch s;
        ASSERT_TRUE(s.First(t.Path(c.name))) << c.name;
        EXPECT_EQ(s.Entry().Name, c.name);
        EXPECT_EQ(s.Entry().Attr, c.attr) << c.name;
        if (c.size >= 0) {
            EXPECT_EQ(s.Entry().Size, c.size);
        }
        // A pattern without wildcards finds its one entry and then ends.
        EXPECT_FALSE(s.Next());
    }
    DirSearch root;
    ASSERT_TRUE(root.First("/"));
    EXPECT_EQ(root.Entry().Attr & FILE_DIRECTORY, FILE_DIRECTORY);
    EXPECT_FALSE(DirSearch().First(t.Path("missing.jpg")));
    EXPECT_FALSE(DirSearch().First(t.Path("sub"), FILE_READONLY)); // folders not asked for
}

TEST(DirSearch, FolderReachedThroughALinkHasTheSameId) {
    TempTree t;
    t.Folder("real");
    t.Link("alias", t.Path("real"));
    TSearchRec a, b, c;
    ASSERT_TRUE(QueryEntry(t.Path("real"), a));
    ASSERT_TRUE(QueryEntry(t.Path("alias"), b));
    ASSERT_TRUE(QueryEntry(t.Root, c));
    // The query follows the link, so both names give one Id; the comparison with the root shows
    // that Id does tell folders apart.
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_NE(a.Id, c.Id);
    EXPECT_EQ(b.Attr, FILE_DIRECTORY);
}
