#include "tests/bmp/BmpBytes.h"
#include "core/MkBMP.h"
#include "core/PictureBitmap.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

using namespace qel;

namespace {

std::string Str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

struct Loaded {
    BitmapViewClass v;
    LoadResult r;
    pm::DeviceBitmap shown;
    std::string refusal;
    Loaded(const std::string& name, int64_t maxPixels = DefaultMaxPixels) {
        v.MaxPixels = maxPixels;
        v.FileName = name;
        r = v.LoadBmp();
        if (!r.IsFailed()) refusal = DecodePictureBuffer(v.Picture, shown);
    }
};

} // namespace

TEST(LoadBmp, FailedLoadsLeaveTheBufferAlone) {
    test::TempTree t;
    Bytes info = InfoHeader(40, 2, 2, 24);
    Bytes bits = Bytes().zeros(16);
    Bytes farBits = BmpFile(info, bits);
    farBits[10] = 200; // offBits past the end
    Bytes early = BmpFile(info, bits);
    early[10] = 30; // inside the 40-byte header
    struct Case {
        const char* what;
        std::string content;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty file"},
        {"other bytes", "GIF89a....", "not a BMP file"},
        {"one byte", "B", "not a BMP file"},
        {"header cut", "BM\x10\0\0\0\0\0\0\0\x36\0\0\0", "file ends inside its header"},
        {"offBits past the end", Str(farBits), "bits start beyond the end of the file"},
        {"offBits in the header", Str(early), "bits start inside the header"},
        {"refused form", Str(BmpFile(InfoHeader(40, 2, 2, 24, 4), bits)),
         "embedded JPEG not supported"},
        {"no rows", Str(BmpFile(info, {})), "file ends before the first row"},
    };
    BitmapViewClass v;
    v.FileName = t.File("good.bmp", Str(BmpFile(info, bits)));
    ASSERT_TRUE(v.LoadBmp().IsDone());
    for (const Case& c : cases) {
        v.FileName = t.File("f.bmp", c.content);
        const LoadResult r = v.LoadBmp();
        EXPECT_TRUE(r.IsFailed()) << c.what;
        EXPECT_EQ(r.Reason, c.reason) << c.what;
        // The previous picture is untouched.
        EXPECT_EQ(v.Picture.PictureWidth(), 2) << c.what;
        EXPECT_EQ(v.Picture.BitsLength, 16) << c.what;
        EXPECT_EQ(pic::Get32(v.Picture.Data(), pic::Info + 14), 24) << c.what;
    }
    Loaded missing(t.Path("none.bmp"));
    EXPECT_EQ(missing.r.Reason, "Cannot open file " + t.Path("none.bmp"));
    Loaded folder(t.Folder("dir.bmp"));
    EXPECT_TRUE(folder.r.IsFailed());

    Loaded big(t.File("big.bmp", Str(BmpFile(InfoHeader(40, 1000, 1001, 1), {}))), 1000 * 1000);
    EXPECT_EQ(big.r.Reason, "too large");
}

