/*
 * Checks two functions at byte level: DecodePictureBuffer, on pictures filled in by hand through
 * the viewer's own prepare calls, and WriteBmp24, by comparing the whole written file.
 */
#include "core/MkBMP.h"
#include "core/PictureBitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace qel;

TEST(PictureBitmap, ViewerOwnForms) {
    JpegViewClass v;
    v.Picture.PrepareBitmap24(3, 2,
                              DefaultMaxPixels); // rows of 12 bytes: 9 of pixels, 3 of padding
    // The first row in memory is the bottom one, and each pixel is stored blue first: bytes 1, 2,
    // 3 decode to 0x030201.
    const uint8_t rows[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0, //
                              10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    std::memcpy(v.Picture.Data() + pic::Bits, rows, sizeof rows);
    pm::DeviceBitmap out;
    ASSERT_EQ(DecodePictureBuffer(v.Picture, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0x030201, 0x060504, 0x090807, //
                                                 0x0C0B0A, 0x0F0E0D, 0x121110}));

    // The palette handed to PrepareBitmap8 comes from these tables, so Gamma must be set and the
    // tables built first. Grey 1 becomes 255 * (1/255)^(1/2.2), about 20.5, hence 21.
    v.Gamma = 2.2L;
    v.BuildGammaTables();
    v.Picture.PrepareBitmap8(2, 1, DefaultMaxPixels, v.GammaPalette);
    v.Picture.Data()[pic::Bits] = 1;
    v.Picture.Data()[pic::Bits + 1] = 128;
    ASSERT_EQ(DecodePictureBuffer(v.Picture, out), "");
    EXPECT_EQ(out.Pixels, (std::vector<uint32_t>{0x151515, 0xBABABA})); // 21 and 186

    // Two 8-bit pixels pad to a row of 4 bytes, so 3 is one byte short.
    v.Picture.BitsLength = 3; // fewer bytes than the rows need
    EXPECT_EQ(DecodePictureBuffer(v.Picture, out), "bitmap bits cut short");
}

TEST(PictureBitmap, WritesPlainBmp24) {
    pm::DeviceBitmap b{2, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C}};
    char name[] = "/tmp/qel-bmp24-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(WriteBmp24(b, name));
    std::ifstream in(name, std::ios::binary);
    const std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), {}};
    std::remove(name);
    // Two pixels take 6 bytes, padded to 8 a row: 16 bytes of bits after 54 of headers make 70.
    const std::vector<uint8_t> want = {
        'B', 'M', 70, 0, 0,  0, 0, 0, 0, 0, 54, 0,  0,  0,          // file header
        40,  0,   0,  0, 2,  0, 0, 0, 2, 0, 0,  0,  1,  0,  24, 0,  // size, cx, cy, planes, bits
        0,   0,   0,  0, 16, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  // compression, image size
        0,   0,   0,  0, 0,  0, 0, 0,                               // colours
        3,   2,   1,  6, 5,  4, 0, 0, 9, 8, 7,  12, 11, 10, 0,  0}; // bottom row first
    EXPECT_EQ(f, want);
    EXPECT_FALSE(WriteBmp24(pm::DeviceBitmap{}, name));
    EXPECT_FALSE(WriteBmp24(b, "/nonexistent-folder/x.bmp"));
}
