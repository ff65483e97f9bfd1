// The picture buffer as a device bitmap, and 24-bit BMP output.
#include "core/PictureBitmap.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace qel {

// Hands the picture buffer to the bitmap decoder and writes decoded bitmaps as 24-bit BMP files.
// The pixel length passed on is the smaller of BitsLength and what AllocSize leaves after the
// pixel offset; a negative one empties the output and returns a reason. WriteBmp24 depends on
// Bmp24Header to refuse sizes before it opens the file.
std::string DecodePictureBuffer(const PictureBuffer& picture, pm::DeviceBitmap& out) {
    const uint8_t* p = picture.Data();
    const int64_t room = int64_t(picture.AllocSize()) - pic::Bits;
    const int64_t bits = std::min(picture.BitsLength, room);
    if (bits < 0) {
        out = pm::DeviceBitmap{};
        return "no bitmap";
    }
    return pm::DecodeBitmap(p + pic::Info, pic::Bits - pic::Info, p + pic::Bits, size_t(bits), out);
}

bool Bmp24Header(int32_t width, int32_t height, uint8_t (&head)[54]) {
    const int64_t w = width, h = height;
    if (w <= 0 || h <= 0) return false;
    const int64_t image = (w * 3 + 3) / 4 * 4 * h;
    // The 32-bit size field has to hold the rows plus the 54 header bytes.
    if (image > std::numeric_limits<uint32_t>::max() - 54) return false;
    std::fill(std::begin(head), std::end(head), uint8_t(0));
    // Low byte first on any host: 54 becomes 36 00 00 00 in hex.
    auto put32 = [&](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            head[at + k] = uint8_t(v >> 8 * k);
    };
    head[0] = 'B';
    head[1] = 'M';
    put32(2, uint32_t(54 + image));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A positive height marks the rows as bottom-up.
    put32(22, uint32_t(h));
    head[26] = 1;  // planes
    head[28] = 24; // bits per pixel
    put32(34, uint32_t(image));
    return true;
}

bool WriteBmp24(const pm::DeviceBitmap& bitmap, const std::string& path) {
    const int64_t w = bitmap.Width, h = bitmap.Height;
    uint8_t head[54];
    if (!Bmp24Header(bitmap.Width, bitmap.Height, head) || bitmap.Pixels.size() < size_t(w * h))
        return false;
    const int64_t row = (w * 3 + 3) / 4 * 4;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f || std::fwrite(head, 1, sizeof head, f.get()) != sizeof head) return false;
    // Zeroed once; the loop never touches the padding at the end, so it stays zero.
    std::vector<uint8_t> line(size_t(row), 0);
    for (int64_t y = 0; y < h; ++y) {
        // Rows go out in stored order: the first in Pixels becomes the file's bottom row.
        const uint32_t* s = bitmap.Pixels.data() + y * w;
        for (int64_t x = 0; x < w; ++x) {
            // Blue first: 0x112233 is written as 33 22 11.
            line[size_t(3 * x)] = uint8_t(s[x]);
            line[size_t(3 * x + 1)] = uint8_t(s[x] >> 8);
            line[size_t(3 * x + 2)] = uint8_t(s[x] >> 16);
        }
        if (std::fwrite(line.data(), 1, line.size(), f.get()) != line.size()) return false;
    }
    // Released first so that the deleter cannot close it again; closing flushes, so a late write
    // error still returns false.
    return std::fclose(f.release()) == 0;
}

} // namespace qel