TEST(LoadBmp, Os2HeaderAndTopDownKeepTheirFileLayout) {
    test::TempTree t;
    // Width above 32767 shows the 16-bit fields are unsigned.
    Bytes core = CoreHeader(40000, 2, 1);
    core.raw({1, 2, 3, 4, 5, 6});
    Bytes rows = Bytes().zeros(5000).zeros(5000);
    rows[0] = 0x80; // bottom-left pixel: entry 1
    Loaded l(t.File("os2.bmp", Str(BmpFile(core, rows))));
    ASSERT_TRUE(l.r.IsDone()) << l.r.Reason;
    EXPECT_EQ(l.v.Picture.PictureWidth(), 40000);
    EXPECT_EQ(l.v.Picture.PictureHeight(), 2);
    EXPECT_EQ(pic::Get32(l.v.Picture.Data(), pic::Info), 12);
    const uint8_t* table = l.v.Picture.Data() + 32; // 3-byte entries right behind the header
    EXPECT_EQ(std::vector<uint8_t>(table, table + 7), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(l.v.Picture.BitsLength, 10000);
    ASSERT_EQ(l.refusal, "");
    EXPECT_EQ(l.shown.Pixels[0], 0x060504u);
    EXPECT_EQ(l.shown.Pixels[1], 0x030201u);

    Bytes info = InfoHeader(40, 1, -2, 24);
    Bytes bits = Bytes().raw({1, 1, 1, 0, 2, 2, 2, 0});
    Loaded top(t.File("top.bmp", Str(BmpFile(info, bits))));
    ASSERT_TRUE(top.r.IsDone()) << top.r.Reason;
    EXPECT_EQ(top.v.Picture.PictureHeight(), -2);
    EXPECT_EQ(top.shown.Height, 2);
    EXPECT_EQ(top.shown.Pixels, (std::vector<uint32_t>{0x020202, 0x010101})); // bottom row first
}

TEST(LoadBmp, LongHeaderWith256ColoursIsStoredInItsShortForm) {
    test::TempTree t;
    for (uint32_t size : {108u, 124u}) {
        Bytes info = InfoHeader(size, 2, 1, 8);
        info[24] = 0x77; // a resolution field, kept in the short form
        for (int i = 0; i < 256; ++i)
            info.raw({unsigned(i), 0, unsigned(255 - i), 0});
        Bytes bits = Bytes().raw({255, 7, 0xAB, 0xCD});
        Loaded l(t.File("v5.bmp", Str(BmpFile(info, bits))));
        ASSERT_TRUE(l.r.IsDone()) << l.r.Reason;
        const uint8_t* p = l.v.Picture.Data();
        EXPECT_EQ(pic::Get32(p, pic::Info), 40);
        EXPECT_EQ(p[pic::Info + 24], 0x77);
        EXPECT_EQ(p[pic::Info + 40 + 4 * 255], 255); // last entry, right behind 40 bytes
        EXPECT_EQ(p[pic::Info + 40 + 4 * 256], 0);   // then zeros up to Bits
        EXPECT_EQ(std::vector<uint8_t>(p + pic::Bits, p + pic::Bits + 4), bits);
        EXPECT_EQ(l.v.Picture.BitsLength, 4);
        ASSERT_EQ(l.refusal, "");
        EXPECT_EQ(l.shown.Pixels, (std::vector<uint32_t>{0x0000FF, 0xF80007}));
    }
}

TEST(LoadBmp, DamagedFilesArePartial) {
    test::TempTree t;
    // 1-bit, 4 rows of 4 bytes; the file stops inside row 2.
    Bytes info = InfoHeader(40, 8, 4, 1);
    info.raw({0, 0, 0, 0, 255, 255, 255, 0});
    Bytes bits = Bytes().raw({0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF});
    Loaded cut(t.File("cut.bmp", Str(BmpFile(info, bits))));
    EXPECT_EQ(cut.r.Status, LoadStatus::Partial);
    EXPECT_EQ(cut.r.Reason, "file ends before the last row");
    EXPECT_EQ(cut.v.Picture.BitsLength, 16); // the missing rows are zero bytes
    EXPECT_EQ(cut.v.Picture.Data()[pic::Bits + 9], 0);
    ASSERT_EQ(cut.refusal, "");
    EXPECT_EQ(cut.shown.Pixels[8], 0xFFFFFFu);
    EXPECT_EQ(cut.shown.Pixels[3 * 8], 0u);

    // RLE8: a delta skips pixels (entry 0); the stream ends without its end code.
    Bytes rle = InfoHeader(40, 3, 2, 8, 1, 2);
    rle.raw({0x44, 0x33, 0x22, 0, 0x10, 0x10, 0x10, 0});
    Bytes codes = Bytes().raw({0, 2, 2, 1, 1, 1});
    Loaded open(t.File("rle.bmp", Str(BmpFile(rle, codes))));
    EXPECT_EQ(open.r.Reason, "file ends before the end of the bitmap");
    ASSERT_EQ(open.refusal, "");
    const uint32_t e0 = 0x223344, e1 = 0x101010;
    EXPECT_EQ(open.shown.Pixels, (std::vector<uint32_t>{e0, e0, e0, e0, e0, e1}));
    codes.raw({0, 1});
    Loaded closed(t.File("rle.bmp", Str(BmpFile(rle, codes))));
    EXPECT_TRUE(closed.r.IsDone()) << closed.r.Reason;
    // A bad code after some pixels is partial; one before any pixel is a failed load.
    Loaded bad(t.File("rle.bmp", Str(BmpFile(rle, Bytes().raw({2, 1, 4, 1})))));
    EXPECT_EQ(bad.r.Status, LoadStatus::Partial);
    EXPECT_EQ(bad.r.Reason, "damaged RLE data");
    Loaded none(t.File("rle.bmp", Str(BmpFile(rle, Bytes().raw({4, 1})))));
    EXPECT_EQ(none.r.Status, LoadStatus::Failed);
    EXPECT_EQ(none.r.Reason, "damaged RLE data");
    Loaded empty(t.File("rle.bmp", Str(BmpFile(rle, Bytes().raw({0, 0})))));
    EXPECT_EQ(empty.r.Status, LoadStatus::Failed);
    EXPECT_EQ(empty.r.Reason, "file ends before the end of the bitmap");
}

// RLE bits are expanded once, at load, into the uncompressed rows of their bit
// count: the header says uncompressed, so a paint reads only what it shows.
TEST(LoadBmp, RleIsExpandedOnceIntoPlainRows) {
    test::TempTree t;
    struct Case {
        const char* what;
        Bytes info, codes;
        std::vector<uint8_t> rows; // bottom row first, padded to 4 bytes
    } cases[] = {
        // 5 x 2 at 4 bits: a run of 1, 2, 1 after a delta of one pixel; then 3, 4, 5 literally.
        {"RLE4",
         InfoHeader(40, 5, 2, 4, 2, 16),
         Bytes().raw({0, 2, 1, 0, 3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}),
         {0x01, 0x21, 0, 0, 0x34, 0x50, 0, 0}},
        // 3 x 2 at 8 bits: 7, 7, then the next row literally 1, 2, 3.
        {"RLE8",
         InfoHeader(40, 3, 2, 8, 1, 256),
         Bytes().raw({2, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}),
         {7, 7, 0, 0, 1, 2, 3, 0}},
    };
    for (Case& c : cases) {
        for (int i = 0; i < (c.info[14] == 4 ? 16 : 256); ++i)
            c.info.u32(uint32_t(i) * 0x0F0F0Fu);
        Loaded l(t.File("rle.bmp", Str(BmpFile(c.info, c.codes))));
        ASSERT_TRUE(l.r.IsDone()) << c.what << ": " << l.r.Reason;
        const uint8_t* p = l.v.Picture.Data();
        EXPECT_EQ(pic::Get32(p, pic::Info + 16), 0) << c.what; // no compression
        EXPECT_EQ(pic::Get32(p, pic::Info + 20), int32_t(c.rows.size())) << c.what;
        ASSERT_EQ(l.v.Picture.BitsLength, int64_t(c.rows.size())) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(p + pic::Bits, p + pic::Bits + c.rows.size()), c.rows)
            << c.what;
        // The same pixels as the codes themselves give.
        pm::DeviceBitmap codes;
        ASSERT_EQ(
            pm::DecodeBitmap(c.info.data(), c.info.size(), c.codes.data(), c.codes.size(), codes),
            "")
            << c.what;
        EXPECT_EQ(l.shown.Pixels, codes.Pixels) << c.what;
    }
}

