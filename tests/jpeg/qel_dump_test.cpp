// The whole program: `qel --dump-buffer` on JPEG files against `djpeg -bmp`,
// with the library's messages on stdout and the exit code of each outcome.
#include "core/MkBMP.h"
#include "tests/support/ExifJpeg.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the built program as a child process and checks the BMP it dumps, what it prints and its
// exit code. Most runs go through Shell, which sends both streams to files in the test's temporary
// folder and reads them back into a Ran; the next run overwrites those files. BmpBits drops the
// headers, so two BMP files are compared by their pixel rows alone. The memory test uses
// RunProgram instead, because it needs the peak memory of each run.
const fs::path Corpus = fs::path(QEL_CORPUS) / "jpeg";

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Ran {
    int Code = -1;
    std::string Out, Err;
};

Ran Shell(const std::string& command, const fs::path& dir) {
    // std::system returns a wait status, not the exit code, so it has to be unpacked. Code stays
    // -1 when the shell did not exit normally, which no expected code matches.
    const int status = std::system(
        (command + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'")
            .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
}

// The pixel rows of a BMP file: everything from its offBits field on.
std::string BmpBits(const std::string& bmp) {
    if (bmp.size() < 14) return {};
    // The offset is little-endian in bytes 10 to 13: 36 00 00 00 in hex gives 54, a 14-byte file
    // header and a 40-byte info header. The casts to uint8_t keep bytes from 0x80 up from turning
    // negative and spoiling the other bits.
    const uint32_t off = uint8_t(bmp[10]) | uint8_t(bmp[11]) << 8 | uint8_t(bmp[12]) << 16 |
                         uint32_t(uint8_t(bmp[13])) << 24;
    return off <= bmp.size() ? bmp.substr(off) : std::string();
}

class QelDump : public ::testing::Test {
  protected:
    qel::test::TempTree Temp;
    // Members are initialised in the order they are declared, so Temp has to stay above Dir.
    const fs::path Dir = Temp.Root;

    Ran Dump(const fs::path& jpeg, const char* gamma) {
        return Shell(std::string(QEL_BINARY) + " -g " + gamma + " --dump-buffer='" +
                         (Dir / "dump.bmp").string() + "' '" + jpeg.string() + "'",
                     Dir);
    }
};

TEST_F(QelDump, BitsEqualDjpeg) {
    // The expected gamma bytes come from a table built in this process, as djpeg's output is used
    // without any gamma.
    qel::JpegViewClass gammaSource;
    gammaSource.Gamma = 2.2L;
    gammaSource.BuildGammaTables();
    struct Case {
        const char* File;
        bool Grey;
    } cases[] = {
        {"libjpeg-turbo/testorig.jpg", false},
        {"generated/progressive.jpg", false},
        {"generated/restart_every_5_mcus.jpg", false},
        {"generated/width3_h17.jpg", false},
        {"generated/grey.jpg", true},
        {"generated/progressive_grey.jpg", true},
    };
    for (const Case& c : cases) {
        const Ran djpeg = Shell("djpeg -bmp '" + (Corpus / c.File).string() + "'", Dir);
        ASSERT_EQ(djpeg.Code, 0) << c.File;
        const std::string want = BmpBits(djpeg.Out);
        for (const char* gamma : {"1.0", "2.2"}) {
            Ran r = Dump(Corpus / c.File, gamma);
            EXPECT_EQ(r.Code, 0) << c.File << " " << r.Err;
            EXPECT_EQ(r.Out, "") << c.File;
            std::string expected = want;
            // The bytes of a grey BMP from djpeg are palette indexes, so they are expected
            // unchanged at 2.2. For colour the loop maps row padding too: a row 3 pixels wide has
            // 9 data bytes and 3 of padding, and the dump's padding must equal GammaTable[0].
            if (!c.Grey && std::string(gamma) == "2.2")
                for (char& b : expected)
                    b = char(gammaSource.GammaTable[uint8_t(b)]);
            // Compared inside EXPECT_TRUE so that a failure doesn't print whole pictures as text.
            EXPECT_TRUE(BmpBits(Slurp(Dir / "dump.bmp")) == expected)
                << c.File << " at gamma " << gamma;
        }
    }
}

TEST_F(QelDump, MessagesGoToStdout) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program runs. Its first two letters, S and o, are the 0x53 0x6f of the message below.
    std::ofstream(Dir / "text.jpg") << "Some text\n";
    Ran partial = Dump(Corpus / "generated/truncated_half_baseline.jpg", "1.0");
    EXPECT_EQ(partial.Code, 3);
    EXPECT_EQ(partial.Out, "Premature end of JPEG file\n");
    Ran failed = Dump(Dir / "text.jpg", "1.0");
    EXPECT_EQ(failed.Code, 2);
    EXPECT_EQ(failed.Out, "Not a JPEG file: starts with 0x53 0x6f\n");
    // The program's own report of the failed load names the same reason.
    EXPECT_NE(failed.Err.find("Not a JPEG file"), std::string::npos) << failed.Err;
}

// Markers are read as the file streams past: a thousand APP1 markers of 64 KB
// take no more memory than one (saved by the library, they took 64 MB), and
// the first EXIF block still turns the picture.
TEST_F(QelDump, AThousandApp1MarkersTakeNoMemory) {
    using namespace qel::test;
    Samples s{64, 48, 3, std::vector<uint8_t>(64 * 48 * 3)};
    for (size_t i = 0; i < s.Values.size(); ++i)
        s.Values[i] = uint8_t(i * 7 / 3);
    const std::vector<uint8_t> encoded = EncodeJpeg(s, ExifBlock(6));
    const std::string jpeg(encoded.begin(), encoded.end());
    const std::vector<uint8_t> later = ExifBlock(3);
    const std::string one = Temp.File("one.jpg", jpeg), many = Temp.Path("many.jpg");
    // The later block says 3 where the first says 6, so if it took over, the two dumps would
    // differ.
    qel::hostile::WriteWithApp1Markers(many, jpeg, 999, std::string(later.begin(), later.end()));
    auto dump = [&](const std::string& file, const char* bmp) {
        return RunProgram({QEL_BINARY, "--dump-buffer=" + (Dir / bmp).string(), file},
                          (Dir / "out").string(), (Dir / "err").string());
    };
    const Outcome small = dump(one, "one.bmp"), large = dump(many, "many.bmp");
    ASSERT_EQ(small.code, 0) << small.err;
    ASSERT_EQ(large.code, 0) << large.err;
    EXPECT_EQ(Slurp(Dir / "many.bmp"), Slurp(Dir / "one.bmp"));
    EXPECT_EQ(BmpBits(Slurp(Dir / "one.bmp")).size(), 48u * 64 * 3); // turned: 48 wide
    // Subtracting the small run's peak removes what the program needs anyway. Holding 999 markers
    // of 64 KB would add about 62 MB, well over the 16 MB allowed here.
    EXPECT_LT(large.peakKiB - small.peakKiB, 16 * 1024)
        << small.peakKiB << " KiB for one marker, " << large.peakKiB << " KiB for 1,000";
}

} // namespace
