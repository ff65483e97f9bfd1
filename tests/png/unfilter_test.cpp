// The vector unfilter paths against the portable one, and the predictor's ties.
#include "png/MiNG.h"

#include <gtest/gtest.h>
#include <random>

using namespace qel;

TEST(Unfilter, PaethPredictorTieOrder) {
    struct Case {
        int a, b, c, want;
    } cases[] = {
        {10, 10, 10, 10}, // all equal: a
        {0, 30, 20, 0},   // pa = pc: a before c
        {30, 0, 20, 0},   // pb = pc: b before c
        {10, 30, 20, 20}, // pc = 0: c
        {100, 0, 0, 100}, {0, 100, 100, 0}, {50, 60, 255, 50}, {255, 0, 128, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaethPredictor(uint8_t(c.a), uint8_t(c.b), uint8_t(c.c)), c.want)
            << c.a << " " << c.b << " " << c.c;
}

TEST(Unfilter, VectorPathsMatchTheScalarOne) {
    std::mt19937 random(7);
    for (bool drawn : {false, true})
        for (int bpp : {1, 2, 3, 4, 6, 8})
            for (int type : {0, 1, 2, 3, 4, 7})
                for (int pixels : {1, 2, 5, 16, 33, 257}) {
                    const int length = 1 + pixels * bpp;
                    // Slack after the row as the decoder's row buffers have it.
                    std::vector<uint8_t> prev(size_t(length) + 64), a(size_t(length) + 64);
                    for (auto& v : prev)
                        v = uint8_t(random());
                    for (auto& v : a)
                        v = uint8_t(random());
                    // Extremes make the predictor's ties and wrap-around likely.
                    if (pixels == 33)
                        for (size_t i = 0; i < a.size(); ++i)
                            prev[i] = i % 3 ? 0 : 255;
                    // Drawn: stored zeros, now and then a byte, over a row above
                    // that repeats one pixel until it changes.
                    if (drawn)
                        for (size_t i = 1; i < a.size(); ++i) {
                            a[i] = random() % 97 ? 0 : uint8_t(random());
                            if (i > size_t(bpp) && random() % 53) prev[i] = prev[i - size_t(bpp)];
                        }
                    a[0] = uint8_t(type);
                    std::vector<uint8_t> b = a;
                    UnfilterRow(a.data(), prev.data(), length, bpp);
                    UnfilterRowScalar(b.data(), prev.data(), length, bpp);
                    EXPECT_TRUE(std::equal(a.begin(), a.begin() + length, b.begin()))
                        << "bpp " << bpp << " type " << type << " pixels " << pixels
                        << (drawn ? " drawn" : "");
                }
}

// One-byte Paeth takes a path of its own: every (a, b, c) once. Each odd
// pixel sees c and b above it and a, the pixel unfiltered before it.
TEST(Unfilter, OneBytePaethEveryTriple) {
    const int pixels = 2 * 256 * 256;
    std::vector<uint8_t> prev(size_t(pixels) + 65), row(size_t(pixels) + 65), want(row.size());
    for (int a = 0; a < 256; ++a) {
        for (int i = 0; i < pixels; i += 2) {
            prev[size_t(i) + 1] = uint8_t(i / 2 % 256);   // c
            prev[size_t(i) + 2] = uint8_t(i / 2 / 256);   // b
            want[size_t(i) + 1] = uint8_t(a);             // a
            want[size_t(i) + 2] = uint8_t(i / 2 * 7 + a); // anything
        }
        row[0] = 4;
        for (int i = 0; i < pixels; ++i) {
            const uint8_t left = i > 0 ? want[size_t(i)] : 0, corner = i > 0 ? prev[size_t(i)] : 0;
            row[size_t(i) + 1] =
                uint8_t(want[size_t(i) + 1] - PaethPredictor(left, prev[size_t(i) + 1], corner));
        }
        UnfilterRow(row.data(), prev.data(), pixels + 1, 1);
        const auto bad = std::mismatch(row.begin() + 1, row.begin() + 1 + pixels, want.begin() + 1);
        ASSERT_EQ(bad.first, row.begin() + 1 + pixels)
            << "a " << a << " at pixel " << (bad.first - row.begin() - 1);
    }
}
