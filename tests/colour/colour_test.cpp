// Colour profiles read from the files and applied after the decode: the
// readers' extraction, the shown pixels against lcms2's own transform, and
// what stays untouched.
#include "core/ColourProfile.h"
#include "core/GraphData.h"
#include "tests/support/TempTree.h"
// lcms2 and libjpeg define TRUE and FALSE unless the window system's came first.
#include "tests/colour/ColourPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qel {
namespace {

using test::Space;

// Everything a test looks at is copied out here, so the picture buffer need not outlive Load.
struct Loaded {
    LoadResult Result;
    std::string Messages;
    std::vector<uint8_t> Bgr; // the bitmap's pixels, top row first, no padding
    PictureColour Colour;
};

// Decodes file as the viewer does; display null: colours not managed.
Loaded Load(const std::string& file, DisplayTarget display) {
    GraphDataClass v;
    v.AddArgument(file);
    v.SelectFirst();
    LoadRequest r = v.CurrentRequest();
    Loaded out;
    // The request keeps a pointer into out, which therefore has to exist before the load and stay
    // in place until it is finished.
    r.Messages = &out.Messages;
    r.Display = std::move(display);
    PictureBuffer b;
    out.Result = v.LoadCurrent(b, r);
    out.Colour = b.Colour;
    const int32_t w = b.PictureWidth(), h = std::abs(b.PictureHeight());
    // Bitmap rows are padded to a multiple of four bytes: five pixels take 15 bytes and the row
    // 16. The copy below takes w * 3 bytes a row, which leaves the padding out.
    const int64_t row = (int64_t(w) * 3 + 3) & ~3;
    // The last row in memory is the top of the picture, so counting down puts the top row first in
    // Bgr.
    for (int32_t y = h - 1; y >= 0; --y)
        out.Bgr.insert(out.Bgr.end(), b.Bits() + y * row, b.Bits() + y * row + w * 3);
    return out;
}

// An empty profile means an sRGB display with management on. That is not the same as a null
// target, which leaves the colours unmanaged.
DisplayTarget Display(const std::vector<uint8_t>& icc = {}) {
    return std::make_shared<DisplayColours>(DisplayColours{icc});
}

// Within ±1 of each other, byte for byte; the first difference named.
::testing::AssertionResult Near(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    // The sizes have to agree before the loop, which uses got's length to index want as well.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " bytes, not " << want.size();
    // A failure at index 7 is reported as pixel 2, byte 1, which is the green one.
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(int(got[i]) - int(want[i])) > 1)
            return ::testing::AssertionFailure() << "pixel " << i / 3 << " byte " << i % 3 << ": "
                                                 << int(got[i]) << ", not " << int(want[i]);
    return ::testing::AssertionSuccess();
}

// Googletest builds a new fixture for each test, so the folder starts empty every time and file
// names can be used again from test to test.
class Colours : public ::testing::Test {
  protected:
    test::TempTree Tree;
    const std::vector<uint8_t> P3 = test::MakeProfile(Space::DisplayP3);
    const std::vector<uint8_t> Adobe = test::MakeProfile(Space::AdobeRgb);
    std::string Jpeg(const std::string& name, const std::vector<uint8_t>& icc, int parts = 1,
                     const test::App2Parts& layout = {}) {
        return Tree.File(name, test::JpegWithProfile(icc, parts, layout));
    }
};

TEST_F(Colours, JpegProfilePartsAreJoinedOnlyWhenTheSetIsWhole) {
    struct Case {
        const char* What;
        int Parts;
        // The layout lists the part numbers in the order they stand in the file, and an empty one
        // keeps the normal order. In the last case the extra 2 is the count the parts claim, while
        // three of them are present.
        test::App2Parts Layout;
        bool Kept;
    } cases[] = {
        {"one part", 1, {}, true},
        {"three in order", 3, {}, true},
        {"three out of order", 3, {{3, 1, 2}}, true},
        {"the second missing", 3, {{1, 3}}, false},
        {"the second twice", 3, {{1, 2, 2, 3}}, false},
        {"more parts than the count", 3, {{1, 2, 3}, 2}, false},
    };
    for (const Case& c : cases) {
        // With no display nothing is converted, but the profile is still read into Colour, and
        // that is all this test needs.
        const Loaded l = Load(Jpeg("parts.jpg", P3, c.Parts, c.Layout), nullptr);
        ASSERT_TRUE(l.Result.IsDone()) << c.What;
        // Comparing with the whole of P3 also proves the order of joining: parts stored as 3, 1, 2
        // must come out as 1, 2, 3. A broken set has to leave no profile at all, not a partial
        // one, and a reason in Dropped.
        EXPECT_EQ(l.Colour.Icc == P3, c.Kept) << c.What;
        EXPECT_EQ(l.Colour.Icc.empty(), !c.Kept) << c.What;
        EXPECT_EQ(l.Colour.Dropped.empty(), c.Kept) << c.What << ": " << l.Colour.Dropped;
    }
}

