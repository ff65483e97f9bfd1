// The TIFF reader against libtiff's own RGBA decode.
#include "core/MkBMP.h"
#include "core/TiffReader.h"
#include "tests/formats/MakePictures.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempTree.h"
#include "tests/support/UprightPixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace qel;
using qel::test::TiffPage;
using qel::test::UprightPixel;

namespace {

// Each test describes pages as TiffPage values whose Sample function yields every stored sample,
// writes them with WriteTiff and loads them with LoadTiff. Pixels are then checked against libtiff
// through LibraryDecode and Reference, or, at depths libtiff's RGBA interface refuses, against
// Expected, which works from the same Sample function. RequestFor puts this background into each
// request, and Reference and Expected compose on it too, so all three must use the same constant.
// Further tests cover orientation, files of several pages, and cut files that load only in part.
constexpr uint32_t Background = 0x405060;

// Starts from the request JpegViewClass makes for a TIFF file and replaces only its background.
LoadRequest RequestFor(const std::string& file) {
    JpegViewClass v;
    LoadRequest r = v.Request(file, PictureKinds::Tiff);
    r.Background = Background;
    return r;
}

// The bit count sits 14 bytes into a BMP info header. It is a 16-bit little-endian field, but 8
// and 24 fit in its low byte.
int BitCount(const PictureBuffer& b) {
    return b.Data()[pic::Info + 14];
}

// Samples that differ from pixel to pixel and sample to sample; alpha (the
// last of 2 or 4) a ramp.
template <int Bits, int Samples> uint32_t Varied(uint32_t x, uint32_t y, uint32_t s) {
    const uint32_t top = (1u << Bits) - 1;
    // The ramp ends at x = 36, the last column of the 37-pixel pages used here: 8-bit alpha is 0
    // at x = 0, 127 at 18 and 255 at 36. A wider page would run past the top value.
    if ((Samples == 2 || Samples == 4) && s == Samples - 1) return x * top / 36;
    // The product wraps at 32 bits and the remainder keeps its low bits: at 8 bits x = 1, y = 0, s
    // = 0 gives 149. At 1 bit only the parity of x + y + s is left, a checkerboard.
    return (x * 37 + y * 101 + s * 53) * 2654435761u % (top + 1);
}

// Premultiplied samples: no colour above its alpha.
uint32_t Associated(uint32_t x, uint32_t y, uint32_t s) {
    // Colours are scaled down by this alpha and rounded down: at x = 18 alpha is 127, so no colour
    // exceeds 127.
    const uint32_t a = x * 255 / 36;
    return s == 3 ? a : Varied<8, 4>(x, y, s) * a / 255;
}

std::vector<uint16_t> Palette(int bits) {
    // A TIFF colour map holds all reds, then all greens, then all blues, 16 bits each: 48 entries
    // for 4 bits.
    std::vector<uint16_t> map(size_t(3) << bits);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = uint16_t(i * 40503u);
    // The odd multiplier, cut to 16 bits, keeps all entries distinct: entry 1 is 40503, entry 2 is
    // 81006 - 65536 = 15470.
    return map;
}

// libtiff's own decode, upright, composed on the background: its RGBA is
// premultiplied, but for grey with alpha, which it hands out as stored.
uint32_t Reference(const std::vector<uint32_t>& raster, uint32_t w, uint32_t x, uint32_t y,
                   bool straight) {
    const uint32_t p = raster[y * w + x];
    const unsigned a = TIFFGetA(p);
    auto mix = [&](unsigned c, unsigned bg) {
        // Stored colour is scaled by alpha here, premultiplied colour already is. With alpha 127
        // on background 64, stored 200 and premultiplied 100 both give 132. Adding 127 before the
        // division rounds to nearest.
        return straight ? (c * a + bg * (255 - a) + 127) / 255 : c + (bg * (255 - a) + 127) / 255;
    };
    return mix(TIFFGetR(p), Background >> 16 & 255) << 16 |
           mix(TIFFGetG(p), Background >> 8 & 255) << 8 | mix(TIFFGetB(p), Background & 255);
}

std::vector<uint32_t> LibraryDecode(const std::string& file, uint32_t& w, uint32_t& h) {
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) throw std::runtime_error("TIFFOpen");
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
    // Top-left orientation puts row 0 first, which Reference relies on when it indexes y * w + x.
    // The last argument stops at the first error, so a half-read raster never serves as reference.
    const int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
    // Closed before the result is checked, so the throw below leaves no open handle.
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("TIFFReadRGBAImageOriented");
    return raster;
}