TEST(LoadBmp, ReadsLargeFilesWholeAndBitmapArraysByTheirFirstBitmap) {
    test::TempTree t;
    // 24-bit 1500 x 1000: 4.5 MB of bits, beyond the initial buffer.
    Bytes info = InfoHeader(40, 1500, 1000, 24);
    Bytes bits;
    bits.resize(4500 * 1000);
    bits.back() = 0x5A;
    Loaded big(t.File("big.bmp", Str(BmpFile(info, bits))));
    ASSERT_TRUE(big.r.IsDone()) << big.r.Reason;
    EXPECT_EQ(big.v.Picture.BitsLength, 4500000);
    EXPECT_GE(big.v.Picture.AllocSize(), pic::Bits + 4500000);
    EXPECT_EQ(big.shown.Pixels.back(), 0x5A0000u);

    // "BA": array header, then the first element's file header and bitmap, then a
    // second element that is not shown.
    auto element = [](uint32_t at, unsigned grey, uint32_t next) {
        Bytes e;
        e.raw({'B', 'A'}).u32(0).u32(next).u32(0); // array header, 14 bytes
        Bytes header = CoreHeader(1, 1, 24);
        e.raw({'B', 'M'}).u32(0).u32(0).u32(at + 28 + uint32_t(header.size()));
        e.add(header).raw({grey, grey, grey, 0});
        return e;
    };
    Bytes first = element(0, 0x11, 34);
    Bytes array = first;
    array.add(element(uint32_t(first.size()), 0x99, 0));
    Loaded ba(t.File("ba.bmp", Str(array)));
    ASSERT_TRUE(ba.r.IsDone()) << ba.r.Reason;
    EXPECT_EQ(ba.shown.Pixels, (std::vector<uint32_t>{0x111111}));
    EXPECT_EQ(ba.v.Picture.BitsLength, 4);
}
