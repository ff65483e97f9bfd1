#pragma once
// libpng's classic decode as the PNG benchmarks run it: blue-green-red 8-bit
// rows, 16 bits stripped, alpha dropped, palette and grey expanded, Adam7
// passes combined.
#include <png.h>

inline void ClassicBgr(png_structp png, png_infop info) {
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}
