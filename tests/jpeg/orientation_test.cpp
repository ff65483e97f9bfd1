// Pictures the right way up: a JPEG saved with each EXIF orientation decodes to
// the upright picture, in every form the reader writes: exactly the pixels of
// the same file without its tag, turned here. A damaged, cut or missing EXIF
// block leaves the picture as stored.
#include "core/MkBMP.h"
#include "tests/support/ExifJpeg.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

using namespace qel;
using namespace qel::test;

namespace {

// Light that falls off smoothly, a dark diagonal edge and a bright spot in one
// corner: nothing that a turn or a mirror would leave alike.
Samples Upright(int w, int h, int components) {
    Samples s{w, h, components, std::vector<uint8_t>(size_t(w) * h * components)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) {
                double v = 40 + 150 * std::exp(-((x - w * 0.3) * (x - w * 0.3) +
                                                 (y - h * 0.7) * (y - h * 0.7)) /
                                               (30.0 * (c + 2)));
                v += (x * 2 + y * 3 > w + h ? 50 : 0) + x * 0.8 - y * 0.5 * c;
                if (x < 4 && y < 3) v = 250;
                s.At(x, y, c) = uint8_t(std::clamp(v, 0.0, 255.0));
            }
    return s;
}

struct Decoded {
    int32_t Width = 0, Height = 0;
    int Bytes = 0; // per pixel
    std::vector<uint8_t> Bits;
};

Decoded Load(const TempTree& t, const std::vector<uint8_t>& file) {
    const std::string path = t.Path("p.jpg");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    BitmapViewClass v;
    v.FileName = path;
    const LoadResult r = v.LoadJpeg();
    EXPECT_TRUE(r.IsDone()) << r.Reason;
    const uint8_t* bitCount = v.Picture.Data() + pic::Info + 14;
    Decoded d{v.Picture.PictureWidth(),
              v.Picture.PictureHeight(),
              (bitCount[0] | bitCount[1] << 8) / 8,
              {}};
    d.Bits.assign(v.Picture.Bits(), v.Picture.Bits() + v.Picture.BitsLength);
    return d;
}

// d as it shows upright when it was stored with this orientation.
Decoded Turned(const Decoded& d, int orientation) {
    const bool turned = orientation >= 5;
    Decoded u{turned ? d.Height : d.Width, turned ? d.Width : d.Height, d.Bytes, {}};
    const size_t from = (size_t(d.Width) * d.Bytes + 3) / 4 * 4;
    const size_t to = (size_t(u.Width) * u.Bytes + 3) / 4 * 4;
    u.Bits.assign(to * size_t(u.Height), 0);
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            const auto [ux, uy] = UprightOf(orientation, x, y, d.Width, d.Height);
            std::memcpy(&u.Bits[size_t(u.Height - 1 - uy) * to + size_t(ux) * u.Bytes],
                        &d.Bits[size_t(d.Height - 1 - y) * from + size_t(x) * d.Bytes],
                        size_t(d.Bytes));
        }
    return u;
}

// The largest difference of a pixel byte; -1 when the sizes differ or a
// row's padding is not zero.
int Difference(const Decoded& a, const Decoded& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.Bytes != b.Bytes ||
        a.Bits.size() != b.Bits.size())
        return -1;
    const size_t row = (size_t(a.Width) * a.Bytes + 3) / 4 * 4, data = size_t(a.Width) * a.Bytes;
    int most = 0;
    for (size_t y = 0; y < size_t(a.Height); ++y)
        for (size_t i = 0; i < row; ++i) {
            const int pa = a.Bits[y * row + i], pb = b.Bits[y * row + i];
            if (i >= data && (pa || pb)) return -1;
            most = std::max(most, std::abs(pa - pb));
        }
    return most;
}

} // namespace

