#pragma once
// The program's PNG writer: 8-bit RGB pictures with text keys, encoded into
// memory, so that each caller decides how the bytes reach a file (the headless
// host's screenshots, the thumbnail cache's atomic writes).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qel::png {

// One tEXt chunk: a Latin-1 key of 1 to 79 bytes and its value.
struct TextKey {
    std::string Key;
    std::string Value;
};

// Writes row y (0 = top) of the picture as width × 3 bytes of red, green, blue.
using RgbRow = std::function<void(int32_t y, uint8_t* rgb)>;

// Encodes a width × height picture with its text keys in front of the pixels.
// False with a reason for an empty size, a bad key or a failing encoder.
bool EncodeRgb(int32_t width, int32_t height, const RgbRow& row, std::span<const TextKey> text,
               std::vector<uint8_t>& out, std::string& error);

} // namespace qel::png
