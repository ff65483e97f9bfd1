// Small generated files that ask for far more memory or time than they are
// worth, through the qel program with a budget of 8 megapixels (32 MB): each
// ends as it should and none takes more than the budget.
#include "tests/support/HostileFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace qel;

TEST(HostileFiles, EachStaysWithinTheBudget) {
    test::TempTree t;
    constexpr long BudgetKiB = 8 * 4 * 1000 * 1000 / 1024;
    auto run = [&](const std::string& file) {
        return test::RunProgram({QEL_BINARY, "--max-megapixels=8", "--dump-buffer=/dev/null", file},
                                t.Path("stdout"), t.Path("stderr"));
    };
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
    };
    for (const Case& c : cases) {
        const test::Outcome r = run(c.file);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
        if (!c.reason.empty()) {
            EXPECT_EQ(r.err, "qel: " + c.file + ": " + c.reason + "\n") << c.what;
        }
        EXPECT_LE(r.peakKiB - small.peakKiB, BudgetKiB) << c.what;
    }
}
