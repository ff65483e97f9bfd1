// BMP Suite and the extra BMP files, through LoadBmp and DecodePictureBuffer: the
// path --dump-picture takes. References are decoded with libpng.
#include "core/MkBMP.h"
#include "core/PictureBitmap.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace qel;

namespace {

// The macro must expand to a string literal. Suite is built from this constant during static
// initialisation, which follows the order of definition within a source file, so this line has to
// stay above it.
const std::string Corpus = QEL_CORPUS;

// Holds a decoded reference image. Pixels and Alpha share one index, y * Width + x with y counted
// from the top, whereas a DeviceBitmap starts at the bottom row. Compare does the flip.
struct Rgb {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // 0x00RRGGBB, top row first
    // 255 for an opaque pixel, which ReadPng also fills in when the PNG has no transparency at
    // all. Compare skips pixels where this is 0.
    std::vector<uint8_t> Alpha;
};

// Raw samples, no gamma handling; 16-bit samples scaled to 8 bits with rounding.
bool ReadPng(const std::string& path, Rgb& out) {
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Both vectors live outside the setjmp block, so a libpng error that jumps back does not leap
    // over their destructors.
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    bool ok = false;
    // With no error handler given, libpng reports a fatal error by jumping back here with a
    // non-zero value. The block is then skipped, ok is still false, and the cleanup below runs as
    // it does after success.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, fp);
        png_read_info(png, info);
        // These transformations bring every PNG type to 8-bit RGBA: palettes and small grey
        // samples are expanded, 16-bit samples scaled, grey copied to three channels, and a 0xFF
        // alpha added where there is none. They must be set before png_read_update_info, which
        // makes the channel count and row size below describe the converted output.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        const size_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        if (png_get_channels(png, info) == 4 && png_get_rowbytes(png, info) == 4 * w) {
            // The row pointers taken next point into this buffer, so it must have its final size
            // before the loop and must not grow until the image is read.
            rgba.resize(4 * w * h);
            for (size_t y = 0; y < h; ++y)
                rows.push_back(rgba.data() + 4 * w * y);
            png_read_image(png, rows.data());
            out.Width = int32_t(w);
            out.Height = int32_t(h);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    if (!ok) return false;
    out.Pixels.resize(rgba.size() / 4);
    out.Alpha.resize(rgba.size() / 4);
    for (size_t i = 0; i < out.Pixels.size(); ++i) {
        out.Pixels[i] =
            uint32_t(rgba[4 * i]) << 16 | uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
        out.Alpha[i] = rgba[4 * i + 3];
    }
    return true;
}

struct Shown {
    LoadResult Load;
    std::string DrawRefusal; // DecodePictureBuffer's reason, for loads that did not fail
    pm::DeviceBitmap Bitmap;
    int32_t PictureWidth = 0, PictureHeight = 0;
};

// Runs one file through load and decode. A failed load leaves DrawRefusal empty and Bitmap at its
// default, so an empty DrawRefusal means success only together with a look at Load.
Shown Show(const std::string& path) {
    BitmapViewClass v;
    v.FileName = path;
    Shown s;
    s.Load = v.LoadBmp();
    if (!s.Load.IsFailed()) s.DrawRefusal = DecodePictureBuffer(v.Picture, s.Bitmap);
    s.PictureWidth = v.Picture.PictureWidth();
    s.PictureHeight = v.Picture.PictureHeight();
    return s;
}

// Compares blue, green and red at shifts 0, 8 and 16 and ignores the top byte. For 0x102030
// against 0x112E30 the differences are 0, 14 and 1, so the result is 14. The casts to int keep a
// negative difference from wrapping.
int MaxChannelDiff(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

// How far the bitmap is from the reference: "" when every channel is within
// tolerance.
std::string Compare(const pm::DeviceBitmap& b, const Rgb& ref, int tolerance) {
    // Returning here on a size mismatch keeps both pixel indices below within their arrays.
    if (b.Width != ref.Width || b.Height != ref.Height)
        return "size " + std::to_string(b.Width) + "x" + std::to_string(b.Height) + " vs " +
               std::to_string(ref.Width) + "x" + std::to_string(ref.Height);
    int diffs = 0;
    std::ostringstream first;
    for (int32_t y = 0; y < b.Height; ++y)
        for (int32_t x = 0; x < b.Width; ++x) {
            const uint32_t got = b.Pixels[size_t(y) * b.Width + x]; // bottom row first
            // Flips the row: in a 4 x 3 image, y = 0 and x = 1 read bitmap index 1 and reference
            // index 2 * 4 + 1 = 9.
            const size_t at = size_t(b.Height - 1 - y) * b.Width + x;
            // A fully transparent reference pixel says nothing about its colour.
            if (ref.Alpha[at] == 0) continue;
            const uint32_t want = ref.Pixels[at];
            // The order of the two conditions matters: diffs goes up only for a pixel beyond the
            // tolerance, and the text is written only while it was still 0. The y in the message
            // counts from the bottom row.
            if (MaxChannelDiff(got, want) > tolerance && diffs++ == 0)
                first << std::hex << "at (" << std::dec << x << "," << y << ") " << std::hex << got
                      << " vs " << want;
        }
    return diffs ? std::to_string(diffs) + " pixels differ, first " + first.str() : "";
}

struct Entry {
    std::string File;
    std::vector<std::string> Refs;
};

// refs.tsv / index.tsv: file, ..., reference column (comma-separated, "-" none).
std::vector<Entry> ReadIndex(const std::string& path, size_t refColumn,
                             const std::string& refBase) {
    // A file that cannot be opened gives an empty list, not an error, which is why the tests check
    // the number of entries before looping.
    std::vector<Entry> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        // An empty field between two tabs still yields an empty string, so later columns keep
        // their positions.
        for (std::string c; std::getline(ss, c, '\t');)
            cols.push_back(c);
        // refColumn counts from 0, so the callers' 7 is the eighth column. Shorter lines are
        // dropped without a message.
        if (cols.size() <= refColumn) continue;
        Entry e{cols[0], {}};
        std::stringstream refs(cols[refColumn]);
        for (std::string r; std::getline(refs, r, ',');)
            if (r != "-") e.Refs.push_back(refBase + r);
        rows.push_back(e);
    }
    return rows;
}

// "" when the bitmap equals one of the references.
std::string MatchAny(const pm::DeviceBitmap& b, const std::vector<std::string>& refs,
                     int tolerance = 0) {
    // Stays as the answer when refs is empty, so a file without a reference counts as a mismatch.
    // Otherwise the text describes the last reference tried.
    std::string why = "no reference";
    for (const std::string& r : refs) {
        Rgb ref;
        if (!ReadPng(r, ref)) {
            why = "cannot read " + r;
            continue;
        }
        why = Compare(b, ref, tolerance);
        if (why.empty()) return "";
    }
    return why;
}

const std::string Suite = Corpus + "/bmpsuite/";

std::vector<Entry> SuiteFiles(const std::string& folder) {
    std::vector<Entry> out;
    // The rfind call with position 0 is a prefix test: "g/" keeps "g/x.bmp" but not "b/g/x.bmp".
    for (const Entry& e : ReadIndex(Suite + "refs.tsv", 7, Suite))
        if (e.File.rfind(folder, 0) == 0) out.push_back(e);
    return out;
}

} // namespace

