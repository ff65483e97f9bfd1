/*
 * Turns RGB rows supplied by a callback into a PNG held in a byte vector. EncodeRgb checks the
 * size and text keys, prepares the text chunks and one row buffer, and creates the libpng
 * structures. Encode then makes the libpng calls in the order they need, and libpng hands its
 * output to Append piece by piece. Success or failure comes back to EncodeRgb, which releases the
 * structures and leaves no partial output.
 */
#include "platform/image/PngWriter.h"

#include <png.h>

namespace qel::png {

namespace {

void Append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ') return false;
    // Control bytes and 127 to 160 are refused: 160, the no-break space, fails while 233 passes.
    // Reading as unsigned char keeps high bytes from comparing as negative.
    for (unsigned char c : key)
        if (c < 32 || (c > 126 && c < 161)) return false;
    return true;
}

// The encoder's steps; libpng reports an error by a longjmp back here, so
// nothing in this frame is changed after the setjmp.
bool Encode(png_structp png, png_infop info, int32_t width, int32_t height, const RgbRow& row,
            std::vector<png_text>& chunks, png_bytep line, std::vector<uint8_t>& out) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!chunks.empty()) png_set_text(png, info, chunks.data(), int(chunks.size()));
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        row(y, line);
        png_write_row(png, line);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool EncodeRgb(int32_t width, int32_t height, const RgbRow& row, std::span<const TextKey> text,
               std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    if (width <= 0 || height <= 0 || width > 1'000'000 || height > 1'000'000) {
        error = "empty image";
        return false;
    }
    for (const TextKey& k : text)
        if (!ValidKey(k.Key)) {
            error = "bad text key";
            return false;
        }
    // The row buffer and chunks belong to this frame, not to Encode, so a longjmp there skips no
    // destructor of theirs.
    std::vector<png_byte> line(size_t(width) * 3);
    std::vector<png_text> chunks(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        // The chunks only borrow the strings of text, which must stay unchanged until Encode
        // returns.
        chunks[i].key = const_cast<char*>(text[i].Key.c_str());
        chunks[i].text = const_cast<char*>(text[i].Value.c_str());
        chunks[i].text_length = text[i].Value.size();
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && Encode(png, info, width, height, row, chunks, line.data(), out);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) {
        // Append may have stored the header and some rows before the error.
        out.clear();
        error = "cannot encode PNG";
    }
    return ok;
}

} // namespace qel::png
