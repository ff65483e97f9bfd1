/*
 * Builds PNG chunks and files byte by byte, loads files through a viewer, and decodes the same
 * files with libpng as an independent answer. The tests join a signature, chunks and deflated rows
 * into one string, and WriteTemp puts it on disk for Load. Load and Reference both return a
 * Loaded, so their sizes and bits compare directly. Reference rebuilds the viewer's buffer layout
 * itself: file gamma first, then the caller's display table, in bottom-up rows padded to four
 * pixels.
 */
#include "tests/png/TestPng.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

namespace pngtest {

const std::string PngSignature("\x89PNG\r\n\x1a\n", 8);
const std::string MngSignature("\x8aMNG\r\n\x1a\n", 8);
const std::string JngSignature("\x8bJNG\r\n\x1a\n", 8);

// Most significant byte first, as PNG stores its integers: 45455 is 0xB18F and gives 00 00 B1 8F.
// The explicit length 4 keeps the zero bytes.
std::string Be32(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return std::string(b, 4);
}

std::string Chunk(const char* type, const std::string& data, bool badCrc) {
    std::string body = std::string(type, 4) + data;
    // The CRC covers the type and the data but not the length field, so it is taken over body
    // before the length is put in front.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    if (badCrc) crc ^= 0x5A5A5A5A;
    return Be32(uint32_t(data.size())) + body + Be32(uint32_t(crc));
}

std::string Ihdr(int32_t width, int32_t height, int depth, int colourType, int interlace,
                 int compression, int filter) {
    // The casts keep the bit pattern, so a test can store a negative size: -4 is written as FF FF
    // FF FC.
    std::string d = Be32(uint32_t(width)) + Be32(uint32_t(height));
    d += char(depth);
    d += char(colourType);
    d += char(compression);
    d += char(filter);
    d += char(interlace);
    return Chunk("IHDR", d);
}

std::string Deflate(const std::string& raw) {
    // compressBound gives the worst case, so compress2 has room enough; it then sets size to the
    // bytes really used, and out is cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    // The same test runs in two executables at once (one per inflater).
    const std::string path =
        testing::TempDir() + "qel_png_" + std::to_string(getpid()) + "_" + name;
    // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
    // flushed and the file closed before the path is handed out.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

Loaded Load(qel::MingViewClass& viewer, const std::string& path) {
    Loaded l;
    viewer.FileName = path;
    l.Result = viewer.LoadPng();
    l.Width = viewer.Picture.PictureWidth();
    l.Height = viewer.Picture.PictureHeight();
    const uint8_t* bits = viewer.Picture.Data() + qel::pic::Bits;
    // A copy, so the result stays as it was when the same viewer loads another file.
    l.Bits.assign(bits, bits + viewer.Picture.BitsLength);
    return l;
}

std::string Difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    if (got == want) return "";
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    size_t i = 0;
    // Ends without a bounds check because the sizes are equal and the contents are known to
    // differ.
    while (got[i] == want[i])
        ++i;
    return "byte " + std::to_string(i) + " is " + std::to_string(got[i]) + " instead of " +
           std::to_string(want[i]);
}

int FileGammaValue(int v, int32_t a) {
    // The end points map to themselves, which also keeps log(0) out; a zero gamma would divide by
    // zero below. Otherwise 128 with 45455 gives 255 * 0.502^2.2 = 55.98, rounded to 56.
    if (v == 0 || v == 255) return v;
    if (a == 0) return 255;
    const double r = std::exp((100000.0 / a) * std::log(v / 255.0)) * 255.0;
    return int(r + 0.5);
}

std::optional<Loaded> Reference(const std::string& path, const uint8_t displayGamma[256]) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<uint8_t>> rows;
    // libpng reports a fatal error by jumping back to this point, so a refused file ends here as
    // nullopt.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return std::nullopt;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const int w = int(png_get_image_width(png, info)), h = int(png_get_image_height(png, info));
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    if (depth == 16) png_set_strip_16(png); // keeps the high byte
    if (depth < 8) png_set_packing(png);    // one sample per byte, values unscaled
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row size is asked for after png_read_update_info, so it already counts the stripped and
    // unpacked samples.
    rows.assign(size_t(h), std::vector<uint8_t>(png_get_rowbytes(png, info)));
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    png_read_image(png, pointers.data());

    int map[256];
    // Stays at 100000 when the file has no gAMA chunk; the exponent is then 1 and the map changes
    // nothing.
    png_fixed_point gamma = 100000;
    png_get_gAMA_fixed(png, info, &gamma);
    for (int i = 0; i < 256; ++i)
        map[i] = FileGammaValue(i, gamma);
    // Entries the PLTE chunk doesn't supply stay black. The colours are copied because plte points
    // into memory that goes away with info.
    uint8_t palette[256][3] = {};
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries))
        for (int i = 0; i < entries && i < 256; ++i) {
            palette[i][0] = uint8_t(map[plte[i].red]);
            palette[i][1] = uint8_t(map[plte[i].green]);
            palette[i][2] = uint8_t(map[plte[i].blue]);
        }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);

    Loaded ref;
    // Rounded up to a multiple of four pixels: 5 becomes 8.
    ref.Width = (w + 3) / 4 * 4;
    ref.Height = h;
    const size_t line = size_t(ref.Width) * 3;
    ref.Bits.assign(line * size_t(h), 0);
    // Spreads grey samples over 0 to 255: 15 * 17, 3 * 85 and 1 * 255 all give 255. Palette
    // indexes are used unscaled.
    const int scale = depth == 4 ? 17 : depth == 2 ? 85 : depth == 1 ? 255 : 1;
    for (int y = 0; y < h; ++y) {
        uint8_t* out = ref.Bits.data() + size_t(h - 1 - y) * line;
        const uint8_t* s = rows[size_t(y)].data();
        for (int x = 0; x < ref.Width; ++x) {
            const int sx = std::min(x, w - 1); // padding repeats the last column
            int r, g, b;
            switch (type) {
            case PNG_COLOR_TYPE_RGB:
                r = map[s[3 * sx]], g = map[s[3 * sx + 1]], b = map[s[3 * sx + 2]];
                break;
            case PNG_COLOR_TYPE_RGBA:
                r = map[s[4 * sx]], g = map[s[4 * sx + 1]], b = map[s[4 * sx + 2]];
                break;
            case PNG_COLOR_TYPE_GRAY:
                r = g = b = map[s[sx] * scale];
                break;
            case PNG_COLOR_TYPE_GA:
                // 16-bit grey with alpha skips the file gamma but still goes through the display
                // table below.
                r = g = b = depth == 16 ? s[2 * sx] : map[s[2 * sx]];
                break;
            default:
                r = palette[s[sx]][0], g = palette[s[sx]][1], b = palette[s[sx]][2];
                break;
            }
            out[3 * x] = displayGamma[b];
            out[3 * x + 1] = displayGamma[g];
            out[3 * x + 2] = displayGamma[r];
        }
    }
    return ref;
}

} // namespace pngtest