// Returns a signed int so that the difference of two channels can go below zero before std::abs.
int Channel(uint32_t c, int shift) {
    return int(c >> shift & 255);
}

} // namespace

TEST(TiffReader, EveryLayoutAsTheLibraryDecodesIt) {
    test::TempTree t;
    auto page = [](uint16_t bits, uint16_t samples, uint16_t photometric,
                   uint32_t (*sample)(uint32_t, uint32_t, uint32_t)) {
        TiffPage p;
        p.Width = 37;
        p.Height = 21;
        p.Bits = bits;
        p.Samples = samples;
        p.Photometric = photometric;
        p.Sample = sample;
        return p;
    };
    struct Case {
        const char* what;
        TiffPage page;
        // True for grey without alpha only: composing on a coloured background turns grey with
        // alpha into colour.
        bool grey;     // the 8-bit form
        int tolerance; // un-premultiplying rounds
    } cases[] = {
        {"grey 1-bit", page(1, 1, PHOTOMETRIC_MINISBLACK, Varied<1, 1>), true, 0},
        {"white-is-zero 1-bit", page(1, 1, PHOTOMETRIC_MINISWHITE, Varied<1, 1>), true, 0},
        {"grey 4-bit", page(4, 1, PHOTOMETRIC_MINISBLACK, Varied<4, 1>), true, 0},
        {"grey 8-bit", page(8, 1, PHOTOMETRIC_MINISBLACK, Varied<8, 1>), true, 0},
        {"grey 16-bit", page(16, 1, PHOTOMETRIC_MINISBLACK, Varied<16, 1>), true, 0},
        {"grey with alpha", page(8, 2, PHOTOMETRIC_MINISBLACK, Varied<8, 2>), false, 1},
        {"palette 4-bit", page(4, 1, PHOTOMETRIC_PALETTE, Varied<4, 1>), false, 0},
        {"palette 8-bit", page(8, 1, PHOTOMETRIC_PALETTE, Varied<8, 1>), false, 0},
        {"RGB 8-bit strips", page(8, 3, PHOTOMETRIC_RGB, Varied<8, 3>), false, 0},
        {"RGB 16-bit", page(16, 3, PHOTOMETRIC_RGB, Varied<16, 3>), false, 0},
        {"RGB tiles", page(8, 3, PHOTOMETRIC_RGB, Varied<8, 3>), false, 0},
        {"RGB planes", page(8, 3, PHOTOMETRIC_RGB, Varied<8, 3>), false, 0},
        {"RGB LZW", page(8, 3, PHOTOMETRIC_RGB, Varied<8, 3>), false, 0},
        {"RGB deflate tiles", page(8, 3, PHOTOMETRIC_RGB, Varied<8, 3>), false, 0},
        {"RGBA unassociated", page(8, 4, PHOTOMETRIC_RGB, Varied<8, 4>), false, 1},
        {"RGBA associated", page(8, 4, PHOTOMETRIC_RGB, Associated), false, 1},
        {"CMYK", page(8, 4, PHOTOMETRIC_SEPARATED, Varied<8, 3>), false, 0},
    };
    // The loop completes each page from words in its name, so renaming a row can change what it
    // tests.
    for (Case& c : cases) {
        TiffPage& p = c.page;
        const std::string what = c.what;
        if (p.Photometric == PHOTOMETRIC_PALETTE) p.Map = Palette(p.Bits);
        // Neither 37 nor 21 is a multiple of 16, so the tiles on the right and bottom edges reach
        // beyond the picture.
        if (what.find("tiles") != std::string::npos) p.Tile = 16;
        if (what.find("planes") != std::string::npos) p.Planar = PLANARCONFIG_SEPARATE;
        if (what.find("LZW") != std::string::npos) p.Compression = COMPRESSION_LZW;
        if (what.find("deflate") != std::string::npos) p.Compression = COMPRESSION_ADOBE_DEFLATE;
        if (what == "RGBA unassociated") p.ExtraAlpha = EXTRASAMPLE_UNASSALPHA;
        if (what == "RGBA associated") p.ExtraAlpha = EXTRASAMPLE_ASSOCALPHA;
        if (what == "grey with alpha") p.ExtraAlpha = EXTRASAMPLE_UNASSALPHA;
        // The CMYK row takes its samples from Varied<8, 3>, not <8, 4>, so the fourth ink varies
        // like the others instead of becoming the alpha ramp.
        if (p.Photometric == PHOTOMETRIC_SEPARATED) p.InkSet = INKSET_CMYK;
        const std::string file = t.Path("a.tif");
        test::WriteTiff(file, {p});
        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> raster = LibraryDecode(file, w, h);
        PictureBuffer b;
        const LoadResult r = LoadTiff(b, RequestFor(file));
        ASSERT_TRUE(r.IsDone()) << c.what << ": " << r.Reason;
        EXPECT_EQ(BitCount(b), c.grey ? 8 : 24) << c.what;
        ASSERT_EQ(b.PictureWidth(), int32_t(w)) << c.what;
        ASSERT_EQ(b.PictureHeight(), int32_t(h)) << c.what;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t got = UprightPixel(b, int32_t(x), int32_t(y)),
                               want = Reference(raster, w, x, y, what == "grey with alpha");
                // Channels are compared one by one, since a difference of the packed values would
                // mix them.
                for (int shift : {0, 8, 16})
                    ASSERT_LE(std::abs(Channel(got, shift) - Channel(want, shift)), c.tolerance)
                        << c.what << " at " << x << "," << y << ": " << std::hex << got << " want "
                        << want;
            }
    }
}

