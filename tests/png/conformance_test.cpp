// PngSuite and the MNG samples against libpng's raw samples with the viewer's
// rules applied (high bytes, no alpha, tRNS or bKGD, file gamma, display gamma).
#include "png/MiNG.h"
#include "tests/png/TestPng.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace qel;
using namespace pngtest;

namespace {

const std::string Suite = std::string(QEL_CORPUS) + "/pngsuite/png/";
const std::string Mng = std::string(QEL_CORPUS) + "/mng/";

// Takes the text before the first tab of each index line; a line without a tab is taken whole. A
// missing index gives an empty list, not an error, so callers check the count.
std::vector<std::string> SuiteFiles() {
    std::ifstream index(std::string(QEL_CORPUS) + "/pngsuite/index.tsv");
    std::vector<std::string> names;
    for (std::string line; std::getline(index, line);)
        if (!line.empty() && line[0] != '#') names.push_back(line.substr(0, line.find('\t')));
    return names;
}

// Takes every pixel through the per-pixel PutPixel instead of the row store.
class PerPixelDecoder : public tMingBMPObject {
  public:
    using tMingBMPObject::tMingBMPObject;

  protected:
    // The qualified name passes over the row store of tMingBMPObject and also keeps this call from
    // recursing into itself.
    void EmitRow() override { tMiNGObject::EmitRow(); }
};

// The ASSERT lines leave this helper but not the calling test, so a loop over files goes on after
// a mismatch. If no byte differs, diff ends up equal to the size.
void ExpectSameBits(const Loaded& got, const Loaded& want, const std::string& what) {
    ASSERT_EQ(got.Width, want.Width) << what;
    ASSERT_EQ(got.Height, want.Height) << what;
    ASSERT_EQ(got.Bits.size(), want.Bits.size()) << what;
    size_t diff = 0;
    while (diff < got.Bits.size() && got.Bits[diff] == want.Bits[diff])
        ++diff;
    EXPECT_EQ(diff, got.Bits.size()) << what << ": first difference at byte " << diff;
}

} // namespace

TEST(PngSuite, ValidFilesMatchTheReference) {
    const auto names = SuiteFiles();
    // Without this a missing or short index would let the loops below pass having compared little
    // or nothing.
    ASSERT_GT(names.size(), 170u);
    int matched = 0;
    for (long double gamma : {1.0L, 2.2L}) {
        BitmapViewClass viewer;
        viewer.Gamma = gamma;
        // The tables are built after Gamma is set and then handed to the decoder. The reference
        // reads the same GammaTable, so both sides apply one display gamma.
        viewer.BuildGammaTables();
        viewer.PassGammaToDecoder();
        for (const std::string& name : names) {
            // Names beginning with x are the damaged files, which CorruptFiles covers.
            if (name[0] == 'x') continue;
            const auto want = Reference(Suite + name, viewer.GammaTable);
            ASSERT_TRUE(want) << name;
            const Loaded got = Load(viewer, Suite + name);
            EXPECT_TRUE(got.Result.IsDone()) << name << ": " << got.Result.Reason;
            ExpectSameBits(got, *want, name + " at gamma " + std::to_string(double(gamma)));
            ++matched;
        }
    }
    // 161 valid files in each of the two gamma rounds, 322 in all; a file dropped from the index
    // shows up here.
    EXPECT_EQ(matched, 2 * 161);
}

TEST(PngSuite, PerPixelStoreWritesTheSameBytes) {
    BitmapViewClass rows, pixels;
    for (auto* v : {&rows, &pixels}) {
        v->Gamma = 2.2L;
        v->BuildGammaTables();
    }
    // The old decoder is deleted because its pointer is overwritten next. The new one writes into
    // the same viewer's picture buffer, and gamma is passed on after the swap so that it reaches
    // the new decoder.
    delete pixels.Decoder;
    pixels.Decoder = new PerPixelDecoder(pixels.Picture.Data());
    rows.PassGammaToDecoder();
    pixels.PassGammaToDecoder();
    for (const std::string& name : SuiteFiles()) {
        if (name[0] == 'x') continue;
        const Loaded a = Load(rows, Suite + name), b = Load(pixels, Suite + name);
        ExpectSameBits(a, b, name);
    }
}

