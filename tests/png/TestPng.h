#pragma once
// Helpers of the decoder tests: files written on the fly, loads through the
// viewer object, and reference bitmaps decoded by libpng.
#include "core/MkBMP.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pngtest {

std::string Be32(uint32_t v);
// A chunk with its length and CRC; badCrc stores a wrong CRC.
std::string Chunk(const char* type, const std::string& data, bool badCrc = false);
std::string Ihdr(int32_t width, int32_t height, int depth, int colourType, int interlace = 0,
                 int compression = 0, int filter = 0);
std::string Deflate(const std::string& raw);
extern const std::string PngSignature, MngSignature, JngSignature;

// Writes bytes to a fresh file in the test's temporary folder, returns its name.
std::string WriteTemp(const std::string& name, const std::string& bytes);

struct Loaded {
    qel::LoadResult Result;
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Bits; // BitsLength bytes of the picture buffer
};
Loaded Load(qel::MingViewClass& viewer, const std::string& path);

// The picture buffer bits the viewer must produce for a valid PNG, from libpng's
// raw samples with the viewer's rules applied; nullopt when libpng refuses it.
std::optional<Loaded> Reference(const std::string& path, const uint8_t displayGamma[256]);

// Where two bitmaps first differ, as text for a failure message (empty when equal).
std::string Difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want);

// The file-gamma formula: 255 * (v/255)^(100000/a), rounded.
int FileGammaValue(int v, int32_t a);

} // namespace pngtest
