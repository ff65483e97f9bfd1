// Small generated files for the chunk-stream, image-data and output rules, and
// for how refused, truncated, corrupt and cancelled loads end.
#include "png/MiNG.h"
#include "tests/png/TestPng.h"
#include "platform/os/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qel;
using namespace pngtest;

namespace {

// Builds small PNG, MNG and JNG files as byte strings, writes them to temporary files, loads them
// through BitmapViewClass and compares the picture buffer with bytes worked out here. The Grey
// helpers make both sides of a comparison from one pixel function: the raw rows that go into the
// file and the buffer expected back. Many tests load several files with one viewer, so they also
// show that a load, however it ended, does not spoil the next. ExpectReleased checks after many of
// them that stream, row buffer and file were let go.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b)
        s += char(v);
    return s;
}

// middle lands between IHDR and IDAT, the place for PLTE or gAMA. raw must already hold the filter
// byte of each row, since it is only compressed here.
std::string Png(const std::string& ihdr, const std::string& middle, const std::string& raw) {
    return PngSignature + ihdr + middle + Chunk("IDAT", Deflate(raw)) + Chunk("IEND", "");
}

// Raw rows (filter type 0) of a grey 8-bit image with a distinct value per pixel,
// or of a drawn one: bands of one grey, 8 rows high, with a dot in each row.
using GreyValue = uint8_t (*)(int x, int y);
// The value is never 0 in the sizes used here, so a pixel that was not decoded stands out from one
// that was. The largest, 6 x 8, ends at 7 * 5 + 31 * 7 + 3 = 255, so nothing wraps.
uint8_t GreyAt(int x, int y) {
    return uint8_t(7 * x + 31 * y + 3);
}
// The dot moves 7 columns a row within the first 64: row 20 has it at 140 % 64 = 12, on a band of
// 40 + 2 * 20 = 80. Lower bands wrap in the cast, as in row 159, where 40 + 19 * 20 = 420 becomes
// 164.
uint8_t DrawnAt(int x, int y) {
    return x == y * 7 % 64 ? 250 : uint8_t(40 + y / 8 * 20);
}
// Rows run top-down and take w + 1 bytes each, the first being the filter type.
std::string GreyRows(int w, int h, GreyValue at = GreyAt) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        for (int x = 0; x < w; ++x)
            raw += char(at(x, y));
    }
    return raw;
}
// The same picture split into its Adam7 passes, each row with filter type 0.
std::string GreyPasses(int w, int h, GreyValue at = GreyAt) {
    std::string raw;
    // PassTable is indexed by the pass number itself, from 1 to 7.
    for (int p = 1; p <= 7; ++p) {
        const PassGeometry& g = PassTable[p];
        // A pass without columns must add nothing, not even filter bytes, or the later passes
        // would be read out of step. A pass without rows needs no such test, because the loop
        // below does not start: a 1 x 1 picture comes to 2 bytes in all.
        if (g.FirstColumn >= w) continue;
        for (int y = g.FirstRow; y < h; y += g.RowStep) {
            raw += '\0';
            for (int x = g.FirstColumn; x < w; x += g.ColumnStep)
                raw += char(at(x, y));
        }
    }
    return raw;
}

// Picture buffer bits of a grey picture; skip(x, y) marks pixels left at zero.
template <class Skip>
std::vector<uint8_t> GreyBits(int w, int h, Skip skip, GreyValue at = GreyAt) {
    // Rows are padded to a multiple of 4 pixels, so widths 5 and 6 both take 8; at 3 bytes a
    // pixel, each row is then a multiple of 4 bytes too.
    const int padded = (w + 3) / 4 * 4;
    std::vector<uint8_t> bits(size_t(padded) * 3 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < padded; ++x) {
            // Padding columns copy the last real pixel. As skip is asked about that same pixel,
            // the padding of an undecoded one stays zero as well.
            const int sx = std::min(x, w - 1);
            // Row y goes to h - 1 - y, as the buffer starts with the bottom row. Its three colour
            // bytes are equal in a grey picture, so one memset fills the pixel.
            if (!skip(sx, y))
                std::memset(&bits[(size_t(h - 1 - y) * padded + x) * 3], at(sx, y), 3);
        }
    return bits;
}
std::vector<uint8_t> GreyBits(int w, int h, GreyValue at = GreyAt) {
    return GreyBits(
        w, h, [](int, int) { return false; }, at);
}

