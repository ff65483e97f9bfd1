/*
 * Draws a test picture of four solid quadrants, writes it as JPEG or PNG, and checks that a
 * thumbnail made from it still has each colour in its own corner. One function of the pixel's
 * place feeds both writers. The check samples the centres of the quadrants, away from the edges
 * where scaling blends colours, so a turned or mirrored thumbnail shows the wrong colour there.
 */
#pragma once
// Small pictures for the thumbnail tests, written where each test wants them.
#include "core/Thumbnails.h"
#include "platform/image/PngWriter.h"
#include "tests/support/JpegFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace qel::test {

// Four quadrants, so that a thumbnail shows whether it is upright and unmirrored.
constexpr uint32_t TopLeft = 0xFF0000, TopRight = 0x00FF00, BottomLeft = 0x0000FF,
                   BottomRight = 0xFFFFFF;

// In an odd size the middle column and row go to the right and the bottom: with w = 5 columns 0
// and 1 are left, 2 to 4 right.
inline uint32_t Quadrant(int x, int y, int w, int h) {
    const bool right = x >= w / 2, bottom = y >= h / 2;
    return bottom ? (right ? BottomRight : BottomLeft) : (right ? TopRight : TopLeft);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteQuadrantJpeg(const std::string& path, int w, int h) {
    WriteFile(path, EncodeJpeg(w, h, [w, h](int x, int y) { return Quadrant(x, y, w, h); },
                               {.FullChroma = true}));
}

inline void WriteQuadrantPng(const std::string& path, int w, int h) {
    std::vector<uint8_t> bytes;
    std::string error;
    const auto row = [w, h](int32_t y, uint8_t* rgb) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = Quadrant(x, y, w, h);
            rgb[3 * x] = uint8_t(c >> 16), rgb[3 * x + 1] = uint8_t(c >> 8),
                    rgb[3 * x + 2] = uint8_t(c);
        }
    };
    // A failed assertion leaves only this function, so the calling test goes on without the file.
    ASSERT_TRUE(png::EncodeRgb(w, h, row, {}, bytes, error)) << error;
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// The thumbnail's pixel at (x, y) from the top left.
inline uint32_t At(const Thumbnail& t, int x, int y) {
    // Rows are stored bottom first without padding: in a bitmap 96 high, y = 0 reads row 95.
    return t.Bitmap.Pixels[size_t(t.Bitmap.Height - 1 - y) * size_t(t.Bitmap.Width) + size_t(x)];
}

inline bool Near(uint32_t a, uint32_t b, int slack) {
    // The slack holds for each channel by itself, not for their sum.
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > slack) return false;
    return true;
}

// The quadrants' centres show their colours.
inline void ExpectQuadrants(const Thumbnail& t, int slack) {
    const int w = t.Bitmap.Width, h = t.Bitmap.Height;
    EXPECT_PRED3(Near, At(t, w / 4, h / 4), TopLeft, slack);
    EXPECT_PRED3(Near, At(t, 3 * w / 4, h / 4), TopRight, slack);
    EXPECT_PRED3(Near, At(t, w / 4, 3 * h / 4), BottomLeft, slack);
    EXPECT_PRED3(Near, At(t, 3 * w / 4, 3 * h / 4), BottomRight, slack);
}

} // namespace qel::test
