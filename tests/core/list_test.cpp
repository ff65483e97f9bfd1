/*
 * Checks how GraphDataClass turns file, folder and pattern arguments into a list of pictures and
 * moves a current element through it. Each test builds a throwaway folder tree, sets the mode
 * flags before adding arguments, since they steer how an argument is taken in, and then compares
 * Names, CurrentIndex and FileName with literal expectations. List reduces the names to paths
 * within the tree, so those expectations don't depend on where the tree lies. The last two tests
 * cover files that vanish before loading, and adding many words at once against adding them
 * singly.
 */
#include "core/GraphData.h"
#include "tests/support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace qel;
using qel::test::InFolder;
using qel::test::TempTree;

namespace {

// One expected or actual list element. The defaulted equality lets whole vectors be compared, so a
// wrong order fails a test just as a wrong name or kind does.
struct Listed {
    std::string name; // relative to the tree
    PictureKinds kind;
    bool operator==(const Listed&) const = default;
};

// Lets a failed comparison print readable elements such as "p/b.PNG:" followed by the kind's
// number.
std::ostream& operator<<(std::ostream& os, const Listed& l) {
    return os << l.name << ":" << int(l.kind);
}

// Copies the list in its own order. The tree's root is cut off only where a name starts with it,
// so an element from elsewhere shows up with its full name and fails the comparison.
std::vector<Listed> List(GraphDataClass& v, const TempTree& t) {
    std::vector<Listed> out;
    for (const TNameElement& e : v.Names) {
        // Every stored folder must end in "/", in whatever way the argument was written.
        EXPECT_EQ(e.Folder.back(), '/');
        std::string full = e.FullName();
        if (full.rfind(t.Root + "/", 0) == 0) full = full.substr(t.Root.size() + 1);
        out.push_back({full, e.PictureKind});
    }
    return out;
}

// A folder of pictures and other files, with names that test the kind rules.
void MakePictureFolder(const TempTree& t) {
    t.File("p/b.PNG");
    t.File("p/A.jpg");
    t.File("p/notes.txt");
    // The kind does not depend on the last extension alone: this name is expected as a JPEG, while
    // a.bmp.png below counts as PNG and not as BMP.
    t.File("p/scan.jpg.txt");
    t.File("p/a.bmp.png");
    t.File("p/x.Jpeg");
    t.File("p/.hidden.bmp");
    t.File("p/sub/c.bmp");
    t.File("p/sub/deeper/d.png");
}

} // namespace

TEST(PictureList, FolderScanKindsAndOrder) {
    TempTree t;
    MakePictureFolder(t);
    // Byte order puts "." before capitals and capitals before small letters: .hidden, A, a, b,
    // scan, x. The pictures in p/sub are absent because Recurse is not set.
    const std::vector<Listed> flat = {
        {"p/.hidden.bmp", PictureKinds::Bmp},   {"p/A.jpg", PictureKinds::Jpeg},
        {"p/a.bmp.png", PictureKinds::Png},     {"p/b.PNG", PictureKinds::Png},
        {"p/scan.jpg.txt", PictureKinds::Jpeg}, {"p/x.Jpeg", PictureKinds::Jpeg}};
    GraphDataClass v;
    v.AddArgument(t.Path("p"));
    EXPECT_EQ(List(v, t), flat);

    // Recursion puts a subfolder's pictures where the subfolder was met.
    GraphDataClass r;
    r.Recurse = 1;
    r.AddArgument(t.Path("p") + "/"); // one trailing "/" is dropped
    EXPECT_EQ(List(r, t), (std::vector<Listed>{{"p/.hidden.bmp", PictureKinds::Bmp},
                                               {"p/A.jpg", PictureKinds::Jpeg},
                                               {"p/a.bmp.png", PictureKinds::Png},
                                               {"p/b.PNG", PictureKinds::Png},
                                               {"p/scan.jpg.txt", PictureKinds::Jpeg},
                                               {"p/sub/c.bmp", PictureKinds::Bmp},
                                               {"p/sub/deeper/d.png", PictureKinds::Png},
                                               {"p/x.Jpeg", PictureKinds::Jpeg}}));
}

