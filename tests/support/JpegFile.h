#pragma once
// JPEG files made by libjpeg for the tests and benchmarks, from a function of
// the pixel's place.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace qel::test {

struct JpegForm {
    bool Grey = false;        // one component: the green byte of each pixel
    bool Progressive = false; // the library's simple progression
    bool FullChroma = false;  // 4:4:4 instead of the library's 4:2:0
    int Quality = 0;          // 0: the library's default
    // Writes markers of its own after the start of the frame (APP2 and the like).
    std::function<void(jpeg_compress_struct&)> Markers = nullptr;
};

// pixel(x, y) gives 0xRRGGBB, y counted from the top row.
inline std::string EncodeJpeg(int width, int height, const std::function<uint32_t(int, int)>& pixel,
                              JpegForm form = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = form.Grey ? 1 : 3;
    c.in_color_space = form.Grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    if (form.FullChroma)
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (form.Quality) jpeg_set_quality(&c, form.Quality, TRUE);
    if (form.Progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    if (form.Markers) form.Markers(c);
    std::vector<JSAMPLE> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            if (form.Grey) {
                row[size_t(x)] = JSAMPLE(p >> 8);
            } else {
                row[size_t(x) * 3] = JSAMPLE(p >> 16);
                row[size_t(x) * 3 + 1] = JSAMPLE(p >> 8);
                row[size_t(x) * 3 + 2] = JSAMPLE(p);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<const char*>(mem), size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

} // namespace qel::test
