/*
 * Checks how text becomes numbers and how a command line becomes viewer settings, from the bottom
 * up. The number parsers and the option-word scanner are called directly; the later tests pass
 * whole command lines to ReadCommandLine and look at what it left behind. Its results land in two
 * places: the global viewer and colour variables, and a LongOptions the caller supplies. Because
 * the globals outlive a call, a new viewer is created before a command line is read, and
 * assertions on TheViewer concern the latest one.
 */
#include "app/GetOpt.h"
#include "app/Shell.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

using namespace qel;
using qel::test::InFolder;
using qel::test::TempTree;

// After $ the digits are a 32-bit pattern read as signed, so $FFFFFFFF is -1 and a minus in front
// turns it into 1. $100000000 needs 33 bits and is refused. Text after the digits, even one blank,
// makes the whole word invalid.
TEST(Conversions, Integers) {
    struct Case {
        const char* text;
        // Empty means the text must be refused, which keeps a bad word distinct from a valid 0.
        std::optional<int32_t> value;
    } cases[] = {
        {"255", 255},
        {"  +7", 7},
        {"\t7", 7}, // an option word may start with tabs, a stored value not
        {"-7", -7},
        {"$FF0000", 0xFF0000},
        {"$ff", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"-$FFFFFFFF", 1},
        {"-$80000000", {}}, // the negated pattern is outside 32 bits
        {"2147483648", {}},
        {"$100000000", {}},
        {"12 ", {}},
        {"", {}},
        {"$", {}},
        {"-", {}},
        {"0x10", {}},
        {"red", {}},
        {"1e3", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

// Unlike the integers, a trailing blank is accepted here. A value too large for the type is
// refused and does not become infinity. The results can be compared exactly because 1.5, 0.5 and
// the whole numbers have exact binary forms.
TEST(Conversions, Numbers) {
    struct Case {
        const char* text;
        std::optional<long double> value;
    } cases[] = {
        {"1.5", 1.5L}, {" 2 ", 2.0L},   {"-1e2", -100.0L}, {"1E+1", 10.0L},
        {".5", 0.5L},  {"5.", 5.0L},    {"1,5", {}},       {"x", {}},
        {"", {}},      {"e5", {}},      {"1e", {}},        {"inf", {}},
        {"nan", {}},   {"1e99999", {}}, {"1.5x", {}},      {"0x1p3", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToFloat(c.text), c.value) << '"' << c.text << '"';
}

// The second argument holds the letters that stand alone, the third those that take the next word
// as their value. WordIndex is the next word to read: -rs, - and -c with its v use up words 1 to
// 4, which leaves it at 5, on x.
TEST(GetOpt, OptionWords) {
    GetOptClass o({"qel", "-rs", "-", "-c", "v", "x", "-r"}, "rs", "c");
    EXPECT_FALSE(o.OptionsEnded());
    EXPECT_EQ(o.NextOption(), 'r'); // one letter per word
    EXPECT_EQ(o.NextOption(), 0);   // "-" has no letter
    EXPECT_EQ(o.NextOption(), 'c');
    EXPECT_EQ(o.OptionValue, "v");
    EXPECT_TRUE(o.OptionsEnded());
    EXPECT_EQ(o.NextOption(), 0); // does not advance past the options
    EXPECT_EQ(o.WordIndex, 5);
    EXPECT_EQ(o.NextWord(), "x");
    EXPECT_EQ(o.NextWord(), "-r");
    EXPECT_TRUE(o.NoMoreWords());
    EXPECT_EQ(o.NextWord(), ""); // past the end, still counting
    EXPECT_EQ(o.WordIndex, 8);

    // A letter in both sets takes both steps: the value step has the last word.
    GetOptClass both({"qel", "-b", "v", "x"}, "b", "b");
    EXPECT_EQ(both.NextOption(), 'b');
    EXPECT_EQ(both.OptionValue, "v");
    EXPECT_EQ(both.WordIndex, 3);
}

namespace {
// A copy of the settings after one command line, so a result stays usable when the next Read
// replaces the viewer.
struct Outcome {
    bool r = false, s = false, p = false, q = false;
    int32_t colour = CLR_WHITE;
    bool colourDefined = false;
    long double gamma = 1.0L;
    std::vector<std::string> listed; // last names
    size_t errors = 0;
};

// The saved colour is put into the globals after CreateViewer and before ReadCommandLine, so the
// command line starts from exactly these values. The viewer stays in place afterwards, and callers
// may inspect it further.
Outcome Read(std::vector<std::string> words, int32_t savedColour = CLR_WHITE,
             bool savedDefined = false) {
    // Word 0 is the program's name; without it the first real word would be taken for that.
    words.insert(words.begin(), "qel");
    CreateViewer();
    BkColor = savedColour;
    StartColourDefined = savedDefined;
    LongOptions opts;
    ReadCommandLine(words, opts);
    Outcome o;
    o.r = TheViewer->Recurse != 0;
    o.s = TheViewer->SortNames;
    o.p = TheViewer->SlideShowOn;
    o.q = TheViewer->FolderOfFile;
    o.colour = BkColor;
    o.colourDefined = StartColourDefined;
    o.gamma = TheViewer->Gamma;
    for (const TNameElement& e : TheViewer->Names)
        o.listed.push_back(e.SearchRecord.Name);
    // Only the count is kept, since opts ends with this function.
    o.errors = opts.Errors.size();
    return o;
}
} // namespace

TEST(ReadCommandLine, Words) {
    TempTree t;
    t.File("d/b.jpg");
    t.File("d/a.jpg");
    t.File("d/sub/c.bmp");
    t.File("a.jpg");
    t.File("-r.jpg");
    // The words below are relative to this folder, so cd has to last through the test. Being
    // declared after t, it is destroyed before it.
    InFolder cd(t.Root);
    using V = std::vector<std::string>;

    Outcome o = Read({});
    EXPECT_TRUE(o.listed.empty());
    o = Read({"-p"});
    EXPECT_TRUE(o.p);
    o = Read({"-s", "-r", "d"});
    EXPECT_TRUE(o.r && o.s);
    EXPECT_EQ(o.listed, (V{"a.jpg", "b.jpg", "c.bmp"}));
    o = Read({"-rs", "d"}); // only "r"
    EXPECT_TRUE(o.r);
    EXPECT_FALSE(o.s);
    o = Read({"a.jpg", "-r.jpg"}); // options end at the first picture
    EXPECT_FALSE(o.r);
    EXPECT_EQ(o.listed, (V{"a.jpg", "-r.jpg"}));
    // The bare -- ends the options, so the next word is a file name despite its dash.
    o = Read({"--", "-r.jpg"});
    EXPECT_EQ(o.listed, (V{"-r.jpg"}));
    o = Read({"-x", "-R", "-", "a.jpg"}); // unknown letters are skipped, case counts
    EXPECT_FALSE(o.r);
    EXPECT_EQ(o.listed, (V{"a.jpg"}));
    // One file with -q lists its folder, without d/sub as -r is not given. The index 1 is b.jpg,
    // the file named, second after a.jpg.
    o = Read({"-q", "d/b.jpg"});
    EXPECT_TRUE(o.q);
    EXPECT_EQ(o.listed, (V{"a.jpg", "b.jpg"}));
    EXPECT_EQ(TheViewer->CurrentIndex, 1);
    // Several named together are listed as given; a drop still brings its folder.
    o = Read({"-q", "d/b.jpg", "a.jpg"});
    EXPECT_TRUE(o.q);
    EXPECT_EQ(o.listed, (V{"b.jpg", "a.jpg"}));
    EXPECT_EQ(TheViewer->CurrentIndex, 0);
    EXPECT_EQ(TheViewer->FileName, t.Path("d/b.jpg"));
}

TEST(ReadCommandLine, ColourAndGamma) {
    struct Case {
        std::vector<std::string> words;
        int32_t colour;
        bool defined;
        long double gamma;
    } cases[] = {
        {{"-c", "255", "x.jpg"}, 255, true, 1.0L},
        {{"-c", "$FF0000"}, 0xFF0000, true, 1.0L},
        {{"-c", "red"}, CLR_WHITE, false, 1.0L}, // drops the saved colour
        {{"-c"}, 0x123456, true, 1.0L},          // last word: the saved colour stays
        {{"-c", "-g"}, CLR_WHITE, false, 1.0L},  // the value is always the next word
        {{"-c", "1", "-c", "2"}, 2, true, 1.0L},
        {{"-g", "1.5", "x.jpg"}, 0x123456, true, 1.5L},
        {{"-g", "x"}, 0x123456, true, 1.0L},
        {{"-g", "5"}, 0x123456, true, 2.2L}, // clamped when the tables are built
        {{"-g", "2", "-g", "0.5"}, 0x123456, true, 0.5L},
        {{"-g"}, 0x123456, true, 1.0L},
    };
    for (const Case& c : cases) {
        const Outcome o = Read(c.words, 0x123456, true);
        EXPECT_EQ(o.colour, c.colour) << c.words[0] << " " << c.words.size();
        EXPECT_EQ(o.colourDefined, c.defined) << c.words[0] << " " << c.words.size();
        // The comparison is exact, so the upper limit must be the long double 2.2L; where that
        // type is wider than double, a limit stored as the double 2.2 would not match.
        EXPECT_EQ(o.gamma, c.gamma) << c.words[0] << " " << c.words.size();
    }
    Read({"-g", "2.2"});
    // 255 * (128 / 255) ^ (1 / 2.2) is about 186.4, whereas a gamma of 1 would leave 128.
    EXPECT_EQ(TheViewer->GammaTable[128], 186); // the tables were rebuilt
}

// A megapixel is 1,000,000 pixels, not 2^20. A refused value adds an error and leaves the default
// limit; reading then goes on, so two bad options give two errors. $10 is refused here although
// TextToInt accepts such text.
TEST(ReadCommandLine, LongOptions) {
    struct Case {
        std::vector<std::string> words;
        size_t errors;
        int64_t maxPixels;
    } cases[] = {
        {{"--max-megapixels=5"}, 0, 5'000'000},
        {{"--max-megapixels=0"}, 1, DefaultMaxPixels},
        {{"--max-megapixels=$10"}, 1, DefaultMaxPixels},
        {{"--max-megapixels"}, 1, DefaultMaxPixels},
        {{"--dump-buffer="}, 1, DefaultMaxPixels},
        {{"--config="}, 1, DefaultMaxPixels},
        {{"--bogus"}, 1, DefaultMaxPixels},
        {{"--help=x"}, 1, DefaultMaxPixels},
        {{"-r", "--dump-picture=o.bmp", "--max-megapixels=1"}, 0, 1'000'000},
        {{"--backend=headless", "--desktop=800x600", "--script=s.txt"}, 0, DefaultMaxPixels},
        {{"--backend=none", "--desktop=8x6"}, 2, DefaultMaxPixels},
    };
    for (const Case& c : cases) {
        const Outcome o = Read(c.words);
        EXPECT_EQ(o.errors, c.errors) << c.words[0];
        EXPECT_EQ(TheViewer->MaxPixels, c.maxPixels) << c.words[0];
    }
    // Called directly because Read returns none of the texts and flags stored in opts.
    CreateViewer();
    LongOptions opts;
    ReadCommandLine({"qel", "--dump-buffer=a.bmp", "--dump-picture=b.bmp", "--config=c.xml",
                     "--help", "--version"},
                    opts);
    EXPECT_EQ(opts.DumpBuffer, "a.bmp");
    EXPECT_EQ(opts.DumpPicture, "b.bmp");
    EXPECT_EQ(opts.Config, "c.xml");
    EXPECT_TRUE(opts.Help && opts.Version);
}

// Megabytes are binary, unlike megapixels: 64 becomes 64 * 1,048,576 = 67,108,864 bytes. A switch
// given a value is an error and stays off.
TEST(ReadCommandLine, OverviewOptions) {
    struct Case {
        std::vector<std::string> words;
        size_t errors;
        bool noCache;
        int64_t bytes; // -1: the default
    } cases[] = {
        {{"--thumbnail-megabytes=64"}, 0, false, int64_t(64) << 20},
        {{"--thumbnail-megabytes=0"}, 1, false, -1},
        {{"--thumbnail-megabytes=$40"}, 1, false, -1},
        {{"--thumbnail-megabytes"}, 1, false, -1},
        {{"--no-thumbnail-cache"}, 0, true, -1},
        {{"--no-thumbnail-cache=yes"}, 1, false, -1},
    };
    for (const Case& c : cases) {
        CreateViewer();
        LongOptions opts;
        std::vector<std::string> words = {"qel"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ReadCommandLine(words, opts);
        EXPECT_EQ(opts.Errors.size(), c.errors) << c.words[0];
        EXPECT_EQ(opts.NoThumbnailCache, c.noCache) << c.words[0];
        // A refused size must leave ThumbnailBytes empty, not 0; the -1 makes that state
        // comparable.
        EXPECT_EQ(opts.ThumbnailBytes.value_or(-1), c.bytes) << c.words[0];
    }
}