TEST(BmpSuite, GoodFilesMatchTheirReferences) {
    const auto files = SuiteFiles("g/");
    // Without this check a missing corpus would give an empty loop and a passing test.
    ASSERT_EQ(files.size(), 27u) << "corpus missing at " << Suite;
    int matched = 0;
    for (const Entry& e : files) {
        const Shown s = Show(Suite + e.File);
        // A file that does not load completely ends the whole test, while a pixel mismatch further
        // down is recorded and the loop goes on, so the printed total covers all files.
        ASSERT_TRUE(s.Load.IsDone()) << e.File << ": " << s.Load.Reason;
        ASSERT_EQ(s.DrawRefusal, "") << e.File;
        const std::string why = MatchAny(s.Bitmap, e.Refs);
        EXPECT_EQ(why, "") << e.File;
        matched += why.empty();
    }
    std::cout << "bmpsuite g/: " << matched << " of " << files.size() << " match their reference\n";
}

TEST(BmpSuite, QuestionableFilesDecodeLikeTheReferenceOrAreRefused) {
    // Channels wider than 8 bits are scaled exactly, which can differ by one from
    // the generator's own rounding: the comparison allows 1. The one file whose
    // reference needs colour management is shown without it.
    const std::map<std::string, std::string> differs = {
        {"q/rgb24prof2.bmp", "its embedded colour profile is not applied"}};
    const auto files = SuiteFiles("q/");
    ASSERT_EQ(files.size(), 43u);
    int decoded = 0, unmanaged = 0, refused = 0;
    for (const Entry& e : files) {
        const Shown s = Show(Suite + e.File);
        EXPECT_EQ(s.DrawRefusal, "") << e.File << ": loaded but not drawable";
        if (s.Load.IsFailed()) {
            EXPECT_NE(s.Load.Reason, "") << e.File;
            std::cout << "  refused " << e.File << ": " << s.Load.Reason << "\n";
            ++refused;
            continue;
        }
        EXPECT_TRUE(s.Load.IsDone()) << e.File << ": " << s.Load.Reason;
        if (auto known = differs.find(e.File); known != differs.end()) {
            // The listed file must keep differing. If it starts to match, this fails, a sign that
            // its entry in the map is out of date.
            EXPECT_NE(MatchAny(s.Bitmap, e.Refs, 1), "") << e.File << " now matches";
            std::cout << "  decoded " << e.File << " (" << known->second << ")\n";
            ++unmanaged;
        } else {
            EXPECT_EQ(MatchAny(s.Bitmap, e.Refs, 1), "") << e.File;
            ++decoded;
        }
    }
    std::cout << "bmpsuite q/: " << decoded << " decoded like the reference, " << unmanaged
              << " decoded without colour management, " << refused << " refused\n";
}