TEST_F(Colours, PngProfileIsInflatedWithinItsBound) {
    std::vector<uint8_t> corrupt = test::Deflate(P3);
    corrupt.resize(corrupt.size() / 2); // cut: the stream never ends
    // One byte past the bound. Zeros deflate to very little, so it is the inflated size that must
    // be refused, not the size of the chunk.
    std::vector<uint8_t> huge(MostProfileBytes + 1, 0);
    struct Case {
        const char* What;
        std::vector<uint8_t> Chunk;
        bool Kept;
    } cases[] = {
        {"whole", test::Deflate(P3), true},
        {"cut short", corrupt, false},
        {"not zlib", {1, 2, 3, 4, 5, 6}, false},
        {"inflates past the bound", test::Deflate(huge), false},
    };
    for (const Case& c : cases) {
        const Loaded l = Load(Tree.File("chunk.png", test::PngWithChunk(c.Chunk)), nullptr);
        ASSERT_TRUE(l.Result.IsDone()) << c.What;
        EXPECT_EQ(l.Colour.Icc == P3, c.Kept) << c.What;
        EXPECT_EQ(l.Colour.Dropped.empty(), c.Kept) << c.What;
    }
}

// The same pixels with and without the profile: the tagged one shows what
// lcms2 makes of the untagged one's decoded pixels.
TEST_F(Colours, TaggedPicturesShowLcmsTransformOfTheirDecodedPixels) {
    struct Case {
        const char* What;
        bool Png;
        Space Picture;
        std::vector<uint8_t> DisplayIcc;
    } cases[] = {
        {"P3 JPEG, sRGB display", false, Space::DisplayP3, {}},
        {"Adobe RGB JPEG, sRGB display", false, Space::AdobeRgb, {}},
        {"P3 PNG, sRGB display", true, Space::DisplayP3, {}},
        {"Adobe RGB PNG, sRGB display", true, Space::AdobeRgb, {}},
        {"P3 JPEG, Adobe RGB display", false, Space::DisplayP3, Adobe},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t>& icc = c.Picture == Space::DisplayP3 ? P3 : Adobe;
        // The JPEGs carry their profile in two parts, so the joining is exercised on the way to
        // the shown pixels too.
        const std::string tagged =
            c.Png ? Tree.File("t.png", test::PngWithProfile(icc)) : Jpeg("t.jpg", icc, 2);
        const std::string plain =
            c.Png ? Tree.File("u.png", test::PngWithProfile({})) : Jpeg("u.jpg", {});
        const Loaded shown = Load(tagged, Display(c.DisplayIcc));
        const Loaded decoded = Load(plain, nullptr);
        ASSERT_TRUE(shown.Result.IsDone()) << c.What;
        EXPECT_EQ(shown.Messages, "") << c.What;
        // The reference starts from the decoded pixels of the untagged file. Both files lose the
        // same detail to JPEG, so what is left to differ is the colour conversion.
        const std::vector<uint8_t> want = test::Reference(icc, c.DisplayIcc, decoded.Bgr);
        // If the transform changed nothing, a viewer that ignored profiles would pass as well.
        ASSERT_NE(want, decoded.Bgr) << c.What << ": the profiles make no difference";
        EXPECT_TRUE(Near(shown.Bgr, want)) << c.What;
    }
}

TEST_F(Colours, UntaggedPicturesAreShownAsDecodedOnAnSrgbDisplayAndConvertedOnAnother) {
    const std::string plain = Jpeg("u.jpg", {});
    const Loaded decoded = Load(plain, nullptr);
    // The match is exact, without the usual tolerance: from sRGB to sRGB no pixel may be touched,
    // not even by rounding.
    EXPECT_EQ(Load(plain, Display()).Bgr, decoded.Bgr);
    EXPECT_TRUE(Near(Load(plain, Display(Adobe)).Bgr, test::Reference({}, Adobe, decoded.Bgr)));
}