// Every Orientation tag value turns the stored rows upright, 5 to 8 included
// (which the library's own reading does not turn).
TEST(TiffReader, OrientationTagTurnsThePictureUpright) {
    test::TempTree t;
    // Unequal sides, so a picture that should be turned but is not fails on its width.
    constexpr uint32_t W = 5, H = 3;
    for (uint16_t o = 1; o <= 8; ++o) {
        TiffPage p;
        p.Width = W;
        p.Height = H;
        p.Orientation = o;
        // Three rows in strips of two leave a short last strip, so the turning has to work across
        // strips.
        p.RowsPerStrip = 2;
        // Red tells the column and green the row, so all 15 pixels differ: stored (4, 2) is
        // 0xC8C807.
        p.Sample = [](uint32_t x, uint32_t y, uint32_t s) {
            return s == 0 ? x * 50 : s == 1 ? y * 100 : 7u;
        };
        const std::string file = t.Path("o.tif");
        test::WriteTiff(file, {p});
        PictureBuffer b;
        ASSERT_TRUE(LoadTiff(b, RequestFor(file)).IsDone()) << "orientation " << o;
        const bool turned = o >= 5;
        ASSERT_EQ(b.PictureWidth(), int32_t(turned ? H : W));
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // The loops walk the stored pixels and ask where each one lands, so the picture is
                // read at the upright place and the expected colour comes from the stored one.
                const test::Place u =
                    test::UprightPlace(int(o), int32_t(x), int32_t(y), int32_t(W), int32_t(H));
                EXPECT_EQ(UprightPixel(b, u.X, u.Y), x * 50 << 16 | y * 100 << 8 | 7)
                    << "orientation " << o << " stored " << x << "," << y;
            }
    }
}

