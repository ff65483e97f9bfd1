// `qel --dump-buffer=o.bmp [-g 2.2] x.png` writes the bytes the rules define,
// for all fifteen formats, plain and interlaced.
#include "tests/png/TestPng.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace pngtest;

// Runs the real program once per file and gamma and compares the buffer it dumps with the libpng
// reference.
TEST(DumpBuffer, EveryFormatMatchesTheReference) {
#ifndef QEL_EXE
    GTEST_SKIP() << "the qel program is not part of this build";
#else
    const std::string suite = std::string(QEL_CORPUS) + "/pngsuite/png/";
    const char* formats[] = {"0g01", "0g02", "0g04", "0g08", "0g16", "2c08", "2c16", "3p01",
                             "3p02", "3p04", "3p08", "4a08", "4a16", "6a08", "6a16"};
    const std::string dump = testing::TempDir() + "qel_png_dump.bmp";
    int checked = 0;
    for (const char* gamma : {"", "-g 2.2 "}) {
        // Never loads anything: it supplies the display table for Reference, while the program
        // gets the same gamma on its command line.
        qel::JpegViewClass tables;
        tables.Gamma = *gamma ? 2.2L : 1.0L;
        tables.BuildGammaTables();
        for (const char* kind : {"basn", "basi", "g04n", "g25n"})
            for (const char* format : formats) {
                const std::string png = suite + kind + format + ".png";
                if (!std::ifstream(png)) continue; // the gamma series has some formats only
                const auto want = Reference(png, tables.GammaTable);
                ASSERT_TRUE(want) << png;
                // Removes the previous dump, so a run that writes nothing can't be judged by an
                // older file.
                std::remove(dump.c_str());
                const std::string cmd = std::string(QEL_EXE) + " --dump-buffer=" + dump + " " +
                                        gamma + png + " >/dev/null";
                ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
                std::ifstream in(dump, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), {});
                // The bits start at offset 1102; a shorter file would put the iterator below past
                // the end.
                ASSERT_GT(bytes.size(), 1102u) << cmd;
                const std::vector<uint8_t> bits(bytes.begin() + 1102, bytes.end());
                EXPECT_EQ(Difference(bits, want->Bits), "") << cmd;
                ++checked;
            }
    }
    // The 15 basn and 15 basi files in both gamma rounds make 60. This keeps the skip above from
    // hiding an absent corpus.
    EXPECT_GE(checked, 2 * 30);
#endif
}
