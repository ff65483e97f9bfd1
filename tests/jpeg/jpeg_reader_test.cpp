// LoadJpeg against djpeg's decodes (the corpus references, or djpeg run on files
// written here), the CMYK formulas against the library's own CMYK samples, and
// the failures: every byte of the picture buffer and every line on stdout.
#include "core/MkBMP.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempTree.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <jpeglib.h>

using namespace qel;
namespace fs = std::filesystem;

namespace {

const fs::path Corpus = fs::path(QEL_CORPUS) / "jpeg";

// A width of 0 stands for "no picture". The decoding helpers return such a raster when they fail,
// and ExpectPicture turns it into a test failure.
struct Raster {
    int Width = 0, Height = 0, Components = 0;
    std::vector<uint8_t> Samples; // top row first, Components samples per pixel
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
    // A file that cannot be opened gives an empty vector, which ParsePnm then turns into an empty
    // raster.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A binary PGM or PPM with maxval 255.
Raster ParsePnm(const std::vector<uint8_t>& bytes) {
    Raster r;
    size_t at = 2;
    // Skips blanks and # comments, then reads decimal digits. It stops on the first byte after the
    // number without consuming it, and gives 0 when there are no digits.
    auto number = [&] {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        int v = 0;
        while (at < bytes.size() && std::isdigit(bytes[at]))
            v = v * 10 + (bytes[at++] - '0');
        return v;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return r;
    r.Components = bytes[1] == '5' ? 1 : 3;
    r.Width = number();
    r.Height = number();
    if (number() != 255) return {};
    // Exactly one whitespace byte separates the maxval from the samples. Skipping further blanks
    // would be wrong, since a first sample of 10 or 32 looks like one.
    ++at;
    const size_t size = size_t(r.Width) * r.Height * r.Components;
    // The sample count must match exactly, so output that was cut short or has bytes left over is
    // not taken for a reference.
    if (bytes.size() - at != size) return {};
    r.Samples.assign(bytes.begin() + long(at), bytes.end());
    return r;
}

Raster RunDjpeg(const fs::path& jpeg) {
    // The quotes keep a path with blanks together as one argument for the shell.
    const std::string command = "djpeg -pnm '" + jpeg.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::vector<uint8_t> bytes;
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    pclose(pipe);
    // A djpeg that is missing or fails on the file writes no complete picture, and the parser then
    // returns an empty raster.
    return ParsePnm(bytes);
}

// The library's own output with its default parameters (CMYK for four components).
Raster LibraryDecode(const fs::path& jpeg, bool* adobe) {
    Raster r;
    FILE* f = fopen(jpeg.c_str(), "rb");
    if (!f) return r;
    jpeg_decompress_struct c;
    jpeg_error_mgr e;
    // The standard error handler ends the process on a fatal error, so this function is for files
    // that the library is known to decode.
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, f);
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    r.Width = int(c.output_width);
    r.Height = int(c.output_height);
    r.Components = c.output_components;
    r.Samples.resize(size_t(r.Width) * r.Height * r.Components);
    while (c.output_scanline < c.output_height) {
        // Rows are written straight into their place in Samples. They are packed without padding,
        // unlike the rows in the picture buffer.
        JSAMPROW row = r.Samples.data() + size_t(c.output_scanline) * r.Width * r.Components;
        jpeg_read_scanlines(&c, &row, 1);
    }
    *adobe = c.saw_Adobe_marker;
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    fclose(f);
    return r;
}

// CMYK to RGB as the viewer shows it: inverted samples for Adobe files.
Raster CmykToRgb(const Raster& cmyk, bool adobe) {
    Raster r{cmyk.Width, cmyk.Height, 3, {}};
    for (size_t i = 0; i < cmyk.Samples.size(); i += 4) {
        const uint8_t* p = &cmyk.Samples[i];
        for (int ch = 0; ch < 3; ++ch) {
            // With a colour sample of 200 and a black sample of 128, an Adobe file gives 200 * 128
            // / 255 = 100 after rounding, and a plain file gives 55 * 127 / 255 = 27.
            const double v = adobe ? p[ch] * p[3] / 255.0 : (255 - p[ch]) * (255 - p[3]) / 255.0;
            r.Samples.push_back(uint8_t(std::lround(v)));
        }
    }
    return r;
}

// The bitmap rows the picture buffer must hold: bottom row first, blue-green-red
// through the gamma table (grey samples unchanged), zero padding to 4 bytes.
std::vector<uint8_t> ExpectedBits(const Raster& r, const uint8_t* gamma) {
    const int bpp = r.Components == 1 ? 1 : 3;
    // Rounds the row up to a multiple of four bytes: a colour row 5 pixels wide takes 15 bytes and
    // is stored in 16, a grey one takes 5 and is stored in 8. The vector starts as zeros, so the
    // padding is already right.
    const size_t rowWidth = (size_t(r.Width) * bpp + 3) / 4 * 4;
    std::vector<uint8_t> bits(rowWidth * r.Height, 0);
    for (int y = 0; y < r.Height; ++y) {
        const uint8_t* from = &r.Samples[size_t(y) * r.Width * r.Components];
        uint8_t* to = &bits[size_t(r.Height - 1 - y) * rowWidth];
        // The two pointers advance by their own pixel sizes, and to starts afresh on each row so
        // that it skips the padding.
        for (int x = 0; x < r.Width; ++x, from += r.Components, to += bpp) {
            if (bpp == 1) {
                // Grey samples act as indexes into the colour table. The gamma correction sits in
                // that table, so applying it here as well would count it twice.
                to[0] = from[0];
            } else {
                to[0] = gamma[from[2]];
                to[1] = gamma[from[1]];
                to[2] = gamma[from[0]];
            }
        }
    }
    return bits;
}

// The case tables fill this by position, so reordering the fields would silently change the
// generated files.
struct EncodeOptions {
    int Width, Height, Components = 3;
    bool Progressive = false;
    int HSamp = 2, VSamp = 2; // luma sampling: 2×2 is 4:2:0, 1×1 is 4:4:4
    int Restart = 0;          // MCU rows per restart interval
    bool Adobe = true;        // only for CMYK: write the Adobe marker
    int Padding = 0; // APP15 segments of 65533 bytes before the image, which the reader skips
};

// A picture with edges and gradients in every channel, so that upsampling,
// colour conversion and row order all show.
void WriteJpeg(const fs::path& path, const EncodeOptions& o) {
    FILE* f = fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper. The calling test goes on and then fails on the file
    // that was not written.
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(o.Width);
    c.image_height = JDIMENSION(o.Height);
    c.input_components = o.Components;
    // Two components have no colour space of their own. JCS_UNKNOWN lets the library store them
    // anyway, which gives the failure test a valid file that cannot be converted to a picture.
    c.in_color_space = o.Components == 1   ? JCS_GRAYSCALE
                       : o.Components == 3 ? JCS_RGB
                       : o.Components == 4 ? JCS_CMYK
                                           : JCS_UNKNOWN;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (o.Components == 4) {
        jpeg_set_colorspace(&c, JCS_CMYK);
        // Has to follow jpeg_set_colorspace, which itself turns the marker on for CMYK.
        c.write_Adobe_marker = o.Adobe;
    }
    if (o.Components == 3) {
        // Changes the luma component alone. The chroma components keep their default of 1×1, so
        // the ratio between them sets the subsampling.
        c.comp_info[0].h_samp_factor = o.HSamp;
        c.comp_info[0].v_samp_factor = o.VSamp;
    }
    // The scan script is built from the number of components and the colour space, so both must be
    // settled before this call.
    if (o.Progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = o.Restart;
    jpeg_start_compress(&c, TRUE);
    // 65533 bytes is the most a segment can carry, as its 16-bit length also counts its own two
    // bytes. With 131 of them the padding comes to 8,584,823 bytes. The library accepts such
    // markers after jpeg_start_compress and before the first row.
    const std::vector<uint8_t> padding(65533, 0x5A);
    for (int i = 0; i < o.Padding; ++i)
        jpeg_write_marker(&c, JPEG_APP0 + 15, padding.data(), unsigned(padding.size()));
    std::vector<uint8_t> row(size_t(o.Width) * o.Components);
    while (c.next_scanline < c.image_height) {
        // The sample depends on the column, the row and the channel, and wraps at 256. For x = 7,
        // y = 0 and channel 1 it is 7 * 87 + 90 = 699, stored as 187.
        const int y = int(c.next_scanline);
        for (int x = 0; x < o.Width; ++x)
            for (int ch = 0; ch < o.Components; ++ch)
                row[size_t(x) * o.Components + ch] = uint8_t(
                    (x * (37 + 50 * ch) + y * (11 + 29 * ch) + ((x / 7 + y / 5) % 2) * 90) & 0xFF);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
}

// Out and Err hold what the load wrote to stdout and stderr, so that tests can check silence as
// well as messages.
struct Loaded {
    LoadResult Result;
    std::string Out, Err;
};

class JpegReader : public ::testing::Test {
  protected:
    JpegViewClass View;
    test::TempTree Temp;
    // Dir is initialised from Temp, and members are initialised in the order of declaration, so
    // Temp has to stay above it.
    const fs::path Dir = Temp.Root;

    void SetGamma(long double g) {
        // The tables are what the tests compare with, so they must be rebuilt after the value
        // changes. ExpectPicture takes its expected bytes through these same tables; the ramp
        // itself is checked against a fixed number in GreyColourTableIsTheGammaRamp.
        View.Gamma = g;
        View.BuildGammaTables();
    }

    // Bits are filled with a pattern first, so unwritten bytes show.
    Loaded Load(const fs::path& file) {
        std::memset(View.Picture.Data() + pic::Bits, 0xA5,
                    size_t(View.Picture.AllocSize() - pic::Bits));
        View.FileName = file.string();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        LoadResult r = View.LoadJpeg();
        // Both captures must be ended before returning, because a capture cannot be started again
        // while one is still running.
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        return {r, out, err};
    }

    // Header, colour table and every byte of Bits against the reference raster.
    void ExpectPicture(const Raster& ref, const std::string& what) {
        // Reports a reference that could not be made as such, instead of as a wrong picture.
        ASSERT_GT(ref.Width, 0) << what << ": no reference decode";
        const bool grey = ref.Components == 1;
        const uint8_t* p = View.Picture.Data();
        EXPECT_EQ(View.Picture.PictureWidth(), ref.Width) << what;
        EXPECT_EQ(View.Picture.PictureHeight(), ref.Height) << what;
        // Offsets 4, 8, 14 and 20 are the width, height, bits per pixel and image size of a
        // standard bitmap information header.
        EXPECT_EQ(pic::Get32(p, pic::Info + 4), ref.Width) << what;
        EXPECT_EQ(pic::Get32(p, pic::Info + 8), ref.Height) << what;
        EXPECT_EQ(p[pic::Info + 14], grey ? 8 : 24) << what;
        // The size in the header leaves out the row padding, while BitsLength includes it. A
        // colour picture of 5 × 6 has 90 here and 16 * 6 = 96 there.
        EXPECT_EQ(pic::Get32(p, pic::Info + 20), ref.Width * ref.Height * (grey ? 1 : 3)) << what;
        if (grey) {
            // The table has 256 entries of four bytes.
            EXPECT_EQ(std::memcmp(p + pic::ColourTable, View.GammaPalette, 1024), 0) << what;
        }
        const std::vector<uint8_t> want = ExpectedBits(ref, View.GammaTable);
        // The length is settled before the loop, which reads as many bytes of the buffer as the
        // reference has.
        ASSERT_EQ(View.Picture.BitsLength, int64_t(want.size())) << what;
        // All differing bytes are counted but only the position of the first is kept. Divided by
        // the row width, it tells the row, counted from the bottom.
        size_t wrong = 0, first = want.size();
        for (size_t i = 0; i < want.size(); ++i)
            if (p[pic::Bits + i] != want[i] && wrong++ == 0) first = i;
        EXPECT_EQ(wrong, 0u) << what << ": first differing byte of Bits at " << first;
    }
};

struct CorpusEntry {
    std::string File, Reference;
    int Precision = 0, Components = 0;
    bool EndsWithEoi = true;
};

std::vector<CorpusEntry> CorpusIndex() {
    std::vector<CorpusEntry> entries;
    // A missing index leaves the list empty, which the corpus test catches by asking for at least
    // 20 entries.
    std::ifstream in(Corpus / "index.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, '\t');)
            f.push_back(cell);
        // The last column read is number 11, so rows with fewer than 12 cells are passed over.
        if (f.size() < 12) continue;
        entries.push_back({f[0], f[11], std::stoi(f[4]), std::stoi(f[5]), f[10] == "yes"});
    }
    return entries;
}

TEST_F(JpegReader, CorpusMatchesReferenceDecodes) {
    const auto entries = CorpusIndex();
    ASSERT_GE(entries.size(), 20u);
    int compared = 0;
    for (const CorpusEntry& e : entries) {
        // Files with other precisions have no 8-bit decode to compare with. The 12-bit file is
        // covered by the failure test.
        if (e.Precision != 8) continue;
        Raster ref;
        // PGM and PPM hold one or three channels and cannot store CMYK, so this reference is
        // computed from the library's own samples.
        if (e.Components == 4) {
            bool adobe = false;
            const Raster cmyk = LibraryDecode(Corpus / e.File, &adobe);
            EXPECT_TRUE(adobe) << e.File;
            ref = CmykToRgb(cmyk, adobe);
        } else {
            ref = ParsePnm(ReadFile(Corpus / e.Reference));
        }
        for (long double gamma : {1.0L, 2.2L}) {
            SetGamma(gamma);
            const std::string what = e.File + " at gamma " + std::to_string(double(gamma));
            Loaded l = Load(Corpus / e.File);
            if (e.EndsWithEoi) {
                EXPECT_EQ(l.Result.Status, LoadStatus::Done) << what << ": " << l.Result.Reason;
                EXPECT_EQ(l.Out, "") << what;
            } else {
                // A file without its end marker still yields a picture. Status, reason and printed
                // line tell it apart, and the picture must match the reference all the same.
                EXPECT_EQ(l.Result.Status, LoadStatus::Partial) << what;
                EXPECT_EQ(l.Result.Reason, "Premature end of JPEG file") << what;
                EXPECT_EQ(l.Out, "Premature end of JPEG file\n") << what;
            }
            EXPECT_EQ(l.Err, "") << what;
            ExpectPicture(ref, what);
            ++compared;
        }
    }
    // Nineteen files at two gammas. The fixed number shows when entries are skipped or lost, and
    // has to be changed when 8-bit files are added to the corpus.
    EXPECT_EQ(compared, 2 * 19);
}

TEST_F(JpegReader, GeneratedFilesMatchDjpeg) {
    struct Case {
        const char* Name;
        EncodeOptions Options;
    } cases[] = {
        {"colour_w1", {1, 9}},
        {"colour_w3", {3, 7}},
        {"colour_w5", {5, 6}},
        {"colour_w17", {17, 19}},
        {"colour_w301_420", {301, 203}},
        {"colour_w301_444", {301, 203, 3, false, 1, 1}},
        {"colour_w301_422", {301, 203, 3, false, 2, 1}},
        {"colour_progressive", {301, 203, 3, true}},
        {"colour_restart", {301, 203, 3, false, 2, 2, 1}},
        {"grey_w1", {1, 9, 1}},
        {"grey_w3", {3, 7, 1}},
        {"grey_w5", {5, 6, 1}},
        {"grey_w17", {17, 19, 1}},
        {"grey_w301_progressive", {301, 203, 1, true}},
        // 8.6 MB: the skipped segments and the image cross the reads of the data source
        {"beyond_one_read", {301, 203, 3, true, 2, 2, 0, true, 131}},
    };
    for (const Case& c : cases) {
        const fs::path file = Dir / (std::string(c.Name) + ".jpg");
        WriteJpeg(file, c.Options);
        // One decode serves both gammas, since gamma is applied to the reference later, in
        // ExpectedBits.
        const Raster ref = RunDjpeg(file);
        for (long double gamma : {1.0L, 2.2L}) {
            SetGamma(gamma);
            const std::string what =
                std::string(c.Name) + " at gamma " + std::to_string(double(gamma));
            Loaded l = Load(file);
            EXPECT_EQ(l.Result.Status, LoadStatus::Done) << what << ": " << l.Result.Reason;
            EXPECT_EQ(l.Out + l.Err, "") << what;
            ExpectPicture(ref, what);
        }
    }
}

TEST_F(JpegReader, GreyColourTableIsTheGammaRamp) {
    SetGamma(2.2L);
    ASSERT_EQ(Load(Corpus / "generated/grey.jpg").Result.Status, LoadStatus::Done);
    // At gamma 2.2, entry 128 becomes 255 * (128 / 255)^(1 / 2.2) = 186.4, stored as 186. All four
    // bytes of the entry hold it, the fourth included.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(View.Picture.Data()[pic::ColourTable + 4 * 128 + k], 186);
}

TEST_F(JpegReader, CmykWithoutAdobeMarkerIsNotInverted) {
    const fs::path file = Dir / "cmyk_plain.jpg";
    WriteJpeg(file, {41, 23, 4, false, 1, 1, 0, false});
    // Starts as true, so that the check below passes only if the decoder really found no marker.
    bool adobe = true;
    const Raster cmyk = LibraryDecode(file, &adobe);
    ASSERT_FALSE(adobe);
    for (long double gamma : {1.0L, 2.2L}) {
        SetGamma(gamma);
        Loaded l = Load(file);
        EXPECT_EQ(l.Result.Status, LoadStatus::Done) << l.Result.Reason;
        ExpectPicture(CmykToRgb(cmyk, false), "plain CMYK");
    }
}

// A warning the library gets past is a partial load with that warning as reason.
TEST_F(JpegReader, SkippedCorruptDataIsPartial) {
    std::vector<uint8_t> bytes = ReadFile(Corpus / "generated/baseline_q90.jpg");
    // Starts behind the two-byte start marker and looks for FF C0, the frame header of a baseline
    // file.
    size_t sof = 2;
    while (sof + 1 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0))
        ++sof;
    ASSERT_LT(sof + 1, bytes.size());
    bytes.insert(bytes.begin() + long(sof), {0x12, 0x34, 0x56}); // before the frame header
    WriteFile(Dir / "junk.jpg", bytes);
    Loaded l = Load(Dir / "junk.jpg");
    EXPECT_EQ(l.Result.Status, LoadStatus::Partial);
    EXPECT_EQ(l.Result.Reason, "Corrupt JPEG data: 3 extraneous bytes before marker 0xc0");
    EXPECT_EQ(l.Out, l.Result.Reason + "\n");
    EXPECT_EQ(l.Err, "");
    // The inserted bytes lie between segments and no image data is lost, so the reference of the
    // untouched file still applies.
    ExpectPicture(ParsePnm(ReadFile(Corpus / "ref/baseline_q90.djpeg.ppm")), "junk before SOF");
}

TEST_F(JpegReader, FailuresGiveTheReasonAndOneLine) {
    // The first two letters, T and h, are the 0x54 and 0x68 in the expected reason.
    WriteFile(Dir / "text.jpg", {'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 't', 'e', 'x', 't', '\n'});
    WriteFile(Dir / "empty.jpg", {});
    WriteJpeg(Dir / "two.jpg", {16, 16, 2});
    // On Linux, fopen opens a folder for reading and the error comes with the first read. The
    // reader must report it as a file that cannot be opened all the same.
    fs::create_directories(Dir / "folder.jpg");
    // A tiny file whose frame header claims 65500 × 65500 pixels.
    std::vector<uint8_t> huge = ReadFile(Corpus / "generated/width1_h1.jpg");
    for (size_t i = 0; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            // Behind the marker come two length bytes and the precision, then the height at 5 and
            // 6 and the width at 7 and 8. FF DC is 65500, the largest dimension libjpeg accepts,
            // so the refusal has to come from the reader's own limit.
            huge[i + 5] = huge[i + 7] = 0xFF;
            huge[i + 6] = huge[i + 8] = 0xDC;
            break;
        }
    WriteFile(Dir / "huge.jpg", huge);

    struct Case {
        fs::path File;
        std::string Reason;
        bool Printed; // the library's message, as one line on stdout
    } cases[] = {
        {Dir / "text.jpg", "Not a JPEG file: starts with 0x54 0x68", true},
        {Dir / "empty.jpg", "Empty input file", true},
        {Corpus / "libjpeg-turbo/testorig12.jpg", "Unsupported JPEG data precision 12", true},
        {Dir / "two.jpg", "Unsupported color conversion request", true},
        {Dir / "missing.jpg", "Cannot open file " + (Dir / "missing.jpg").string(), false},
        {Dir / "folder.jpg", "Cannot open file " + (Dir / "folder.jpg").string(), false},
        {Dir / "huge.jpg", "too large", false},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.File);
        EXPECT_EQ(l.Result.Status, LoadStatus::Failed) << c.File;
        EXPECT_EQ(l.Result.Reason, c.Reason) << c.File;
        // Messages of the library appear on stdout, while the reader's own reasons, a file it
        // cannot open or a picture that is too large, appear in the result alone.
        EXPECT_EQ(l.Out, c.Printed ? c.Reason + "\n" : "") << c.File;
        EXPECT_EQ(l.Err, "") << c.File;
    }
    // The next load starts afresh.
    EXPECT_TRUE(Load(Corpus / "generated/width5_h17.jpg").Result.IsDone());
}

TEST_F(JpegReader, MaxPixelsIsTheLimit) {
    const fs::path file = Corpus / "generated/sampling_444.jpg"; // 227 × 149
    // The picture has 33823 pixels. A limit of 33822 refuses it and a limit of 33823 lets it
    // through, so the limit itself is allowed.
    View.MaxPixels = 227 * 149 - 1;
    Loaded l = Load(file);
    EXPECT_EQ(l.Result.Status, LoadStatus::Failed);
    EXPECT_EQ(l.Result.Reason, "too large");
    EXPECT_EQ(l.Out, "");
    View.MaxPixels = 227 * 149;
    EXPECT_TRUE(Load(file).Result.IsDone());
}

TEST_F(JpegReader, CancelledBetweenRows) {
    // Set before the load begins, so the outcome does not depend on timing.
    std::atomic<bool> cancel{true};
    os::SetThreadCancelFlag(&cancel);
    Loaded l = Load(Corpus / "generated/progressive.jpg");
    // The flag is a local variable held by address, so it must be taken back before the test ends,
    // and here also before the second load, which has to succeed.
    os::SetThreadCancelFlag(nullptr);
    EXPECT_EQ(l.Result.Status, LoadStatus::Failed);
    EXPECT_EQ(l.Result.Reason, "cancelled");
    EXPECT_TRUE(Load(Corpus / "generated/progressive.jpg").Result.IsDone());
}

// jpeg_start_decompress reads every scan of a progressive file before the first
// row: the scan limits and the cancel are checked there, scan by scan.
TEST_F(JpegReader, ScanLimitAndCancelWhileTheScansAreRead) {
    // 64 × 64, 4:4:4: 192 blocks. Its 10 scans cover 896 of them, each repeated
    // luma scan 64 more, so 58 repeats come to exactly 24 passes over the picture.
    const std::string small = hostile::ProgressiveJpeg(64, 64);
    // 24 * 192 = 4608 blocks, less the 896 of the original scans, leaves 3712, or 58 repeats of
    // 64. With the 10 original scans that makes 68, and 69 is the first count refused.
    const int atBound = 10 + (24 * 192 - 896) / 64;
    struct Case {
        fs::path File;
        LoadStatus Status;
        std::string Reason;
    } cases[] = {
        {Corpus / "generated/progressive.jpg", LoadStatus::Done, ""},      // 10 scans, 5.3 passes
        {Corpus / "generated/progressive_grey.jpg", LoadStatus::Done, ""}, // 6 scans, 6 passes
        // The repeated scan draws the library's warning: a partial load.
        {Dir / "at-bound.jpg", LoadStatus::Partial,
         "Inconsistent progression sequence for component 0 coefficient 1"},
        {Dir / "over-bound.jpg", LoadStatus::Failed, "too many scans"},
        {Dir / "501.jpg", LoadStatus::Failed, "too many scans"},
    };
    hostile::WriteFile(Dir / "at-bound.jpg", hostile::WithScans(small, atBound));
    hostile::WriteFile(Dir / "over-bound.jpg", hostile::WithScans(small, atBound + 1));
    // The 491 repeats bring this file to 32320 blocks, about 168 passes over the picture, far
    // beyond the bound.
    hostile::WriteFile(Dir / "501.jpg", hostile::WithScans(small, 501));
    for (const Case& c : cases) {
        const LoadResult r = Load(c.File).Result;
        EXPECT_EQ(r.Status, c.Status) << c.File;
        EXPECT_EQ(r.Reason, c.Reason) << c.File;
    }
    // Cancelled before the scan limit is reached: checked between rows only,
    // the load would have failed on the limit instead.
    std::atomic<bool> cancel{true};
    os::SetThreadCancelFlag(&cancel);
    Loaded cancelled = Load(Dir / "501.jpg");
    os::SetThreadCancelFlag(nullptr);
    // The same file failed with "too many scans" above, so the different reason shows that the
    // cancel was noticed first.
    EXPECT_EQ(cancelled.Result.Reason, "cancelled");
}

} // namespace