TEST_F(Colours, DamagedProfileShowsThePictureUntaggedWithOneLine) {
    std::vector<uint8_t> damaged = P3;
    damaged.resize(200); // the header claims more than there is
    // This profile is intact, but it describes grey, which does not fit a colour picture.
    std::vector<uint8_t> notRgb = test::MakeGreyProfile();
    const Loaded decoded = Load(Jpeg("u.jpg", {}), nullptr);
    for (const auto& icc : {damaged, notRgb}) {
        const Loaded l = Load(Jpeg("d.jpg", icc, 1), Display());
        ASSERT_TRUE(l.Result.IsDone());
        EXPECT_EQ(l.Bgr, decoded.Bgr);
        // One line end means one message, whatever is wrong with the profile.
        EXPECT_EQ(std::count(l.Messages.begin(), l.Messages.end(), '\n'), 1) << l.Messages;
        EXPECT_NE(l.Messages.find("colour profile"), std::string::npos) << l.Messages;
    }
    // A broken set of parts is told the same way.
    const Loaded parts = Load(Jpeg("p.jpg", P3, 3, {{1, 3}}), Display());
    // The pixels match the untagged picture exactly: a set with a gap must not lead to a partial
    // conversion.
    EXPECT_EQ(parts.Bgr, decoded.Bgr);
    EXPECT_NE(parts.Messages.find("part 2 of 3 is missing"), std::string::npos) << parts.Messages;
}