TEST(PictureList, LinkLoopsAreScannedOnce) {
    TempTree t;
    t.File("p/a.jpg");
    t.File("p/sub/b.png");
    // The target is relative to p/sub, so p/sub/up is p itself, and a scan that didn't remember
    // visited folders would go round through it.
    t.Link("p/sub/up", "..");           // a loop back to p
    t.Link("p/alias", t.Path("p/sub")); // sub reached twice
    GraphDataClass v;
    v.Recurse = 1;
    v.AddArgument(t.Path("p"));
    // alias sorts before sub, so sub's picture appears once, under alias.
    EXPECT_EQ(List(v, t), (std::vector<Listed>{{"p/a.jpg", PictureKinds::Jpeg},
                                               {"p/alias/b.png", PictureKinds::Png}}));
    // Each argument scans afresh: p/sub lists b.png, then p through "up" (a.jpg).
    v.AddArgument(t.Path("p/sub"));
    // The second scan starts at p/sub and reaches p through "up". There alias and sub both lead
    // back to the folder it began with, so only a.jpg is added, under the path by which it was
    // reached.
    EXPECT_EQ(List(v, t), (std::vector<Listed>{{"p/a.jpg", PictureKinds::Jpeg},
                                               {"p/alias/b.png", PictureKinds::Png},
                                               {"p/sub/b.png", PictureKinds::Png},
                                               {"p/sub/up/a.jpg", PictureKinds::Jpeg}}));
}

TEST(PictureList, FileArguments) {
    TempTree t;
    MakePictureFolder(t);
    t.File("p/back\\slash.bmp");
    // As a pattern this name would also match s1.png. Having both files present shows that an
    // existing name is tried before pattern matching.
    t.File("p/s?.png");
    t.File("p/s1.png");
    t.File("p/sub/deep/z.bmp");
    // The link leads to p/sub/deep, whose parent is p/sub, so "deep/../c.bmp" names p/sub/c.bmp.
    // Folding the ".." as text would give p/c.bmp, which does not exist.
    std::filesystem::create_directory_symlink("sub/deep", t.Path("p/deep"));
    InFolder cd(t.Path("p"));
    struct Case {
        std::string arg;
        std::vector<Listed> listed;
    } cases[] = {
        {"A.jpg", {{"p/A.jpg", PictureKinds::Jpeg}}}, // expanded to a full name
        {"./sub/../b.PNG", {{"p/b.PNG", PictureKinds::Png}}},
        {"back\\slash.bmp",
         {{"p/back\\slash.bmp", PictureKinds::Bmp}}},    // a backslash is part of the name
        {"*.png", {{"p/a.bmp.png", PictureKinds::Png}}}, // a pattern adds its first match only
        {"s?.png", {{"p/s?.png", PictureKinds::Png}}},   // a name that exists is no pattern
        {"deep/../c.bmp", {{"p/sub/c.bmp", PictureKinds::Bmp}}}, // ".." as the kernel takes it
        {"notes.txt", {}},
        {"missing.jpg", {}},
        {"", {}},
        {t.Path("p/sub/c.bmp/"), {{"p/sub/c.bmp", PictureKinds::Bmp}}},
    };
    for (const Case& c : cases) {
        // A new object for each case, so the list holds only what this one argument brought in.
        GraphDataClass v;
        v.AddArgument(c.arg);
        EXPECT_EQ(List(v, t), c.listed) << c.arg;
    }
}

