// The desktop's thumbnail cache: names as the standard's examples give them,
// the keys written and read back, the rule that a changed file is made again,
// fail records, permissions, and the switch that writes nothing.
#include "core/GraphData.h"
#include "core/ThumbnailCache.h"
#include "core/Thumbnails.h"
#include "tests/support/TempTree.h"
#include "tests/thumbs/Pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

using namespace qel;
using namespace qel::test;

namespace {

namespace fs = std::filesystem;

// The members are built in the order they are declared: Root needs Tree, and Options needs Root,
// so keep that order. Root ends in a slash because the tests append folder names to it directly.
struct CacheFixture : ::testing::Test {
    TempTree Tree;
    std::string Root = Tree.Folder("cache/thumbnails") + "/";
    std::string Picture = Tree.Path("photo.jpg");
    GraphDataClass Viewer;
    ThumbnailOptions Options{.CellSize = 128, .Threads = 1, .CacheRoot = Root};

    void SetUp() override { WriteQuadrantJpeg(Picture, 400, 300); }
    // Options is read at each call, so a test can change the cell size or the cache root between
    // two calls. The kind is fixed to JPEG; other formats must call MakeThumbnail themselves.
    Thumbnail Make(const std::string& name) {
        return MakeThumbnail(Viewer, {name, PictureKinds::Jpeg}, Options);
    }
    ThumbnailStamp Stamp(const std::string& name) {
        ThumbnailStamp s;
        std::string why;
        EXPECT_TRUE(StampOf(name, s, why)) << why;
        return s;
    }
    // Sets the access and modification times to a whole second, so that a file can be rewritten
    // and still be given exactly the time it had.
    static void SetMTime(const std::string& name, int64_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    }
    static unsigned Mode(const std::string& path) {
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // The mask keeps the nine permission bits and drops the file type, which st_mode holds as
        // well.
        return st.st_mode & 0777;
    }
};

} // namespace