TEST(TiffReader, FirstPageCutAndBrokenFiles) {
    test::TempTree t;
    TiffPage first, second;
    first.Width = 6;
    first.Height = 4;
    first.Sample = [](uint32_t, uint32_t, uint32_t s) { return s == 0 ? 255u : 0u; };
    second.Width = 9;
    second.Height = 9;
    // The second page is blue and 9 × 9 against a red 6 × 4, so both size and colour tell which
    // page was loaded.
    second.Sample = [](uint32_t, uint32_t, uint32_t s) { return s == 2 ? 255u : 0u; };
    const std::string pages = t.Path("pages.tif");
    test::WriteTiff(pages, {first, second});
    PictureBuffer b;
    ASSERT_TRUE(LoadTiff(b, RequestFor(pages)).IsDone());
    EXPECT_EQ(b.PictureWidth(), 6);
    EXPECT_EQ(UprightPixel(b, 5, 3), 0xFF0000u);

    // Half the strips point past the end: the first half shows, the rest is
    // the background's grey (this is the 8-bit form).
    const std::string cut = t.File("cut.tif", hostile::GreyTiff(200, 60, 3, 10));
    const LoadResult partial = LoadTiff(b, RequestFor(cut));
    ASSERT_EQ(partial.Status, LoadStatus::Partial) << partial.Reason;
    EXPECT_EQ(UprightPixel(b, 0, 0), 0x010101u);
    // Row 29 is the last one decoded. The formula gives 5801 * 7 % 251 + 1 = 197, that is 0xC5 in
    // each channel.
    EXPECT_EQ(UprightPixel(b, 1, 29), uint32_t((29 * 200 + 1) * 7 % 251 + 1) * 0x010101u);
    // The luma of the background 0x405060: 0.299 * 64 + 0.587 * 80 + 0.114 * 96 is about 77, or
    // 0x4D.
    EXPECT_EQ(UprightPixel(b, 0, 30), 0x4D4D4Du) << "the rows never decoded";

    // Lengths are given because both texts contain zero bytes. The first ends after the version;
    // the second points to a directory at offset 8 that has no entries.
    for (const std::string& bytes :
         {std::string("II*\0", 4), std::string("MM\0*\0\0\0\x08\0\0", 10)}) {
        const LoadResult r = LoadTiff(b, RequestFor(t.File("b.tif", bytes)));
        EXPECT_TRUE(r.IsFailed());
        EXPECT_FALSE(r.Reason.empty());
    }
}

namespace {

// The 8-bit rounding of a stored sample of bits.
unsigned To8(uint32_t v, int bits) {
    const uint32_t top = (1u << bits) - 1;
    // Half the divisor is added to round to nearest: 10-bit 512 gives (130560 + 511) / 1023 = 128.
    return (v * 255 + top / 2) / top;
}

// What a page at a depth the RGBA interface refuses shows at stored (x, y):
// its samples rounded to 8 bits, alpha composed on the background.
uint32_t Expected(const TiffPage& p, uint32_t x, uint32_t y) {
    // Grey pages repeat sample 0 in all three channels.
    const bool greyIn = p.Photometric != PHOTOMETRIC_RGB;
    const uint32_t top = (1u << p.Bits) - 1;
    unsigned c[3];
    for (uint32_t s = 0; s < 3; ++s) {
        uint32_t v = p.Sample(x, y, greyIn ? 0 : s);
        // Inverted at full depth, before rounding to 8 bits.
        if (p.Photometric == PHOTOMETRIC_MINISWHITE) v = top - v;
        c[s] = To8(v, p.Bits);
    }
    uint32_t out = 0;
    for (int s = 0; s < 3; ++s) {
        const unsigned bg = Background >> (16 - 8 * s) & 255;
        unsigned v = c[s];
        // An extra sample counts as alpha only when the page says so; with ExtraAlpha at zero the
        // fourth sample has no effect.
        if (p.ExtraAlpha) {
            const unsigned a = To8(p.Sample(x, y, p.Samples - 1u), p.Bits);
            // Associated colour already carries its alpha, so only the background's share is
            // scaled. The minimum keeps the sum within a byte should a colour exceed its alpha.
            v = p.ExtraAlpha == EXTRASAMPLE_ASSOCALPHA
                    ? std::min(255u, v + (bg * (255 - a) + 127) / 255)
                    : (v * a + bg * (255 - a) + 127) / 255;
        }
        out = out << 8 | v;
    }
    return out;
}

// Associated at other depths: for 10 bits x = 18 gives alpha 1023 * 18 / 36 = 511, and no colour
// lies above it.
template <int Bits> uint32_t AssociatedAt(uint32_t x, uint32_t y, uint32_t s) {
    const uint32_t top = (1u << Bits) - 1, a = x * top / 36;
    return s == 3 ? a : Varied<Bits, 4>(x, y, s) * a / top;
}

// Here the name is only a label for messages; each page carries its full settings.
struct PackedCase {
    std::string what;
    TiffPage page;
};

TiffPage Packed(uint16_t bits, uint16_t samples, uint16_t photometric,
                uint32_t (*sample)(uint32_t, uint32_t, uint32_t)) {
    TiffPage p;
    // The width has to match the alpha ramps of Varied and AssociatedAt, which reach their top at
    // x = 36.
    p.Width = 37;
    p.Height = 21;
    p.Bits = bits;
    p.Samples = samples;
    p.Photometric = photometric;
    p.Sample = sample;
    return p;
}

// Grey and RGB strips at each depth of 3 to 15 bits the RGBA interface refuses.
template <int... Bits> void EveryDepth(std::vector<PackedCase>& cases) {
    (cases.push_back({"grey " + std::to_string(Bits) + "-bit",
                      Packed(Bits, 1, PHOTOMETRIC_MINISBLACK, Varied<Bits, 1>)}),
     ...);
    (cases.push_back({"RGB " + std::to_string(Bits) + "-bit",
                      Packed(Bits, 3, PHOTOMETRIC_RGB, Varied<Bits, 3>)}),
     ...);
}

} // namespace

