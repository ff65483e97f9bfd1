// PNG screenshots of the headless desktop.
#include "platform/host/headless/Headless.h"
#include "platform/image/PngWriter.h"

#include <cstdio>

namespace qel::headless {

// Checks the pixel count, encodes the whole PNG in memory row by row, and only then opens the
// file, so a failed encode leaves an existing file untouched.
bool WritePng(const Image& image, const std::string& path, std::string& error) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != size_t(image.Width) * size_t(image.Height)) {
        error = "empty image";
        return false;
    }
    std::vector<uint8_t> bytes;
    const auto row = [&image](int32_t y, uint8_t* rgb) {
        const uint32_t* src = image.Pixels.data() + size_t(y) * size_t(image.Width);
        for (int32_t x = 0; x < image.Width; ++x) {
            // The casts keep the low byte: 0x00123456 is stored as 0x12, 0x34, 0x56.
            rgb[size_t(x) * 3] = uint8_t(src[x] >> 16);
            rgb[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            rgb[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
    };
    if (!png::EncodeRgb(image.Width, image.Height, row, {}, bytes, error)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show up only here, after fwrite reported
    // success.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

} // namespace qel::headless