// Compressed data that stops (Z_SYNC_FLUSH, byte aligned) after `raw`.
std::string DeflatePrefix(const std::string& raw) {
    z_stream z{};
    deflateInit(&z, 9);
    // The 64 spare bytes leave room for the stream's overhead, so a single deflate call can take
    // all the input even if it does not shrink.
    std::string out(raw.size() + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // The flush writes out everything pending but no final block. An inflater can therefore
    // recover all of raw and then finds the stream unfinished, which is how the tests place the
    // end of the data at an exact row.
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    // Frees a stream that was never finished. zlib reports that as a data error, which is expected
    // here and so ignored.
    deflateEnd(&z);
    return out;
}

// Holds after every kind of ending, successful or not. The text in what names the case, since the
// failing line alone would not.
void ExpectReleased(const BitmapViewClass& v, const std::string& what) {
    EXPECT_FALSE(v.Decoder->StreamOpen) << what;
    EXPECT_EQ(v.Decoder->RowBufferA, nullptr) << what;
    EXPECT_FALSE(v.Decoder->File.IsOpen()) << what;
}

} // namespace

// Each file must load completely and then match either literal bytes or a twin file. Sub-byte
// greys are stretched to the full range: 4-bit 8 becomes 8 * 17 = 136 and 2-bit 2 becomes 2 * 85 =
// 170. In the filter type 4 case the row above counts as zeros, so the second pixel is 6 plus its
// left neighbour 5, which is 11.
TEST(PngEdges, DecodesAsTheRulesSay) {
    const std::string grey3x2 = GreyRows(3, 2);
    const std::string compressed = Deflate(grey3x2);
    const std::string ihdr3x2 = Ihdr(3, 2, 8, 0);
    const std::string plain = Png(ihdr3x2, "", grey3x2);
    const std::string png16ga = Ihdr(2, 1, 16, 4);
    // Two rows of one pixel, 128 and 64, compressed as one stream so that it can be cut between
    // two IDATs.
    const std::string twoRows = Deflate(Bytes({0, 128, 0, 64}));
    // One filter byte, then two pixels of grey and alpha, each a 16-bit value with its high byte
    // first: grey 0x4011 fully opaque and 0xC022 with alpha 1.
    const std::string raw16ga = Bytes({0, 0x40, 0x11, 0xFF, 0xFF, 0xC0, 0x22, 0x00, 0x01});

    // Literal bits are in buffer layout: blue first, bottom row first, padded to 4 pixels. The
    // single pixel with red 10, green 20 and blue 30 thus reads 30, 20, 10 four times over.
    struct Case {
        const char* name;
        std::string file;
        std::string sameAs;        // decodes exactly like this file, or
        std::vector<uint8_t> bits; // to these bytes
    } cases[] = {
        {"1x1 interlaced",
         Png(Ihdr(1, 1, 8, 2, 1), "", Bytes({0, 10, 20, 30})),
         "",
         {30, 20, 10, 30, 20, 10, 30, 20, 10, 30, 20, 10}},
        {"5 wide: the padding repeats the last column",
         Png(Ihdr(5, 1, 8, 0), "", Bytes({0, 1, 2, 3, 4, 5})),
         "",
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {"filter type 7 is used as stored",
         Png(Ihdr(2, 1, 8, 0), "", Bytes({7, 5, 6})),
         "",
         {5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
        {"filter type 255 is used as stored",
         Png(Ihdr(2, 1, 8, 0), "", Bytes({255, 5, 6})),
         "",
         {5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
        {"first row unfilters against zeros",
         Png(Ihdr(2, 1, 8, 0), "", Bytes({4, 5, 6})),
         "",
         {5, 5, 5, 11, 11, 11, 11, 11, 11, 11, 11, 11}},
        {"6-byte PLTE: entries 2 and up are black",
         Png(Ihdr(4, 1, 8, 3), Chunk("PLTE", Bytes({1, 2, 3, 4, 5, 6})), Bytes({0, 0, 1, 2, 3})),
         "",
         {3, 2, 1, 6, 5, 4, 0, 0, 0, 0, 0, 0}},
        {"zero-length IDAT between two IDATs",
         PngSignature + ihdr3x2 + Chunk("IDAT", compressed.substr(0, 5)) + Chunk("IDAT", "") +
             Chunk("IDAT", compressed.substr(5)) + Chunk("IEND", ""),
         plain,
         {}},
        {"ancillary and unknown chunks change nothing",
         PngSignature + ihdr3x2 + Chunk("tRNS", Bytes({0, 9})) + Chunk("bKGD", Bytes({0, 9})) +
             Chunk("tEXt", "a\0b") + Chunk("quUx", "zz") + Chunk("IDAT", compressed) +
             Chunk("IEND", ""),
         plain,
         {}},
        {"unknown signature walked like PNG", "NOTAPNG!" + plain.substr(8), plain, {}},
        {"wrong CRCs are ignored",
         PngSignature + Chunk("IHDR", ihdr3x2.substr(8, 13), true) +
             Chunk("IDAT", compressed, true) + Chunk("IEND", "", true),
         plain,
         {}},
        {"IHDR compression and filter bytes ignored",
         Png(Ihdr(3, 2, 8, 0, 0, 7, 9), "", grey3x2),
         plain,
         {}},
        {"MNG: the first embedded image shows",
         MngSignature + Chunk("MHDR", std::string(28, '\0')) + plain.substr(8) +
             Png(Ihdr(3, 2, 8, 0), "", GreyRows(3, 2).replace(1, 1, "\x77")).substr(8) +
             Chunk("MEND", ""),
         plain,
         {}},
        {"grey+alpha 16-bit ignores gAMA",
         Png(png16ga, Chunk("gAMA", Be32(45455)), raw16ga),
         Png(png16ga, "", raw16ga),
         {}},
        {"gAMA 0: every value but 0 shows as 255",
         Png(Ihdr(3, 1, 8, 0), Chunk("gAMA", Be32(0)), Bytes({0, 0, 1, 254})),
         "",
         {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {"gAMA 0.45455 on grey 128 and 64",
         Png(Ihdr(2, 1, 8, 0), Chunk("gAMA", Be32(45455)), Bytes({0, 128, 64})),
         "",
         {56, 56, 56, 12, 12, 12, 12, 12, 12, 12, 12, 12}},
        // Row 0's inflate takes the first IDAT's last byte, so the walk to the
        // second, past gAMA, comes before row 0 is shown.
        {"gAMA between IDATs applies from the row where the input runs out",
         PngSignature + Ihdr(1, 2, 8, 0) + Chunk("IDAT", twoRows.substr(0, 6)) +
             Chunk("gAMA", Be32(45455)) + Chunk("IDAT", twoRows.substr(6)) + Chunk("IEND", ""),
         "",
         {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
          56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56}},
        {"a PLTE before gAMA is not mapped",
         Png(Ihdr(1, 1, 8, 3), Chunk("PLTE", Bytes({128, 64, 1})) + Chunk("gAMA", Be32(45455)),
             Bytes({0, 0})),
         "",
         {1, 64, 128, 1, 64, 128, 1, 64, 128, 1, 64, 128}},
        {"4-bit grey 15 and 8, 2-bit grey 2",
         Png(Ihdr(2, 1, 4, 0), "", Bytes({0, 0xF8})),
         "",
         {255, 255, 255, 136, 136, 136, 136, 136, 136, 136, 136, 136}},
        {"2-bit grey 2",
         Png(Ihdr(1, 1, 2, 0), "", Bytes({0, 0x80})),
         "",
         {170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170}},
    };
    BitmapViewClass viewer;
    for (const Case& c : cases) {
        const Loaded got = Load(viewer, WriteTemp("edge.png", c.file));
        EXPECT_TRUE(got.Result.IsDone()) << c.name << ": " << got.Result.Reason;
        std::vector<uint8_t> want = c.bits;
        // The twin goes through the same viewer. This cannot disturb got, which holds its own copy
        // of the bits.
        if (!c.sameAs.empty()) want = Load(viewer, WriteTemp("twin.png", c.sameAs)).Bits;
        EXPECT_EQ(Difference(got.Bits, want), "") << c.name;
        ExpectReleased(viewer, c.name);
    }
}

TEST(PngEdges, InterlacedPassWidths) {
    // Notes each row as the decoder hands it over, then lets the base class do its work, so the
    // picture can still be compared afterwards.
    struct Recorder : tMingBMPObject {
        using tMingBMPObject::tMingBMPObject;
        std::vector<std::array<int, 3>> Rows; // pass, row, width
        void EmitRow() override {
            Rows.push_back({Pass, Row, PassWidth});
            tMingBMPObject::EmitRow();
        }
    };
    BitmapViewClass viewer;
    // The viewer's own decoder is replaced by the recorder, which is built on the same picture
    // buffer so that Load finds the result where it looks for it. The separate recorder pointer is
    // kept because Rows cannot be reached through viewer.Decoder.
    delete viewer.Decoder;
    auto* recorder = new Recorder(viewer.Picture.Data());
    viewer.Decoder = recorder;
    // The new decoder was given nothing but the picture buffer, so the viewer passes its gamma
    // again before the first load.
    viewer.PassGammaToDecoder();
    const Loaded got =
        Load(viewer, WriteTemp("i5.png", Png(Ihdr(5, 5, 8, 0, 1), "", GreyPasses(5, 5))));
    ASSERT_TRUE(got.Result.IsDone()) << got.Result.Reason;
    // In a 5 x 5 picture pass 2 has only column 4, and pass 3 only row 4 with columns 0 and 4. The
    // widths add up to 25, so each pixel is delivered once.
    const std::vector<std::array<int, 3>> want = {
        {1, 0, 1}, {2, 0, 1}, {3, 4, 2}, {4, 0, 1}, {4, 4, 1}, {5, 2, 3},
        {6, 0, 2}, {6, 2, 2}, {6, 4, 2}, {7, 1, 5}, {7, 3, 5},
    };
    EXPECT_EQ(recorder->Rows, want);
    EXPECT_EQ(got.Bits, GreyBits(5, 5));
    // The recorder lives on across loads, so the rows of the first picture must go before the
    // second is checked.
    recorder->Rows.clear();
    ASSERT_TRUE(Load(viewer, WriteTemp("i1.png", Png(Ihdr(1, 1, 8, 0, 1), "", GreyPasses(1, 1))))
                    .Result.IsDone());
    // Only pass 1 has a pixel in a 1 x 1 picture; the six empty passes must not produce a row.
    EXPECT_EQ(recorder->Rows, (std::vector<std::array<int, 3>>{{1, 0, 1}}));
}

TEST(PngEdges, PaletteCarriesOverToTheNextFile) {
    // Two pixels with indices 1 and 0 and no PLTE, so the colours shown can come only from what
    // the decoder already holds.
    const std::string noPlte = Png(Ihdr(2, 1, 8, 3), "", Bytes({0, 1, 0}));
    BitmapViewClass viewer;
    // Before any palette image, the palette is all black.
    EXPECT_EQ(Load(viewer, WriteTemp("p0.png", noPlte)).Bits, std::vector<uint8_t>(12, 0));
    // This picture uses index 0 only, yet both of its palette entries must carry over.
    ASSERT_TRUE(Load(viewer, WriteTemp("p1.png", Png(Ihdr(1, 1, 8, 3),
                                                     Chunk("PLTE", Bytes({1, 2, 3, 4, 5, 6})),
                                                     Bytes({0, 0}))))
                    .Result.IsDone());
    // Index 1 is the colour 4, 5, 6 and index 0 is 1, 2, 3, each stored blue first; the last pixel
    // fills the two padding columns.
    const std::vector<uint8_t> lent{6, 5, 4, 3, 2, 1, 3, 2, 1, 3, 2, 1};
    EXPECT_EQ(Load(viewer, WriteTemp("p2.png", noPlte)).Bits, lent);
    // True after a palette image even though that file had no PLTE of its own; the grey image
    // below turns it false.
    EXPECT_TRUE(viewer.ReadPaletteImage());
    // A caller that decodes out of order lends the palette it kept: another
    // palette read since, and a grey image, do not show through.
    const PngPalette kept = viewer.CarriedPalette();
    ASSERT_TRUE(Load(viewer, WriteTemp("p3.png", Png(Ihdr(1, 1, 8, 3),
                                                     Chunk("PLTE", Bytes({9, 9, 9, 7, 7, 7})),
                                                     Bytes({0, 0}))))
                    .Result.IsDone());
    // Shows that the palette really changed in between; otherwise the last load would give the
    // right colours without CarryPalette.
    EXPECT_NE(viewer.CarriedPalette(), kept);
    ASSERT_TRUE(
        Load(viewer, WriteTemp("g.png", Png(Ihdr(1, 1, 8, 0), "", Bytes({0, 0})))).Result.IsDone());
    EXPECT_FALSE(viewer.ReadPaletteImage());
    viewer.CarryPalette(kept);
    EXPECT_EQ(Load(viewer, WriteTemp("p4.png", noPlte)).Bits, lent);
}

TEST(PngEdges, RefusedAndUnreadableFilesFail) {
    // Good data for a 4 x 4 grey picture. Put behind a bad header, it leaves the header as the
    // only reason to refuse.
    const std::string body = Chunk("IDAT", Deflate(GreyRows(4, 4))) + Chunk("IEND", "");
    // The size cases fail at different steps. Width 0x7FFFFFF0 at 8 bytes a pixel needs a row of
    // about 17 GB. Width 0x7FFFFFFE at 1 bit has a row of only 256 MiB, but padding it to a
    // multiple of 4 pixels gives 2^31, more than an int32_t holds. 100000 x 100000 fits in both
    // respects, yet its bitmap would take 30 GB.
    struct Case {
        const char* name;
        std::string file;
        std::string reason;
    } cases[] = {
        {"JNG", JngSignature + Chunk("JHDR", std::string(16, '\0')) + Chunk("IEND", ""),
         "no PNG image header"},
        {"no IHDR", PngSignature + body, "no PNG image header"},
        {"shorter than a signature", "\x89PNG", "no PNG image header"},
        {"chunk length past the end", PngSignature + Be32(1000) + "tEXtabc", "no PNG image header"},
        {"chunk length of 2^31 and more",
         PngSignature + Be32(0xFFFFFFF4u) + "tEXt" + Be32(0) + body, "no PNG image header"},
        {"palette at 16 bits", PngSignature + Ihdr(4, 4, 16, 3) + body,
         "unsupported colour type and bit depth"},
        {"RGB at 4 bits", PngSignature + Ihdr(4, 4, 4, 2) + body,
         "unsupported colour type and bit depth"},
        {"interlace method 2", PngSignature + Ihdr(4, 4, 8, 0, 2) + body,
         "unsupported interlace method"},
        {"width 0", PngSignature + Ihdr(0, 4, 8, 0) + body, "invalid image size"},
        {"negative height", PngSignature + Ihdr(4, -4, 8, 0) + body, "invalid image size"},
        {"row length beyond 32 bits", PngSignature + Ihdr(0x7FFFFFF0, 1, 16, 6) + body,
         "too large"},
        {"width beyond the bitmap's", PngSignature + Ihdr(0x7FFFFFFE, 1, 1, 0) + body, "too large"},
        {"bitmap beyond the limit", PngSignature + Ihdr(100000, 100000, 8, 0) + body, "too large"},
        {"no image data", PngSignature + Ihdr(4, 4, 8, 0) + Chunk("IEND", ""),
         "image data ends early"},
        {"no IEND and no data", PngSignature + Ihdr(4, 4, 8, 0), "image data ends early"},
        {"file ends inside the first IDAT",
         PngSignature + Ihdr(4, 4, 8, 0) + Chunk("IDAT", Deflate(GreyRows(4, 4))).substr(0, 8 + 12),
         "image data ends early"},
        {"data cut before the first row",
         PngSignature + Ihdr(4, 4, 8, 0) + Chunk("IDAT", Deflate(GreyRows(4, 4)).substr(0, 2)) +
             Chunk("IEND", ""),
         "image data ends early"},
        {"corrupt from the start",
         PngSignature + Ihdr(4, 4, 8, 0) + Chunk("IDAT", "\x78\x9c\xff\xff\xff") +
             Chunk("IEND", ""),
         "corrupt compressed data"},
    };
    BitmapViewClass viewer;
    const int32_t allocated = viewer.Picture.AllocSize();
    for (const Case& c : cases) {
        const Loaded got = Load(viewer, WriteTemp("bad.png", c.file));
        EXPECT_TRUE(got.Result.IsFailed()) << c.name;
        EXPECT_EQ(got.Result.Reason, c.reason) << c.name;
        ExpectReleased(viewer, c.name);
    }
    EXPECT_EQ(viewer.Picture.AllocSize(), allocated); // nothing was sized for a refused image

    // One less than the 16 pixels of the 4 x 4 picture. The limit stays set on this viewer, so
    // this check comes after the table.
    viewer.MaxPixels = 15;
    EXPECT_EQ(
        Load(viewer, WriteTemp("max.png", PngSignature + Ihdr(4, 4, 8, 0) + body)).Result.Reason,
        "too large");
    const Loaded missing = Load(viewer, testing::TempDir() + "no such file.png");
    EXPECT_TRUE(missing.Result.IsFailed());
    EXPECT_EQ(missing.Result.Reason, "Cannot open file " + testing::TempDir() + "no such file.png");
}

// A load that breaks off after some rows ends as Partial: the finished rows are shown, the rest is
// zero, and the reason tells missing data from corrupt data.
TEST(PngEdges, TruncatedAndCorruptDataArePartial) {
    const std::string ihdr = Ihdr(6, 8, 8, 0), ihdrI = Ihdr(6, 8, 8, 0, 1);
    const std::string rows = GreyRows(6, 8), passes = GreyPasses(6, 8);
    // A row is 7 bytes, the filter type and 6 pixels. The flushed prefix ends on a byte boundary,
    // so a hand-made stored block can follow it directly: its length 14 is two rows, and 0xFFF1 is
    // the complement of that length.
    const std::string firstRows = DeflatePrefix(rows.substr(0, 3 * 7)); // rows 0 to 2
    // Rows 3 and 4 as one stored block, continuing the stream after firstRows.
    const std::string storedRows3And4 = Bytes({0, 14, 0, 0xF1, 0xFF}) + rows.substr(3 * 7, 2 * 7);
    // Passes 1 to 4 of an 8-row interlaced picture are 1 + 1 + 1 + 2 rows.
    const size_t fourPasses = 2 + 2 + 3 + 2 * 3;
    // These build the skip argument of GreyBits: true marks a pixel that the decoder never
    // reached.
    auto rowsFrom = [](int first) { return [first](int, int y) { return y >= first; }; };
    auto passesFrom = [](int pass) {
        return [pass](int x, int y) {
            for (int p = 1; p <= 7; ++p) {
                const PassGeometry& g = PassTable[p];
                // A pixel lies in exactly one pass, so the first match decides. With pass 5 as the
                // limit, pixel 4,0 belongs to pass 2 and is expected, while pixel 1,0 belongs to
                // pass 6 and stays zero.
                if (x % g.ColumnStep == g.FirstColumn && y % g.RowStep == g.FirstRow)
                    return p >= pass;
            }
            return true;
        };
    };
    // The second case keeps the 8-byte chunk header, the 5-byte block header, all 7 bytes of row 3
    // and 2 bytes of row 4.
    struct Case {
        const char* name;
        std::string file;
        std::string reason;
        std::vector<uint8_t> bits;
    } cases[] = {
        {"data ends, IEND follows",
         PngSignature + ihdr + Chunk("IDAT", firstRows) + Chunk("IEND", ""),
         "image data ends early", GreyBits(6, 8, rowsFrom(3))},
        // The piece that runs past the end is not used, though row 3 lies whole in it.
        {"file ends inside the second IDAT",
         PngSignature + ihdr + Chunk("IDAT", firstRows) +
             Chunk("IDAT", storedRows3And4).substr(0, 8 + 5 + 7 + 2),
         "image data ends early", GreyBits(6, 8, rowsFrom(3))},
        {"corrupt after three rows",
         PngSignature + ihdr + Chunk("IDAT", firstRows + "\xff\xff\xff\xff") + Chunk("IEND", ""),
         "corrupt compressed data", GreyBits(6, 8, rowsFrom(3))},
        {"interlaced, data ends after pass 4",
         PngSignature + ihdrI + Chunk("IDAT", DeflatePrefix(passes.substr(0, fourPasses))) +
             Chunk("IEND", ""),
         "image data ends early", GreyBits(6, 8, passesFrom(5))},
    };
    for (const Case& c : cases) {
        // A new viewer for each case, so that pixels left by an earlier picture cannot stand in
        // for rows that were not decoded.
        BitmapViewClass viewer;
        // The 8 x 8 padded picture takes 192 bytes, so the 1000 bytes filled here cover all of it.
        std::memset(viewer.Picture.Data() + pic::Bits, 0xEE, 1000); // stale bytes must not survive
        const Loaded got = Load(viewer, WriteTemp("part.png", c.file));
        EXPECT_EQ(got.Result.Status, LoadStatus::Partial) << c.name << ": " << got.Result.Reason;
        EXPECT_EQ(got.Result.Reason, c.reason) << c.name;
        EXPECT_EQ(Difference(got.Bits, c.bits), "") << c.name;
        ExpectReleased(viewer, c.name);
    }
}

// Drawn pictures whose rows fit 64 MiB and compress more than 16 times are
// inflated in one piece where the build's inflater has that path; whatever
// is out of the ordinary streams with the rules above.
TEST(PngEdges, DrawnPicturesInflateInOnePiece) {
    // A raw row is 513 bytes with its filter type, so the whole picture is 160 * 513 = 82080
    // bytes, above 65536.
    const int w = 512, h = 160; // beyond 64 KB of rows, which zlib inflates anyway
    const std::string ihdr = Ihdr(w, h, 8, 0), rows = GreyRows(w, h, DrawnAt);
    const std::string stream = Deflate(rows);
    const auto noSkip = [](int, int) { return false; };
    const auto from20 = [](int, int y) { return y >= 20; };
    // whole and status are independent: data for an extra row or a missing IEND still ends as
    // Done, but by streaming. The invalid distance case supplies row 20 except for its last 3
    // bytes, so rows 0 to 19 are expected and row 20 must stay zero.
    struct Case {
        const char* name;
        std::string file;
        bool whole; // inflated in one piece, where the build can
        LoadStatus status;
        std::vector<uint8_t> bits;
    } cases[] = {
        {"plain", Png(ihdr, "", rows), true, LoadStatus::Done, GreyBits(w, h, noSkip, DrawnAt)},
        {"interlaced", Png(Ihdr(w, h, 8, 0, 1), "", GreyPasses(w, h, DrawnAt)), true,
         LoadStatus::Done, GreyBits(w, h, noSkip, DrawnAt)},
        {"in three IDATs",
         PngSignature + ihdr + Chunk("IDAT", stream.substr(0, 9)) + Chunk("IDAT", "") +
             Chunk("IDAT", stream.substr(9, 20)) + Chunk("IDAT", stream.substr(29)) +
             Chunk("IEND", ""),
         true, LoadStatus::Done, GreyBits(w, h, noSkip, DrawnAt)},
        {"data for more rows than there are", Png(ihdr, "", rows + GreyRows(w, 1, DrawnAt)), false,
         LoadStatus::Done, GreyBits(w, h, noSkip, DrawnAt)},
        {"data ends after 20 rows",
         PngSignature + ihdr + Chunk("IDAT", DeflatePrefix(rows.substr(0, 20 * (w + 1)))) +
             Chunk("IEND", ""),
         false, LoadStatus::Partial, GreyBits(w, h, from20, DrawnAt)},
        {"corrupt after 20 rows",
         PngSignature + ihdr +
             Chunk("IDAT", DeflatePrefix(rows.substr(0, 20 * (w + 1))) + "\xff\xff\xff\xff") +
             Chunk("IEND", ""),
         false, LoadStatus::Partial, GreyBits(w, h, from20, DrawnAt)},
        // A fixed block's length 3 with distance code 30, 3 bytes before row 20
        // ends: ISA-L copies such a match before it reports it, zlib does not.
        {"invalid distance where row 20 ends",
         PngSignature + ihdr +
             Chunk("IDAT", DeflatePrefix(rows.substr(0, 21 * (w + 1) - 3)) + Bytes({0x03, 0x3E}) +
                               std::string(20, '\0')) +
             Chunk("IEND", ""),
         false, LoadStatus::Partial, GreyBits(w, h, from20, DrawnAt)},
        {"no IEND", (PngSignature + ihdr + Chunk("IDAT", stream)), false, LoadStatus::Done,
         GreyBits(w, h, noSkip, DrawnAt)},
    };
    for (const Case& c : cases) {
        BitmapViewClass viewer;
        const Loaded got = Load(viewer, WriteTemp("drawn.png", c.file));
        EXPECT_EQ(got.Result.Status, c.status) << c.name << ": " << got.Result.Reason;
        EXPECT_EQ(Difference(got.Bits, c.bits), "") << c.name;
        // These tests also run with zlib chosen as the inflater, so the expected path depends on
        // the inflater in use, while status and bits must be the same with each.
        EXPECT_EQ(viewer.Decoder->InflatedWhole, c.whole && InflatesWhole(ImageInflater)) << c.name;
        ExpectReleased(viewer, c.name);
    }

    // A budget that holds the picture and the row buffers but not all rows
    // at once: it streams.
    {
        BitmapViewClass tight;
        const IhdrLayout layout{w, h, 8, 0, 0, 0, 0};
        // The sum is in bytes and MaxPixels counts pixels, hence the division by 4; the + 1 makes
        // up for the remainder it drops. That leaves at most 4 bytes over, far from the 82080 that
        // all the raw rows need.
        tight.MaxPixels =
            (PictureBuffer::BytesFor(w, h) + tMiNGObject::WorkingBytes(layout)) / 4 + 1;
        const Loaded got = Load(tight, WriteTemp("drawn.png", Png(ihdr, "", rows)));
        EXPECT_TRUE(got.Result.IsDone()) << got.Result.Reason;
        EXPECT_EQ(Difference(got.Bits, GreyBits(w, h, noSkip, DrawnAt)), "");
        EXPECT_FALSE(tight.Decoder->InflatedWhole);
    }

    // A gAMA after the first IDAT takes effect where that IDAT's input runs
    // out (about row 40 here), so such a file streams: the first row shows as
    // stored, the last one mapped.
    BitmapViewClass viewer;
    // The stream is cut after 100 bytes, and the gAMA sits at the cut.
    const Loaded got = Load(
        viewer, WriteTemp("drawn.png", PngSignature + ihdr + Chunk("IDAT", stream.substr(0, 100)) +
                                           Chunk("gAMA", Be32(45455)) +
                                           Chunk("IDAT", stream.substr(100)) + Chunk("IEND", "")));
    ASSERT_TRUE(got.Result.IsDone()) << got.Result.Reason;
    EXPECT_FALSE(viewer.Decoder->InflatedWhole);
    const std::vector<uint8_t> stored = GreyBits(w, h, noSkip, DrawnAt);
    // 512 is already a multiple of 4, so a line is 1536 bytes without padding. The top row starts
    // at 1536 * 159 = 244224 and the last row at 0.
    const size_t line = size_t(w) * 3, first = line * (h - 1); // the bitmap runs bottom-up
    for (size_t i = 0; i < line; ++i) {
        EXPECT_EQ(got.Bits[first + i], stored[first + i]) << i;
        EXPECT_EQ(got.Bits[i], FileGammaValue(stored[i], 45455)) << i;
    }
}

TEST(PngEdges, GammaMapStaysInRange) {
    // With a of 45455 the exponent is 100000 / 45455, about 2.2, so 128 becomes 255 * (128 /
    // 255)^2.2, which rounds to 56. An a of 100000 gives exponent 1 and leaves the value alone.
    struct Case {
        int v;
        int32_t a;
        int want;
    } cases[] = {
        {128, 45455, 56},
        {64, 45455, 12},
        {128, 100000, 128},
        {0, 45455, 0},
        {255, 45455, 255},
        {1, 0, 255},
        {254, 0, 255},
        {0, 0, 0},
        // 2^31 and above: the stored unsigned value, an exponent close to 0.
        {1, INT32_MIN, 255},
        {128, -1, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tMiNGObject::GammaMap(c.v, c.a, 100000), c.want) << c.v << " " << c.a;
    // Tries every sample value with the extremes of a, including the negative ones, because a
    // result outside 0 to 255 would not fit a byte.
    for (int32_t a : {1, 2, 45455, 100000, INT32_MAX, INT32_MIN, -1, -100000})
        for (int v = 0; v < 256; ++v) {
            const int m = tMiNGObject::GammaMap(v, a, 100000);
            EXPECT_TRUE(m >= 0 && m <= 255) << v << " " << a;
            // FileGammaValue takes a as signed, so it is no reference for values with the top bit
            // set; those are only checked for range.
            if (a > 0) {
                EXPECT_EQ(m, FileGammaValue(v, a));
            }
        }
}

TEST(PngEdges, ReadOnlyFileStaysUntouched) {
    const std::string path = WriteTemp("ro.png", Png(Ihdr(3, 2, 8, 0), "", GreyRows(3, 2)));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    BitmapViewClass viewer;
    EXPECT_TRUE(Load(viewer, path).Result.IsDone());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions alone.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // Makes the file writable again, so that a later run can write the same name.
    chmod(path.c_str(), 0644);
}

TEST(PngEdges, CancelStopsBetweenRows) {
    const std::string path = WriteTemp("cancel.png", Png(Ihdr(6, 8, 8, 0), "", GreyRows(6, 8)));
    BitmapViewClass viewer;
    // Already set before the load starts, so the result does not depend on timing.
    std::atomic<bool> cancel{true};
    os::SetThreadCancelFlag(&cancel);
    const Loaded cancelled = Load(viewer, path);
    // Removed before the second load, which would otherwise be cancelled too, and before cancel
    // goes out of scope, as the thread holds only its address.
    os::SetThreadCancelFlag(nullptr);
    // A cancelled load counts as failed, not as partial.
    EXPECT_TRUE(cancelled.Result.IsFailed());
    EXPECT_EQ(cancelled.Result.Reason, "cancelled");
    ExpectReleased(viewer, "cancelled");
    // The same viewer must load the same file in full, which shows that cancelling left nothing
    // behind in the decoder.
    const Loaded again = Load(viewer, path);
    EXPECT_TRUE(again.Result.IsDone());
    EXPECT_EQ(again.Bits, GreyBits(6, 8));
}