// Depths outside 1, 2, 4, 8 and 16 bits, which the library's RGBA interface
// refuses, unpacked by the reader itself.
TEST(TiffReader, PackedDepthsAreRoundedToEightBits) {
    test::TempTree t;
    std::vector<PackedCase> cases;
    // Makes 22 cases, grey and RGB at 11 depths. The depths are template arguments because Sample
    // is a plain function pointer with its depth compiled in. Most rows end inside a byte: 37 grey
    // samples of 3 bits are 111 bits, so 14 bytes with one bit unused, and the next row starts on
    // a new byte.
    EveryDepth<3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15>(cases);
    // Works on its own copy of the page, so a case states only what differs from Packed.
    const auto with = [](TiffPage p, auto change) {
        change(p);
        return p;
    };
    cases.push_back(
        {"white-is-zero 10-bit tiles", with(Packed(10, 1, PHOTOMETRIC_MINISWHITE, Varied<10, 1>),
                                            [](TiffPage& p) { p.Tile = 16; })});
    cases.push_back({"grey 12-bit with alpha",
                     with(Packed(12, 2, PHOTOMETRIC_MINISBLACK, Varied<12, 2>),
                          [](TiffPage& p) { p.ExtraAlpha = EXTRASAMPLE_UNASSALPHA; })});
    cases.push_back({"RGB 12-bit LZW tiles",
                     with(Packed(12, 3, PHOTOMETRIC_RGB, Varied<12, 3>), [](TiffPage& p) {
                         p.Tile = 16;
                         p.Compression = COMPRESSION_LZW;
                     })});
    cases.push_back({"RGB 3-bit deflate tiles",
                     with(Packed(3, 3, PHOTOMETRIC_RGB, Varied<3, 3>), [](TiffPage& p) {
                         p.Tile = 16;
                         p.Compression = COMPRESSION_ADOBE_DEFLATE;
                     })});
    cases.push_back({"RGBA 12-bit unassociated tiles",
                     with(Packed(12, 4, PHOTOMETRIC_RGB, Varied<12, 4>), [](TiffPage& p) {
                         p.Tile = 16;
                         p.ExtraAlpha = EXTRASAMPLE_UNASSALPHA;
                     })});
    cases.push_back({"RGBA 10-bit associated",
                     with(Packed(10, 4, PHOTOMETRIC_RGB, AssociatedAt<10>),
                          [](TiffPage& p) { p.ExtraAlpha = EXTRASAMPLE_ASSOCALPHA; })});
    cases.push_back({"RGB 12-bit with an extra sample of no meaning",
                     Packed(12, 4, PHOTOMETRIC_RGB, Varied<12, 4>)});
    // As many rows per strip as the page has, so one strip holds them all.
    cases.push_back({"RGB 12-bit one strip", with(Packed(12, 3, PHOTOMETRIC_RGB, Varied<12, 3>),
                                                  [](TiffPage& p) { p.RowsPerStrip = 21; })});
    cases.push_back(
        {"RGB 12-bit turned", with(Packed(12, 3, PHOTOMETRIC_RGB, Varied<12, 3>),
                                   [](TiffPage& p) { p.Orientation = ORIENTATION_RIGHTTOP; })});
    for (const PackedCase& c : cases) {
        const TiffPage& p = c.page;
        const std::string file = t.Path("p.tif");
        test::WriteTiff(file, {p});
        PictureBuffer b;
        const LoadResult r = LoadTiff(b, RequestFor(file));
        ASSERT_TRUE(r.IsDone()) << c.what << ": " << r.Reason;
        // The only orientation this loop can undo; a case with another one needs its own mapping
        // below.
        const bool turned = p.Orientation == ORIENTATION_RIGHTTOP;
        EXPECT_EQ(BitCount(b), p.Samples == 1 ? 8 : 24) << c.what;
        ASSERT_EQ(b.PictureWidth(), int32_t(turned ? p.Height : p.Width)) << c.what;
        ASSERT_EQ(b.PictureHeight(), int32_t(turned ? p.Width : p.Height)) << c.what;
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                // Right-top orientation puts the stored first row on the right edge: stored (0, 0)
                // is shown at (20, 0) of a picture 21 wide.
                const uint32_t got = turned ? UprightPixel(b, int32_t(p.Height - 1 - y), int32_t(x))
                                            : UprightPixel(b, int32_t(x), int32_t(y)),
                               want = Expected(p, x, y);
                for (int shift : {0, 8, 16})
                    ASSERT_LE(std::abs(Channel(got, shift) - Channel(want, shift)), 1)
                        << c.what << " at " << x << "," << y << ": " << std::hex << got << " want "
                        << want;
            }
    }
}

