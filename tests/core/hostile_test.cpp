// Small generated files that ask for far more memory or time than they are
// worth, through the qel program with a budget of 8 megapixels (32 MB): each
// ends as it should and none takes more than the budget.
#include "tests/support/HostileFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

using namespace qel;

TEST(HostileFiles, EachStaysWithinTheBudget) {
    test::TempTree t;
    constexpr long BudgetKiB = 8 * 4 * 1000 * 1000 / 1024;
    auto run = [&](const std::string& file) {
        return test::RunProgram({QEL_BINARY, "--max-megapixels=8", "--dump-buffer=/dev/null", file},
                                t.Path("stdout"), t.Path("stderr"));
    };
    // libjxl's encoder writes its file in a child: every program started later
    // counts this process's peak as its own, and a sanitizer build's encoder
    // keeps hundreds of megabytes of freed blocks.
    const std::string offCanvasJxl = t.Path("offcanvas.jxl");
    const pid_t writer = fork();
    if (writer == 0) {
        hostile::WriteFile(offCanvasJxl, hostile::OffCanvasJxl(16, 16, 1 << 20, -(1 << 20), 1000));
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const test::Outcome small = run(t.File("small.png", hostile::ZeroPng(1, 1, 0)));
    ASSERT_EQ(small.code, 0) << small.err;

    const std::string tail = t.File("tail.bmp", hostile::RleBmp(4, 4));
    ASSERT_EQ(truncate(tail.c_str(), 1L << 30), 0); // a sparse gigabyte behind the codes
    struct Case {
        const char* what;
        std::string file;
        int code;
        std::string reason;
    } cases[] = {
        {"PNG row buffers beyond the budget", t.File("wide.png", hostile::ZeroPng(7'990'000, 1, 2)),
         2, "too large"},
        {"progressive JPEG whose coefficients are beyond the budget",
         t.File("big.jpg", hostile::WithFrameSize(hostile::ProgressiveJpeg(16, 16), 2800, 2800)), 2,
         "too large"},
        {"JPEG of 600 scans",
         t.File("scans.jpg", hostile::WithScans(hostile::ProgressiveJpeg(64, 64), 600)), 2,
         "too many scans"},
        {"RLE expanded within the budget", t.File("rle.bmp", hostile::RleBmp(2800, 2800)), 0, ""},
        {"RLE codes in front of a gigabyte", tail, 0, ""},
        {"PNG within the budget", t.File("fits.png", hostile::ZeroPng(2000, 2000, 2)), 0, ""},
        {"GIF screen of 4 gigapixels in 35 bytes",
         t.File("screen.gif", hostile::TinyFramesGif(65535, 65535, 1)), 2, "too large"},
        {"GIF of 100,000 frames of 1 x 1",
         t.File("frames.gif", hostile::TinyFramesGif(1, 1, 100'000)), 0, ""},
        {"WebP declaring 268 megapixels in 34 bytes",
         t.File("declared.webp", hostile::DeclaredWebp(16384, 16384)), 2, "too large"},
        {"TIFF declaring 1.6 gigapixels in 110 bytes",
         t.File("declared.tif", hostile::GreyTiff(40000, 40000, 40000, 0)), 2, "too large"},
        {"TIFF whose strips point past the end",
         t.File("strips.tif", hostile::GreyTiff(2000, 2000, 16, 0)), 2, ""},
        {"AVIF declaring 2.5 gigapixels in 233 bytes",
         t.File("declared.avif", hostile::DeclaredIso(true, 50000, 50000)), 2, ""},
        {"HEIF declaring 2.5 gigapixels in 252 bytes",
         t.File("declared.heic", hostile::DeclaredIso(false, 50000, 50000)), 2, "too large"},
        {"JPEG XL declaring 2.5 gigapixels in 100 bytes",
         t.File("declared.jxl", hostile::DeclaredJxl(50000, 50000)), 2, "too large"},
        {"GIF of 10,000 frames beyond its 16 x 16 screen",
         t.File("offscreen.gif", hostile::OffScreenGif(16, 16, 65000, 65000, 10'000)), 0, ""},
        {"WebP animation whose frame lies beyond its canvas",
         t.File("offcanvas.webp", hostile::OffCanvasWebp(16, 16, 60000, 60000)), 2, ""},
        {"JPEG XL animation of 1,000 frames beyond its canvas", offCanvasJxl, 0, ""},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const test::Outcome r = run(c.file);
        // Generous for the sanitizer builds: each of these ends in milliseconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
        if (!c.reason.empty()) {
            EXPECT_EQ(r.err, "qel: " + c.file + ": " + c.reason + "\n") << c.what;
        }
        EXPECT_LE(r.peakKiB - small.peakKiB, BudgetKiB) << c.what;
    }
}
