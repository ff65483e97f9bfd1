// The HEIF reader against libheif's own decode: pictures heif-enc made here,
// and grids and transformations assembled box by box from its coded tiles.
#include "core/HeifReader.h"
#include "tests/formats/Fixtures.h"
#include "tests/formats/Refusals.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::test;

namespace {

// Synthetic gradients go through Encode as PNG files to heif-enc, LoadHeif decodes the result into
// the fixture's buffer, and LargestDifference compares that buffer with LibHeif's decode of the
// same file. The grid test reduces encoded files to tiles with HeifTileOf and lays them out again
// with HeifGrid, while the last test cuts or misdeclares files and expects a refusal. Source ramps
// red and alpha along x and green along y, so a turn or a mirroring changes the pixels; it divides
// by the size less one, so both sides must be at least 2.
Rgba Source(int width, int height, int bits, int seed = 0) {
    const int top = (1 << bits) - 1;
    return MakeRgba(width, height, bits, [&](int x, int y, uint16_t* s) {
        s[0] = uint16_t(top * x / (width - 1));
        s[1] = uint16_t(top * y / (height - 1));
        // Blue is a pattern of 8 × 8 blocks in four levels, shifted by the seed modulo 4: at 8
        // bits, block (1, 0) is 255 * 1 / 3 = 85 with seed 0 and 170 with seed 1.
        s[2] = uint16_t(top * ((x / 8 + y / 8 + seed) % 4) / 3);
        s[3] = uint16_t(top * x / (width - 1));
    });
}

class HeifReader : public ::testing::Test {
  protected:
    std::string Encode(const Rgba& source, bool alpha, std::vector<std::string> options) {
        // The count goes up once here and is reused for the output, so in3.png becomes out3.heic
        // and files of earlier calls stay in place.
        const std::string png = T.File("in" + std::to_string(++Count) + ".png", Png(source, alpha));
        const std::string heic = T.Path("out" + std::to_string(Count) + ".heic");
        std::vector<std::string> args{"heif-enc"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {png, "-o", heic});
        Tool(T, args);
        return heic;
    }
    TempTree T;
    // One buffer serves every load of a test, so each load has to replace the picture of the case
    // before.
    PictureBuffer Buffer;
    int Count = 0;
};

} // namespace

TEST_F(HeifReader, MatchesTheLibrarysDecode) {
    struct Case {
        const char* what;
        // The depth of the source PNG, not of the coded picture: the 10-bit cases hand heif-enc
        // 16-bit samples.
        int bits;
        bool alpha;
        int tolerance; // 10-bit: rounded here, cut to 8 bits (alpha too) by libheif in the
                       // reference
    } cases[] = {{"8-bit", 8, false, 0},
                 {"8-bit with alpha", 8, true, 0},
                 {"10-bit", 16, false, 1},
                 {"10-bit with alpha", 16, true, 2}};
    for (const Case& c : cases) {
        const std::string file = Encode(Source(64, 40, c.bits), c.alpha, {"-q", "80"});
        // Three different bytes, so channels swapped while composing alpha would show.
        const uint32_t background = 0x30A050;
        const LoadResult r = LoadHeif(Buffer, PlainRequest(file, background));
        ASSERT_TRUE(r.IsDone()) << c.what << ": " << r.Reason;
        EXPECT_LE(LargestDifference(Buffer, OnBackground(LibHeif(file), background)), c.tolerance)
            << c.what;
    }
}

TEST_F(HeifReader, AssemblesGridsAndAppliesTheirTransformations) {
    // Tiles of 64 × 64 in 3 columns and 2 rows; the picture cuts the last ones.
    std::vector<HeifTile> tiles;
    // Each tile is coded on its own with its own seed.
    for (int i = 0; i < 6; ++i)
        tiles.push_back(HeifTileOf(Slurp(Encode(Source(64, 64, 8, i), false, {"-q", "90"}))));
    struct Case {
        // The angle counts quarter turns, so 1 and 3 swap the sides. At 150 × 100 the last column
        // keeps 150 - 128 = 22 pixels of its 64 and the last row 100 - 64 = 36.
        int columns, rows, width, height, angle, mirror;
    } cases[] = {
        {3, 2, 150, 100, -1, -1}, {3, 2, 192, 128, 1, -1}, {3, 2, 150, 100, 3, 0},
        {3, 2, 150, 100, -1, 1},  {1, 1, 64, 64, 2, -1},
    };
    for (const Case& c : cases) {
        const std::vector<HeifTile> used(tiles.begin(), tiles.begin() + c.columns * c.rows);
        const std::string file = T.File(
            "grid.heic", HeifGrid(used, c.columns, c.rows, c.width, c.height, c.angle, c.mirror));
        const LoadResult r = LoadHeif(Buffer, PlainRequest(file));
        const std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                                 " irot " + std::to_string(c.angle) + " imir " +
                                 std::to_string(c.mirror);
        ASSERT_TRUE(r.IsDone()) << what << ": " << r.Reason;
        const Rgba want = LibHeif(file);
        // Checks the reference itself: had the turn not reached the file, both decoders would
        // agree on an unturned picture and the comparison below would still pass.
        EXPECT_EQ(want.Width, c.angle == 1 || c.angle == 3 ? c.height : c.width) << what;
        EXPECT_EQ(LargestDifference(Buffer, want), 0) << what;
    }
}

TEST_F(HeifReader, RefusesWhatItCannotShow) {
    const std::string file = Encode(Source(64, 40, 8), false, {"-q", "50"});
    const std::string whole = Slurp(file);
    const HeifTile tile = HeifTileOf(whole);
    LoadRequest small = PlainRequest(file);
    // One less than the picture's 2,560 pixels, so the limit is tested right at its edge.
    small.MaxPixels = 64 * 40 - 1;
    ExpectRefusals(
        LoadHeif, Buffer,
        {
            {"beyond the pixel limit", small, "too large"},
            // A grid of one small tile that declares 50,000 × 50,000 pixels.
            {"a gigapixel grid",
             PlainRequest(T.File("giga.heic", HeifGrid({tile, tile}, 2, 1, 50000, 50000))),
             "too large"},
            // A grid whose declared size is small but whose description asks
            // libheif for a canvas of 65535 × 65493 (a fuzzer's find).
            {"a grid describing a larger canvas than it declares",
             PlainRequest(T.File("canvas.heic",
                                 [&] {
                                     std::string f = HeifGrid({tile, tile}, 2, 1, 128, 40);
                                     const size_t idat = f.find("idat");
                                     // Past the four letters of the type come four bytes of
                                     // version, flags, rows and columns; the next four are the
                                     // grid's width and height, 16 bits each, big-endian. FF FF
                                     // and FF D5 make 65535 and 65493, while the size declared
                                     // outside idat stays 128 × 40.
                                     return f.replace(idat + 4 + 4, 4, "\xFF\xFF\xFF\xD5");
                                 }())),
             "too large"},
            {"cut in its coded data",
             PlainRequest(T.File("cut.heic", whole.substr(0, whole.size() - 200))), ""},
            {"cut in its boxes", PlainRequest(T.File("head.heic", whole.substr(0, 80))), ""},
            {"no such file", PlainRequest(T.Path("missing.heic")),
             "Cannot open file " + T.Path("missing.heic")},
        });
}