// A grey JPEG keeps its 8-bit form: its colour table is what is converted.
TEST_F(Colours, GreyPictureWithGreyProfileHasItsTableConverted) {
    const std::vector<uint8_t> grey = test::MakeGreyProfile();
    const std::string file = Tree.File("g.jpg", test::JpegWithProfile(grey, 1, {}, true));
    GraphDataClass v;
    v.AddArgument(file);
    v.SelectFirst();
    // Load cannot be used here, as it copies three bytes a pixel, while this picture has one index
    // a pixel and the result lies in the colour table.
    LoadRequest r = v.CurrentRequest();
    r.Display = Display();
    PictureBuffer b;
    ASSERT_TRUE(v.LoadCurrent(b, r).IsDone());
    // In a bitmap's info header the bit count stands 14 bytes in.
    ASSERT_EQ(b.Data()[pic::Info + 14], 8); // still indexes into the table
    cmsHPROFILE from = cmsOpenProfileFromMem(grey.data(), cmsUInt32Number(grey.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    // NOOPTIMIZE keeps lcms2 from replacing the profile's curves with precalculated tables, which
    // would make the reference itself less exact.
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_GRAY_8, to, TYPE_BGR_8, INTENT_PERCEPTUAL,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
    uint8_t levels[256], want[256 * 3];
    for (int i = 0; i < 256; ++i)
        levels[i] = uint8_t(i);
    // One byte goes in and three come out for each level, so want becomes the expected table for
    // all 256 indexes.
    cmsDoTransform(t, levels, want, 256);
    cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    std::vector<uint8_t> got, expected(want, want + sizeof want);
    for (int i = 0; i < 256; ++i) {
        // A table entry takes four bytes, of which the first three are blue, green and red. The
        // fourth is left out of the comparison.
        const uint8_t* entry = b.Data() + pic::ColourTable + i * 4;
        got.insert(got.end(), entry, entry + 3);
    }
    ASSERT_NE(expected[128 * 3], 128); // the profile's curve is not sRGB's
    EXPECT_TRUE(Near(got, expected));
    // Untagged on another display: its levels are sRGB's neutral colours.
    r.FileName = Tree.File("u.jpg", test::JpegWithProfile({}, 1, {}, true));
    r.Display = Display(Adobe);
    // The same buffer is loaded again, so the new table has to replace the converted one
    // completely.
    ASSERT_TRUE(v.LoadCurrent(b, r).IsDone());
    const uint8_t* mid = b.Data() + pic::ColourTable + 128 * 4;
    EXPECT_TRUE(Near({mid, mid + 3}, test::Reference({}, Adobe, {128, 128, 128})));
}

TEST_F(Colours, EachPairOfProfilesMakesOneTransform) {
    const std::string tagged = Jpeg("t.jpg", Adobe, 1);
    // Earlier tests in the same process may have moved the counter, so differences are checked and
    // not its value. Adobe RGB to P3 is a pair no other test here uses; one that did could leave
    // the transform ready, and the first load would then add nothing.
    const int before = TransformsMade();
    const Loaded first = Load(tagged, Display(P3));
    EXPECT_EQ(TransformsMade(), before + 1);
    // This load has its own reader and buffer, so the transform must be kept somewhere that
    // outlives a single load.
    EXPECT_EQ(Load(tagged, Display(P3)).Bgr, first.Bgr);
    EXPECT_EQ(TransformsMade(), before + 1);
}

// The matrix-shaper path against lcms2 over a cube of colours in steps of 3,
// with the dark end in steps of 1, where the curves are steepest.
TEST_F(Colours, EveryColourIsWithinOneOfLcms) {
    std::vector<uint8_t> cube;
    const auto levels = [] {
        std::vector<int> l;
        // The levels are 0 to 16 one by one, then 19, 22 and so on up to 253. The loop steps over
        // 255, which is added after it, making 97 levels.
        for (int v = 0; v < 256; v += v < 16 ? 1 : 3)
            l.push_back(v);
        l.push_back(255);
        return l;
    }();
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                cube.insert(cube.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    // The 97 levels give 97 * 97 * 97 = 912673 colours, which fill 912 rows of 1000. The resize
    // below drops the 673 left over, as they would not fill a row.
    const int32_t width = 1000, height = int32_t(cube.size() / 3 / width);
    cube.resize(size_t(width) * height * 3);
    struct Case {
        const char* What;
        std::vector<uint8_t> From, To;
    } cases[] = {{"P3 on sRGB", P3, {}},
                 {"Adobe RGB on sRGB", Adobe, {}},
                 {"sRGB on Adobe RGB", {}, Adobe},
                 {"P3 on Adobe RGB", P3, Adobe}};
    for (const Case& c : cases) {
        PictureBuffer b;
        b.PrepareBitmap24(width, height, LoadLimit());
        b.TableUse = ColourTableUse::Unused;
        const int64_t row = (int64_t(width) * 3 + 3) & ~3;
        // Rows go in and come out in memory order, so it does not matter here which end of the
        // picture is the top.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(b.Bits() + y * row, cube.data() + size_t(y) * width * 3, size_t(width) * 3);
        PictureColour colour;
        colour.Icc = c.From;
        if (c.From.empty()) colour.Primaries = 1; // tagged as sRGB by its numbers
        ASSERT_EQ(ManageColours(b, colour, DisplayColours{c.To}), "") << c.What;
        std::vector<uint8_t> got;
        for (int32_t y = 0; y < height; ++y)
            got.insert(got.end(), b.Bits() + y * row, b.Bits() + y * row + width * 3);
        EXPECT_TRUE(Near(got, test::Reference(c.From, c.To, cube))) << c.What;
    }
}

// A large picture is converted in bands on several threads: the same as on one.
TEST_F(Colours, ThreadsConvertTheSameAsOne) {
    constexpr int32_t W = 1001, H = 1200; // rows with padding, several bands
    PictureColour colour;
    colour.Icc = P3;
    std::vector<uint8_t> results[2];
    for (int i = 0; i < 2; ++i) {
        PictureBuffer b;
        b.PrepareBitmap24(W, H, LoadLimit());
        b.TableUse = ColourTableUse::Unused;
        // Both rounds start from the same bytes, padding included. The k / 4099 term shifts the
        // pattern slowly, so that it does not simply repeat every 256 bytes.
        for (int64_t k = 0; k < b.BitsLength; ++k)
            b.Bits()[k] = uint8_t(k * 7 + k / 4099);
        // An empty result means success. The last argument is the number of threads: one in the
        // first round, eight in the second.
        EXPECT_EQ(ManageColours(b, colour, DisplayColours{}, i == 0 ? 1 : 8), "");
        results[i].assign(b.Bits(), b.Bits() + b.BitsLength);
    }
    // The padding is compared too: a row is 3003 bytes of pixels and one more to reach 3004, and
    // the bands must treat that byte alike.
    EXPECT_TRUE(results[0] == results[1]);
}

} // namespace
} // namespace qel