TEST(Orientation, EveryTagShowsTheUprightPictureInEveryForm) {
    struct Form {
        const char* name;
        int components;
        bool bigEndian;
    } forms[] = {{"colour", 3, false},
                 {"colour, big-endian", 3, true},
                 {"grey", 1, false},
                 {"CMYK", 4, false}};
    TempTree t;
    for (const Form& f : forms) {
        // 50 x 30: rows padded in both shapes, blocks cut at the edges.
        Samples up = Upright(50, 30, f.components);
        for (int tag = 1; tag <= 8; ++tag) {
            const Samples stored = Stored(up, tag);
            const Decoded plain = Load(t, EncodeJpeg(stored, {}));
            const Decoded shown = Load(t, EncodeJpeg(stored, ExifBlock(tag, f.bigEndian)));
            EXPECT_EQ(shown.Width, 50) << f.name << ", tag " << tag;
            EXPECT_EQ(Difference(shown, Turned(plain, tag)), 0) << f.name << ", tag " << tag;
        }
    }
}

TEST(Orientation, ADamagedCutOrMissingExifBlockLeavesThePictureAsStored) {
    auto with = [](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = ExifBlock(6);
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    std::vector<uint8_t> cut = ExifBlock(6);
    cut.resize(34); // the Orientation entry runs past the end of the block
    const struct {
        const char* name;
        std::vector<uint8_t> block;
    } cases[] = {
        {"cut", cut},
        {"IFD0 beyond the block", with(10, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"no TIFF magic", with(8, {43})},
        {"unknown byte order", with(6, {'I', 'M'})},
        {"a value beyond 8", with(36, {9})},
        {"a LONG, not a SHORT", with(30, {4})},
        {"two values", with(32, {2})},
        {"not Exif", with(0, {'E', 'x', 'i', 'g'})},
        {"the header only", {'E', 'x', 'i', 'f', 0, 0}},
    };
    TempTree t;
    Samples up = Upright(50, 30, 3);
    const Decoded original = Load(t, EncodeJpeg(up, {}));
    for (const auto& c : cases)
        EXPECT_EQ(Difference(Load(t, EncodeJpeg(up, c.block)), original), 0) << c.name;
}

TEST(Orientation, AFirstLookOfATurnedPictureKnowsItsUprightSize) {
    TempTree t;
    Samples up = Upright(64, 32, 3);
    const std::string path = t.Path("turned.jpg");
    const std::vector<uint8_t> file = EncodeJpeg(Stored(up, 6), ExifBlock(6));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    BitmapViewClass v;
    LoadRequest request = v.Request(path, PictureKinds::Jpeg);
    request.FirstLook = ShownAt{true, 32, 8, 100}; // fitted upright: 16 x 8, a quarter of 64 x 32
    PictureBuffer into;
    ASSERT_TRUE(v.LoadJpeg(into, request).IsDone());
    EXPECT_EQ(into.PictureWidth(), 16);
    EXPECT_EQ(into.PictureHeight(), 8);
    EXPECT_EQ(into.FullWidth, 64);
    EXPECT_EQ(into.FullHeight, 32);
}

TEST(Orientation, OfSeveralApp1MarkersTheFirstExifOneCounts) {
    const std::vector<uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
    const std::vector<uint8_t> big(65533, 'x'); // the longest a marker can be
    const struct {
        const char* name;
        std::vector<std::vector<uint8_t>> markers;
        int shown; // the tag the picture shows as
    } cases[] = {
        {"XMP, then EXIF", {xmp, ExifBlock(6), ExifBlock(3)}, 6},
        {"a 64 KB marker and a short one first", {big, {'E', 'x', 'i'}, ExifBlock(8)}, 8},
        {"the first EXIF is the header only", {{'E', 'x', 'i', 'f', 0, 0}, ExifBlock(6)}, 1},
        {"a later EXIF is not read", {ExifBlock(5), ExifBlock(6), ExifBlock(7)}, 5},
    };
    TempTree t;
    Samples up = Upright(50, 30, 3);
    for (const auto& c : cases) {
        const Samples stored = Stored(up, c.shown);
        const Decoded plain = Load(t, EncodeJpeg(stored, {}));
        const Decoded shown = Load(t, EncodeJpeg(stored, {}, c.markers));
        EXPECT_EQ(Difference(shown, Turned(plain, c.shown)), 0) << c.name;
    }
}
