// The yardstick for the whole `qel --dump-buffer` process on a PNG: read one
// file and decode it with libpng's classic API, nothing else.
#include "bench/LibPngClassic.h"

#include <cstdio>
#include <vector>

namespace {

// Plain C frame for setjmp: nothing here needs destroying on a longjmp.
bool Decode(FILE* f, std::vector<png_byte>& pixels, png_uint_32& w, png_uint_32& h) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    ClassicBgr(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    pixels.resize(size_t(w) * 3 * h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows.push_back(pixels.data() + size_t(y) * w * 3);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 1;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<png_byte> pixels;
    png_uint_32 w = 0, h = 0;
    const bool ok = Decode(f, pixels, w, h);
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "%s: libpng refused it\n", argv[1]);
        return 2;
    }
    std::printf("%ux%u decoded\n", unsigned(w), unsigned(h));
    return 0;
}
