#pragma once
// JPEG files for the orientation tests: samples encoded at full quality without
// chroma subsampling (so that a turned copy decodes to within 1 of the upright
// one), with an EXIF block of the tests' own making.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace qel::test {

struct Samples {
    int Width = 0, Height = 0, Components = 3; // 1 grey, 3 RGB, 4 CMYK
    std::vector<uint8_t> Values;               // top row first
    uint8_t& At(int x, int y, int c) {
        return Values[(size_t(y) * size_t(Width) + size_t(x)) * size_t(Components) + size_t(c)];
    }
};

// "Exif", two zero bytes, a TIFF header in the byte order asked for, and IFD0
// with a Make entry and the Orientation entry (one SHORT): 44 bytes. The
// Orientation entry is bytes 28 to 39.
inline std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian = false) {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](uint32_t v) {
        if (bigEndian)
            b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
        if (bigEndian)
            u16(v >> 16), u16(v & 0xFFFF);
        else
            u16(v & 0xFFFF), u16(v >> 16);
    };
    b.insert(b.end(), {uint8_t(bigEndian ? 'M' : 'I'), uint8_t(bigEndian ? 'M' : 'I')});
    u16(42);
    u32(8); // IFD0 right behind the header
    u16(2);
    u16(0x010F), u16(2), u32(4); // Make, ASCII, 4 bytes in the entry
    b.insert(b.end(), {'C', 'a', 'm', 0});
    u16(0x0112), u16(3), u32(1), u16(uint32_t(orientation)), u16(0);
    u32(0); // no further IFD
    return b;
}

// Where stored pixel (x, y) of a picture stored w x h lies when upright.
inline std::pair<int, int> UprightOf(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {h - 1 - y, x};
    case 7:
        return {h - 1 - y, w - 1 - x};
    case 8:
        return {y, w - 1 - x};
    default:
        return {x, y};
    }
}

// What a camera holding up the picture with this orientation would store.
inline Samples Stored(Samples& up, int orientation) {
    const bool turned = orientation >= 5;
    Samples s{turned ? up.Height : up.Width, turned ? up.Width : up.Height, up.Components, {}};
    s.Values.resize(up.Values.size());
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            const auto [ux, uy] = UprightOf(orientation, x, y, s.Width, s.Height);
            for (int c = 0; c < s.Components; ++c)
                s.At(x, y, c) = up.At(ux, uy, c);
        }
    return s;
}

// The samples as a JPEG file, app1 (if not empty) as its first APP1 marker and
// the payloads of more as the APP1 markers after it.
inline std::vector<uint8_t> EncodeJpeg(const Samples& s, const std::vector<uint8_t>& app1,
                                       const std::vector<std::vector<uint8_t>>& more = {}) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(s.Width);
    c.image_height = JDIMENSION(s.Height);
    c.input_components = s.Components;
    c.in_color_space = s.Components == 1 ? JCS_GRAYSCALE : s.Components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    if (!app1.empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
    for (const std::vector<uint8_t>& m : more)
        jpeg_write_marker(&c, JPEG_APP0 + 1, m.data(), unsigned(m.size()));
    while (c.next_scanline < c.image_height) {
        auto row = const_cast<JSAMPROW>(
            s.Values.data() + size_t(c.next_scanline) * size_t(s.Width) * size_t(s.Components));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    return file;
}

} // namespace qel::test
