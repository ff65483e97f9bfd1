#pragma once
// The text pixel-map format of the program's pictures (see resources/README.md).
// Shared by the build-time converter, the contact-sheet tool and the tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qel::res::pix {

// The colour the "background" palette word stands for: the window system's
// pale grey that toolbars and buttons are filled with.
inline constexpr uint8_t BackgroundRgb[3] = {0xCC, 0xCC, 0xCC};

// Limits keep a typo such as "22x2200" from producing megabytes of source.
inline constexpr int32_t MaxSide = 256;

struct Image {
    uint32_t Id = 0;
    int HeaderLine = 0; // where the id was given, for messages about it
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb; // Width*Height*3 bytes, R,G,B, top row first
};

struct Error {
    int Line = 0; // 1-based line of the text the error is about
    std::string Message;
};

std::variant<Image, Error> Parse(std::string_view text);

} // namespace qel::res::pix
