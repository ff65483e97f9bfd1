// PNG screenshots of the headless desktop.
#include "platform/host/headless/Headless.h"

#include <cstdio>
#include <png.h>

namespace qel::headless {

// Image rows are already top first, as PNG wants them, so they are written in order without
// flipping.
bool WritePng(const Image& image, const std::string& path, std::string& error) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != size_t(image.Width) * size_t(image.Height)) {
        error = "empty image";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so that a jump back from libpng doesn't skip its construction and it is
    // freed normally on return.
    std::vector<png_byte> row(size_t(image.Width) * 3);
    bool ok = png && info;
    // libpng reports errors by jumping back here with a nonzero value, which leads to the else
    // branch; the cleanup below then runs in either case.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(image.Width), png_uint_32(image.Height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < image.Height; ++y) {
            const uint32_t* src = image.Pixels.data() + size_t(y) * size_t(image.Width);
            for (int32_t x = 0; x < image.Width; ++x) {
                // The pixel 0x00123456 becomes the bytes 12, 34, 56 in hex; the top byte is
                // dropped.
                row[size_t(x) * 3] = png_byte(src[x] >> 16);
                row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
                row[size_t(x) * 3 + 2] = png_byte(src[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else
        ok = false;
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered data may reach the disk only on closing, so a full disk can show up here first.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

} // namespace qel::headless