TEST(PictureList, FolderOfFileSelectsTheFileExactly) {
    TempTree t;
    t.File("p/a.jpg");
    t.File("p/A.jpg");
    t.File("p/read.me");
    t.File("p/z.bmp");
    InFolder cd(t.Root);
    struct Case {
        std::string arg;
        int count, current;
    } cases[] = {
        {"p/A.jpg", 3, 0},    {"p/a.jpg", 3, 1},
        {"p/z.bmp", 3, 2},    {"p/read.me", 3, 0}, // the folder is listed, element 0 current
        {"p", 0, 0},                               // a folder brings nothing in this mode
        {"p/none.jpg", 0, 0},
    };
    for (const Case& c : cases) {
        GraphDataClass v;
        // In this mode AddArgument itself lists the file's folder and makes the file current; no
        // Select call follows. The two names differing only in case must land on 0 and 1.
        v.FolderOfFile = true;
        v.AddArgument(c.arg);
        EXPECT_EQ(v.PictureCount(), c.count) << c.arg;
        EXPECT_EQ(v.CurrentIndex, c.current) << c.arg;
        // With an empty list FileName must be empty, and the condition also keeps Names from being
        // indexed.
        EXPECT_EQ(v.FileName, c.count ? v.Names[size_t(c.current)].FullName() : "") << c.arg;
    }
}

TEST(PictureList, SortingIsByteOrderOverTheWholeList) {
    TempTree t;
    t.File("q/a.jpg");
    t.File("p/b.jpg");
    t.File("p/B.jpg");
    t.File("p/ab.png");
    t.File("p/a.png");
    GraphDataClass v;
    // Set before the arguments are added. The folder q comes in first yet ends last, so the sort
    // spans arguments and not just the files of one folder.
    v.SortNames = true;
    v.AddArgument(t.Path("q"));
    v.AddArgument(t.Path("p"));
    EXPECT_EQ(List(v, t), (std::vector<Listed>{{"p/B.jpg", PictureKinds::Jpeg},
                                               {"p/a.png", PictureKinds::Png},
                                               {"p/ab.png", PictureKinds::Png},
                                               {"p/b.jpg", PictureKinds::Jpeg},
                                               {"q/a.jpg", PictureKinds::Jpeg}}));
}

TEST(PictureList, LongNamesAreNeverCut) {
    TempTree t;
    // Each component stays under the usual limit of 255 bytes, while the full name passes 600:
    // three parts of 200 plus separators, extension and root.
    const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e');
    const std::string file = t.File(deep + "/" + std::string(200, 'f') + ".bmp");
    ASSERT_GT(file.size(), 600u);
    for (bool folderOfFile : {false, true}) {
        GraphDataClass v;
        v.FolderOfFile = folderOfFile;
        // Both ways in are covered: the folder as a plain argument, and the file itself when its
        // folder is to be listed.
        v.AddArgument(folderOfFile ? file : t.Path(deep));
        ASSERT_EQ(v.PictureCount(), 1);
        v.SelectByName(file);
        EXPECT_EQ(v.FileName, file);
        EXPECT_EQ(v.CurrentName(), file);
    }
}

TEST(PictureList, Selection) {
    TempTree t;
    t.File("p/1.jpg");
    t.File("p/2.jpg");
    t.File("p/3.jpg");
    GraphDataClass v;
    // On an empty list the selection calls leave the index at 0 and the name empty instead of
    // failing.
    v.SelectFirst();
    EXPECT_EQ(v.FileName, "");
    EXPECT_EQ(v.CurrentName(), "");
    v.SelectNext();
    v.SelectPrevious();
    EXPECT_EQ(v.CurrentIndex, 0);

    v.AddArgument(t.Path("p"));
    v.SelectFirst();
    EXPECT_EQ(v.FileName, t.Path("p/1.jpg"));
    v.SelectPrevious(); // wraps to the last
    EXPECT_EQ(v.CurrentIndex, 2);
    EXPECT_EQ(v.FileName, t.Path("p/3.jpg"));
    v.SelectNext(); // wraps to the first
    EXPECT_EQ(v.CurrentIndex, 0);
    v.SelectByName(t.Path("p/2.jpg"));
    EXPECT_EQ(v.CurrentIndex, 1);
    EXPECT_EQ(v.CurrentKind(), PictureKinds::Jpeg);
    v.SelectByName(t.Path("p/2.JPG")); // no match: element 0
    EXPECT_EQ(v.CurrentIndex, 0);
    EXPECT_EQ(v.FileName, t.Path("p/1.jpg"));

    v.ClearNames();
    EXPECT_EQ(v.PictureCount(), 0);
    // With one element both directions wrap back to index 0.
    v.AddArgument(t.Path("p/2.jpg"));
    v.SelectFirst();
    v.SelectNext();
    EXPECT_EQ(v.CurrentIndex, 0);
    v.SelectPrevious();
    EXPECT_EQ(v.CurrentIndex, 0);
    // An index set from outside past the end must raise an exception and not read beyond the list.
    v.CurrentIndex = 5;
    EXPECT_THROW(v.CurrentKind(), std::out_of_range);
}