TEST(ThumbnailCacheNames, UriAndFileNameAsTheStandardsExamples) {
    // The name depends on the URI alone, so different spellings of one path must give the same
    // URI, or one file would get several thumbnails.
    EXPECT_EQ(ThumbnailName("file:///home/jens/photos/me.png"),
              "c6ee772d9e49320e97ec29a7eb5b1697.png");
    // Two rules are mixed here: bytes outside the permitted set become % and two upper-case hex
    // digits, and the path is tidied first. In /tmp/x/./y/../z.png the dot goes and y is cancelled
    // by the two dots, which leaves /tmp/x/z.png.
    struct Case {
        const char* Path;
        const char* Uri;
    } cases[] = {
        {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
        {"/tmp/a b#c?d%e.jpg", "file:///tmp/a%20b%23c%3Fd%25e.jpg"},
        {"/tmp/\xC3\xBC"
         "ber.png",
         "file:///tmp/%C3%BCber.png"}, // UTF-8 bytes one by one
        {"/tmp/keep-_.!~*'()&=+$,:@.png", "file:///tmp/keep-_.!~*'()&=+$,:@.png"},
        {"/tmp/x/./y/../z.png", "file:///tmp/x/z.png"},
        {"//tmp//a.png", "file:///tmp/a.png"},
        {"/tmp/back\\slash[1].png", "file:///tmp/back%5Cslash%5B1%5D.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUri(c.Path), c.Uri) << c.Path;

    TempTree tree;
    // Declared after tree, so it is destroyed first: the process is back in its old folder before
    // the tree is removed.
    InFolder in(tree.Root);
    EXPECT_EQ(FileUri("sub/../p.jpg"),
              FileUri(tree.Root + "/p.jpg")); // relative to the working folder
}

TEST(ThumbnailCacheNames, SmallestFolderThatCoversTheCell) {
    // The cells lie on both sides of each limit: 128 still fits the first folder, 129 needs the
    // next.
    struct Case {
        int32_t Cell;
        const char* Folder;
    } cases[] = {{96, "normal"},   {128, "normal"},  {129, "large"},    {256, "large"},
                 {257, "x-large"}, {512, "x-large"}, {513, "xx-large"}, {1024, "xx-large"}};
    for (const Case& c : cases) {
        const CacheFolder* f = CacheFolderFor(c.Cell);
        ASSERT_TRUE(f) << c.Cell;
        EXPECT_STREQ(f->Name, c.Folder) << c.Cell;
        EXPECT_GE(f->Size, c.Cell);
    }
    // Beyond the largest size there is no folder, so a caller must be ready for null.
    EXPECT_EQ(CacheFolderFor(1025), nullptr);
}

TEST(ThumbnailCacheNames, RootFromTheEnvironment) {
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    const char* savedHome = std::getenv("HOME");
    // The texts are copied because setenv may invalidate what getenv returned. The old pointers
    // serve afterwards only to tell a variable that was unset from one that was empty, so that
    // each is put back as it was.
    const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CACHE_HOME", "/var/c", 1);
    EXPECT_EQ(DefaultCacheRoot(), "/var/c/thumbnails/");
    ::setenv("XDG_CACHE_HOME", "relative/c", 1); // not absolute: ignored
    EXPECT_EQ(DefaultCacheRoot(), "/home/u/.cache/thumbnails/");
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(DefaultCacheRoot(), "/home/u/.cache/thumbnails/");
    savedXdg ? ::setenv("XDG_CACHE_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

TEST_F(CacheFixture, WritesTheKeysAndReadsItsOwnThumbnailBack) {
    const Thumbnail first = Make(Picture);
    ASSERT_FALSE(first.Failed()) << first.Reason;
    EXPECT_EQ(first.Origin, ThumbnailOrigin::Decoded);
    // The longer side fills the cell and the other keeps the proportion: 300 * 128 / 400 = 96.
    EXPECT_EQ(first.Bitmap.Width, 128);
    EXPECT_EQ(first.Bitmap.Height, 96);

    const ThumbnailStamp stamp = Stamp(Picture);
    const std::string path = Root + "normal/" + ThumbnailName(FileUri(Picture));
    std::vector<PngKey> keys;
    ASSERT_TRUE(ReadPngKeys(path, keys));
    std::map<std::string, std::string> got;
    // A key absent from the file reads as an empty string from this map, so its comparison below
    // fails with a readable message.
    for (const PngKey& k : keys)
        got[k.Key] = k.Value;
    EXPECT_EQ(got["Thumb::URI"], FileUri(Picture));
    EXPECT_EQ(got["Thumb::MTime"], std::to_string(stamp.MTime));
    EXPECT_EQ(got["Thumb::Size"], std::to_string(fs::file_size(Picture)));
    EXPECT_EQ(got["Software"], "QEL " QEL_VERSION);

    // Files 0600 in folders 0700, and no temporary file left beside it.
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(Root + "normal"), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Root + "normal"), fs::directory_iterator()), 1);

    const Thumbnail again = Make(Picture);
    EXPECT_EQ(again.Origin, ThumbnailOrigin::Cache);
    EXPECT_EQ(again.Bitmap.Pixels, first.Bitmap.Pixels); // the cache is lossless

    // A 96-pixel cell reads the same 128-pixel file and fits it.
    Options.CellSize = 96;
    // The cached 128 x 96 picture is scaled to 96 x 72. The slack allows for the small colour
    // changes of JPEG coding and scaling.
    const Thumbnail smaller = Make(Picture);
    EXPECT_EQ(smaller.Origin, ThumbnailOrigin::Cache);
    EXPECT_EQ(smaller.Bitmap.Width, 96);
    EXPECT_EQ(smaller.Bitmap.Height, 72);
    ExpectQuadrants(smaller, 8);
}

TEST_F(CacheFixture, MissingFoldersAreMadePrivate) {
    // Neither folder of this path exists yet, and unlike Root it has no slash at its end; both
    // forms must lead to the same layout.
    Options.CacheRoot = Tree.Path("fresh/thumbnails");
    ASSERT_FALSE(Make(Picture).Failed());
    EXPECT_EQ(Mode(Tree.Path("fresh")), 0700u);
    EXPECT_EQ(Mode(Tree.Path("fresh/thumbnails")), 0700u);
    EXPECT_EQ(Mode(Tree.Path("fresh/thumbnails/normal")), 0700u);
}

TEST_F(CacheFixture, AChangedFileIsMadeAgain) {
    // The last case is the control: with nothing changed the third call must still read the cache,
    // so a new decoding in the others comes from the change.
    struct Case {
        const char* What;
        bool Touch, Grow;
    } cases[] = {{"mtime", true, false}, {"size", false, true}, {"neither", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string name = Tree.Path(std::string(c.What) + ".jpg");
        WriteQuadrantJpeg(name, 400, 300);
        SetMTime(name, 1'600'000'000);
        ASSERT_EQ(Make(name).Origin, ThumbnailOrigin::Decoded);
        // Shows that the thumbnail really is served from the cache; otherwise the decoding
        // expected after the change would prove nothing.
        ASSERT_EQ(Make(name).Origin, ThumbnailOrigin::Cache);
        if (c.Grow) {
            // Bytes behind the end of the JPEG data change the size but leave the picture
            // readable. Writing them also moves the time, which is why it is set back.
            std::ofstream(name, std::ios::binary | std::ios::app) << "trailing bytes";
            SetMTime(name, 1'600'000'000); // the same second: only the size tells
        }
        if (c.Touch) SetMTime(name, 1'600'000'001);
        EXPECT_EQ(Make(name).Origin,
                  c.Touch || c.Grow ? ThumbnailOrigin::Decoded : ThumbnailOrigin::Cache);
    }
}

TEST_F(CacheFixture, AnotherFilesThumbnailUnderTheNameIsNotTrusted) {
    const std::string other = Tree.Path("other.jpg");
    // A square picture gives a 128 x 128 thumbnail, so the height of 96 expected below tells the
    // right picture from this one.
    WriteQuadrantJpeg(other, 200, 200);
    ASSERT_FALSE(Make(other).Failed());
    // other's thumbnail copied under photo.jpg's name: its URI does not match.
    fs::copy_file(Root + "normal/" + ThumbnailName(FileUri(other)),
                  Root + "normal/" + ThumbnailName(FileUri(Picture)));
    const Thumbnail t = Make(Picture);
    EXPECT_EQ(t.Origin, ThumbnailOrigin::Decoded);
    EXPECT_EQ(t.Bitmap.Width, 128);
    EXPECT_EQ(t.Bitmap.Height, 96);
}

TEST_F(CacheFixture, AFailIsRecordedOnceAndRetriedWhenTheFileChanges) {
    // The bytes begin with JPEG markers and then break off into text, so the failure comes from
    // decoding and not from a missing file.
    const std::string broken =
        Tree.File("broken.jpg", std::string("\xFF\xD8\xFF\xE0 not really", 15));
    SetMTime(broken, 1'600'000'000);
    const Thumbnail first = Make(broken);
    ASSERT_TRUE(first.Failed());
    EXPECT_FALSE(first.Reason.empty());
    EXPECT_EQ(first.Origin, ThumbnailOrigin::Decoded);
    // The version is part of the folder's name, so the records of different versions lie apart.
    const std::string record = Root + "fail/qel-" QEL_VERSION "/" + ThumbnailName(FileUri(broken));
    ASSERT_TRUE(fs::exists(record));
    EXPECT_EQ(Mode(record), 0600u);
    EXPECT_EQ(Mode(Root + "fail"), 0700u);
    std::vector<PngKey> keys;
    ASSERT_TRUE(ReadPngKeys(record, keys));
    // A fail record carries the file's time and size as a thumbnail does, and the same check
    // decides whether it still holds.
    EXPECT_TRUE(ThumbnailCache::Matches(record, Stamp(broken)));
    EXPECT_FALSE(fs::exists(Root + "normal/" + ThumbnailName(FileUri(broken))));

    const auto written = fs::last_write_time(record);
    const Thumbnail second = Make(broken);
    EXPECT_TRUE(second.Failed());
    EXPECT_EQ(second.Origin, ThumbnailOrigin::FailRecord);
    EXPECT_EQ(second.Reason, first.Reason);
    EXPECT_EQ(fs::last_write_time(record), written); // not written again

    // Mended: made, though the old record is still there.
    WriteQuadrantJpeg(broken, 400, 300);
    // Five seconds later than the recorded time, so the record no longer matches and cannot block
    // the new attempt.
    SetMTime(broken, 1'600'000'005);
    const Thumbnail mended = Make(broken);
    EXPECT_FALSE(mended.Failed()) << mended.Reason;
    EXPECT_EQ(mended.Origin, ThumbnailOrigin::Decoded);
}

TEST_F(CacheFixture, TheSwitchReadsAndWritesNothing) {
    ASSERT_EQ(Make(Picture).Origin, ThumbnailOrigin::Decoded); // a thumbnail in the cache
    const std::string broken = Tree.File("broken.png", "not a png");
    // A folder's time changes when an entry is added, renamed or removed, so an equal time at the
    // end shows that nothing was written there.
    const auto before = fs::last_write_time(Root + "normal");

    // The desktop's root points at the same cache: the switch must not fall back to it.
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", Tree.Path("cache").c_str(), 1);
    Options.CacheRoot = "";
    EXPECT_EQ(Make(Picture).Origin, ThumbnailOrigin::Decoded); // not read
    // Two kinds of failure are tried, a damaged file here and a missing one next; neither may
    // leave a fail record.
    EXPECT_TRUE(MakeThumbnail(Viewer, {broken, PictureKinds::Png}, Options).Failed());
    EXPECT_TRUE(Make(Tree.Path("second.jpg")).Failed()); // missing
    saved ? ::setenv("XDG_CACHE_HOME", keep.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");

    // Root still names the cache filled at the start; only Options was changed.
    EXPECT_FALSE(fs::exists(Root + "fail"));
    EXPECT_EQ(fs::last_write_time(Root + "normal"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Root + "normal"), fs::directory_iterator()), 1);
}

TEST(ThumbnailCacheKeys, DamagedHeadsAreNoKeys) {
    TempTree tree;
    std::vector<PngKey> keys;
    // Lengths are given because the bytes contain zeros, where a plain literal would end. The
    // second case promises 0x20 = 32 bytes and holds 5, the third promises 2,147,483,647 and holds
    // none, and the last has a complete chunk of 3 bytes without the zero that parts key from
    // text.
    struct Case {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"not a PNG", "GIF89a......"},
        {"cut in a chunk", std::string("\x89PNG\r\n\x1A\n\0\0\0\x20tEXtThumb", 21)},
        {"a huge chunk", std::string("\x89PNG\r\n\x1A\n\x7F\xFF\xFF\xFFtEXt", 16)},
        {"a key without its zero", std::string("\x89PNG\r\n\x1A\n\0\0\0\x03tEXtabc\0\0\0\0", 23)},
    };
    for (const Case& c : cases) {
        const std::string path = tree.File("k.png", c.Bytes);
        EXPECT_FALSE(ReadPngKeys(path, keys)) << c.What;
    }
}