TEST(PngSuite, CorruptFiles) {
    // The readable ones decode like their intact twins: the signature is not
    // consulted and CRCs are not checked.
    const std::map<std::string, std::string> twins = {
        {"xs1n0g01.png", "basn0g01.png"}, {"xs2n0g01.png", "basn0g01.png"},
        {"xs4n0g01.png", "basn0g01.png"}, {"xs7n0g01.png", "basn0g01.png"},
        {"xcsn0g01.png", "basn0g01.png"}, {"xhdn0g08.png", "basn0g08.png"},
        {"xcrn0g04.png", "basn0g04.png"}, // only its signature was changed
    };
    const std::map<std::string, std::string> failed = {
        {"xc1n0g08.png", "unsupported colour type and bit depth"},
        {"xc9n2c08.png", "unsupported colour type and bit depth"},
        {"xd0n2c08.png", "unsupported colour type and bit depth"},
        {"xd3n2c08.png", "unsupported colour type and bit depth"},
        {"xd9n2c08.png", "unsupported colour type and bit depth"},
        {"xdtn0g01.png", "image data ends early"},
    };
    // One viewer takes every file in turn, so a load that fails must not spoil the next one.
    BitmapViewClass viewer;
    int readable = 0, refused = 0, partial = 0;
    for (const std::string& name : SuiteFiles()) {
        if (name[0] != 'x') continue;
        const Loaded got = Load(viewer, Suite + name);
        if (auto twin = twins.find(name); twin != twins.end()) {
            ASSERT_TRUE(got.Result.IsDone()) << name << ": " << got.Result.Reason;
            // The twin can go through the same viewer because got already holds its own copy of
            // the bits.
            const Loaded want = Load(viewer, Suite + twin->second);
            ExpectSameBits(got, want, name);
            ++readable;
        } else if (auto f = failed.find(name); f != failed.end()) {
            EXPECT_TRUE(got.Result.IsFailed()) << name;
            EXPECT_EQ(got.Result.Reason, f->second) << name;
            ++refused;
        } else {
            // Damaged by text conversion: whatever comes out is not "done".
            EXPECT_FALSE(got.Result.IsDone()) << name;
            EXPECT_FALSE(got.Result.Reason.empty()) << name;
            // Both failed and partial are accepted here; the counts are kept for the summary line.
            got.Result.IsFailed() ? ++refused : ++partial;
        }
    }
    // The two maps name 7 and 6 files. With all of them in the index, a total of 14 leaves one for
    // the last branch.
    EXPECT_EQ(readable + refused + partial, 14);
    std::cout << "corrupt files: " << readable << " readable, " << refused << " failed, " << partial
              << " partial\n";
}

TEST(MngSamples, FirstEmbeddedImageShows) {
    const struct {
        const char *mng, *first;
    } cases[] = {
        {"qt/animation.mng", "animation.first.png"},
        {"qt/ball.mng", "ball.first.png"},
        {"qt/fire.mng", "fire.first.png"},
        {"qt/dutch.mng", "dutch.first.png"},
        {"generated/im_two_frames.mng", "im_two_frames.first.png"},
        {"generated/wrap_basi3p08.mng", "wrap_basi3p08.first.png"},
        {"generated/wrap_basn6a16.mng", "wrap_basn6a16.first.png"},
    };
    BitmapViewClass viewer;
    for (const auto& c : cases) {
        // libpng decodes the separate PNG while the viewer gets the whole MNG, so equal bits mean
        // the walk stopped at the right image. No gamma is set here, so the viewer's initial table
        // serves both sides.
        const auto want = Reference(Mng + "first-png/" + c.first, viewer.GammaTable);
        ASSERT_TRUE(want) << c.first;
        const Loaded got = Load(viewer, Mng + c.mng);
        EXPECT_TRUE(got.Result.IsDone()) << c.mng << ": " << got.Result.Reason;
        ExpectSameBits(got, *want, c.mng);
    }
    // These run after successful loads on the same viewer, so a result or picture left from an
    // earlier file must not pass for success.
    for (const char* bad :
         {"qt/corrupt.mng", "generated/im_testorig.jng", "generated/im_alpha.jng"}) {
        const Loaded got = Load(viewer, Mng + bad);
        EXPECT_TRUE(got.Result.IsFailed()) << bad << ": " << got.Result.Reason;
    }
}