TEST(LoadCurrent, ReaderFailuresBecomeResults) {
    TempTree t;
    GraphDataClass v;
    EXPECT_TRUE(v.LoadCurrent().IsFailed()); // nothing listed: no exception either
    for (const char* name : {"gone.jpg", "gone.png", "gone.bmp"}) {
        // The file has to exist while it is added, because a name that isn't there adds nothing.
        // Removing it afterwards makes the load itself fail, once for each picture kind.
        const std::string file = t.File(name, "");
        v.ClearNames();
        v.AddArgument(file);
        v.SelectFirst();
        std::filesystem::remove(file);
        LoadResult r = v.LoadCurrent();
        EXPECT_TRUE(r.IsFailed()) << name;
        EXPECT_FALSE(r.Reason.empty()) << name;
    }
}

// A command line's words: with "q" a folder comes in once however many of its
// pictures are named, and with "s" the list is sorted once at the end, in the
// order and with the current picture of sorting after each word.
TEST(PictureList, CommandLinesOfManyWords) {
    TempTree t;
    for (const char* n : {"p/1.jpg", "p/3.jpg", "p/2.png", "p/B.bmp", "q/a.jpg", "q/0.png"})
        t.File(n);
    InFolder cd(t.Root);
    struct Case {
        bool q, s;
        std::vector<std::string> words;
        size_t count;
        std::string current;
    } cases[] = {
        {true, false, {"p/3.jpg", "p/1.jpg", "p/3.jpg"}, 4, "p/3.jpg"},
        {true, true, {"q/a.jpg", "p/3.jpg", "q/0.png", "p/2.png"}, 6, "p/2.png"},
        {true, true, {"p/3.jpg", "p/none.jpg"}, 4, "p/3.jpg"}, // a missing file changes nothing
        {true, true, {"p/1.jpg", "p"}, 4, "p/1.jpg"},          // a folder brings nothing
        {false, true, {"q", "p", "p/1.jpg", "q/a.jpg"}, 8, "p/1.jpg"},
    };
    for (const Case& c : cases) {
        // The same words go into both objects, in one call and one by one, and the results must
        // agree.
        GraphDataClass once, each;
        for (GraphDataClass* v : {&once, &each}) {
            v->FolderOfFile = c.q;
            v->SortNames = c.s;
        }
        once.AddArguments(c.words);
        for (const std::string& w : c.words)
            each.AddArgument(w);
        // Without "q" the first element is selected explicitly. With it, the last named picture
        // that exists is already current, and SelectFirst would lose that choice.
        if (!c.q) once.SelectFirst(), each.SelectFirst();
        EXPECT_EQ(List(once, t), List(each, t)) << c.words[0];
        EXPECT_EQ(once.PictureCount(), int32_t(c.count)) << c.words[0];
        EXPECT_EQ(once.CurrentIndex, each.CurrentIndex) << c.words[0];
        EXPECT_EQ(once.FileName, t.Path(c.current)) << c.words[0];
    }
    // A cleared list takes a folder in again.
    GraphDataClass v;
    // ClearNames must also forget which folders were taken in. Otherwise p would be skipped the
    // second time and the count would be 0 instead of 4.
    v.FolderOfFile = true;
    v.AddArgument("p/1.jpg");
    v.ClearNames();
    v.AddArgument("p/3.jpg");
    EXPECT_EQ(v.PictureCount(), 4);
}