TEST(BmpSuite, BadFilesAreRefusedPartialOrShownWhenOnlyUnusedFieldsAreWrong) {
    // Wrong only in fields the reader never reads (density, planes, file size,
    // image size), or palette indices beyond the table, which show black.
    const std::set<std::string> harmless = {
        "b/baddens1.bmp",    "b/baddens2.bmp",     "b/badfilesize.bmp", "b/badplanes.bmp",
        "b/badbitssize.bmp", "b/pal8badindex.bmp", "b/rgb16-880.bmp"};
    const auto files = SuiteFiles("b/");
    ASSERT_EQ(files.size(), 20u);
    std::map<std::string, int> counts;
    for (const Entry& e : files) {
        const Shown s = Show(Suite + e.File);
        EXPECT_EQ(s.DrawRefusal, "") << e.File << ": loaded but not drawable";
        // There are three outcomes: a load that neither failed nor is done counts as partial.
        const char* kind = s.Load.IsFailed() ? "refused" : s.Load.IsDone() ? "shown" : "partial";
        std::cout << "  " << kind << " " << e.File << (s.Load.Reason.empty() ? "" : ": ")
                  << s.Load.Reason << "\n";
        ++counts[kind];
        if (s.Load.IsDone()) {
            // The list works in one direction only: a file shown as done must be on it, but a
            // listed file that is refused or partial does not fail here.
            EXPECT_TRUE(harmless.count(e.File)) << e.File << " shown as if it were sound";
            if (!e.Refs.empty()) {
                EXPECT_EQ(MatchAny(s.Bitmap, e.Refs), "") << e.File;
            }
        } else {
            EXPECT_NE(s.Load.Reason, "") << e.File;
        }
    }
    // Looking up a kind that never occurred inserts it with 0, so the summary can print all three.
    std::cout << "bmpsuite b/: " << counts["refused"] << " refused, " << counts["partial"]
              << " partial, " << counts["shown"] << " shown\n";
}