// A 12-bit file whose later strips do not decode shows the rows before them.
TEST(TiffReader, PackedDepthCutFileIsPartial) {
    test::TempTree t;
    TiffPage p = Packed(12, 1, PHOTOMETRIC_MINISBLACK, Varied<12, 1>);
    p.Height = 30;
    // Compression matters here: zeroed strips without it would decode as plain black rows and
    // nothing would count as missing.
    p.Compression = COMPRESSION_ADOBE_DEFLATE;
    const std::string file = t.Path("cut.tif");
    test::WriteTiff(file, {p});
    // Strips 5 to 9 (rows 15 on) zeroed: no deflate stream starts with zeros.
    uint64_t from = 0, end = 0;
    {
        TIFF* tif = TIFFOpen(file.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint64_t *offsets = nullptr, *counts = nullptr;
        const bool ok = TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) &&
                        TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
        // Copied while the file is open, since libtiff owns both arrays. The range covers strips 5
        // to 9 as long as they lie in the file in order.
        if (ok) from = offsets[5], end = offsets[9] + counts[9];
        TIFFClose(tif);
        // Asserted after the close, because a failing ASSERT returns from the test at once.
        ASSERT_TRUE(ok);
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps the fill below inside the string.
    ASSERT_LE(end, bytes.size());
    std::fill(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(end), '\0');
    const std::string cut = t.File("cut2.tif", bytes);
    PictureBuffer b;
    const LoadResult r = LoadTiff(b, RequestFor(cut));
    ASSERT_EQ(r.Status, LoadStatus::Partial) << r.Reason;
    EXPECT_NE(r.Reason.find("15 of 30 rows"), std::string::npos) << r.Reason;
    // One column and the blue channel are enough, as the three channels of a grey picture are
    // equal. The page p still describes the rows before the damage.
    for (uint32_t y = 0; y < 15; ++y)
        EXPECT_LE(
            std::abs(Channel(UprightPixel(b, 3, int32_t(y)), 0) - int(Expected(p, 3, y) & 255)), 1)
            << "row " << y;
    EXPECT_EQ(UprightPixel(b, 3, 15), 0x4D4D4Du) << "the rows never decoded";
}