TEST(BmpSuite, BitmapArrayShowsItsFirstBitmap) {
    const Shown s = Show(Suite + "x/ba-bm.bmp");
    ASSERT_TRUE(s.Load.IsDone()) << s.Load.Reason;
    EXPECT_EQ(MatchAny(s.Bitmap, {Suite + "html/pal8.png"}), "");
}

TEST(BmpExtra, ValidFilesMatchTheirReferencesBadOnesAreNotShownAsSound) {
    const std::string base = Corpus + "/bmp-extra/";
    const auto files = ReadIndex(base + "index.tsv", 7, base);
    ASSERT_GT(files.size(), 30u) << "corpus missing at " << base;
    int matched = 0, other = 0;
    for (const Entry& e : files) {
        const Shown s = Show(base + e.File);
        EXPECT_EQ(s.DrawRefusal, "") << e.File;
        // Being refused and being partly loaded are both accepted for these files; only a load
        // reported as done fails.
        if (e.File.rfind("bad/", 0) == 0) {
            EXPECT_FALSE(s.Load.IsDone()) << e.File;
            ++other;
        } else if (!e.Refs.empty()) {
            ASSERT_TRUE(s.Load.IsDone()) << e.File << ": " << s.Load.Reason;
            const std::string why = MatchAny(s.Bitmap, e.Refs);
            EXPECT_EQ(why, "") << e.File;
            matched += why.empty();
        } else {
            ++other; // no reference: it must only not crash
        }
    }
    std::cout << "bmp-extra: " << matched << " match their reference, " << other
              << " bad or without reference handled\n";
}

// Drawing straight from the picture buffer gives what decoding and stretching
// gives, for every drawable file, shrunk, enlarged and clipped.
TEST(BmpSuite, StretchingFromTheBitsEqualsStretchingTheDecodedBitmap) {
    // Each pair is the destination rectangle, then the clip, both as left, bottom, right, top with
    // the last two exclusive. The first destination is thus 50 x 30 pixels.
    const pm::BitmapRect rects[][2] = {
        {{0, 0, 50, 30}, {0, 0, 64, 48}},       // shrink into the corner
        {{-20, -10, 300, 200}, {5, 5, 60, 40}}, // enlarge, clipped
        {{3, 7, 130, 71}, {0, 0, 64, 48}},      // about 1:1, cut by the surface
    };
    int files = 0;
    for (const char* folder : {"g", "q", "b", "x"})
        for (const auto& entry : std::filesystem::directory_iterator(Suite + folder)) {
            BitmapViewClass v;
            v.FileName = entry.path().string();
            // Partial loads are kept, so both drawing paths must also agree on pictures that are
            // incomplete.
            if (v.LoadBmp().IsFailed()) continue;
            pm::DeviceBitmap whole;
            ASSERT_EQ(DecodePictureBuffer(v.Picture, whole), "") << v.FileName;
            ++files;
            for (const auto& r : rects) {
                // Both surfaces start with the same filler, so pixels outside the drawn area
                // compare equal unless just one of the two paths writes there.
                std::vector<uint32_t> a(64 * 48, 0xDEAD), b(64 * 48, 0xDEAD);
                pm::SurfaceView sa{a.data(), 64, 48, 64}, sb{b.data(), 64, 48, 64};
                pm::StretchBitmap(whole, r[0], r[1], sa);
                const uint8_t* p = v.Picture.Data();
                // The picture buffer holds the header and colour table from offset pic::Info and
                // the pixel data from pic::Bits. The distance between the two is passed as the
                // info size, and BitsLength bounds the pixel data.
                ASSERT_EQ(pm::StretchBits(p + pic::Info, pic::Bits - pic::Info, p + pic::Bits,
                                          size_t(v.Picture.BitsLength), r[0], r[1], sb),
                          "");
                EXPECT_EQ(a, b) << v.FileName << " into " << r[0].xLeft << "," << r[0].yBottom;
            }
        }
    // Guards against a run in which nearly everything was refused and skipped, which would
    // otherwise pass with little compared.
    EXPECT_GT(files, 70);
}
