#pragma once
// The window system's fonts: FreeType faces found through fontconfig, with a
// fixed fallback path, rendered anti-aliased into 32-bit surfaces.
#include "platform/pm/pm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pm {

// One character of a single-byte (or UTF-8) text and the byte it starts at.
struct TextChar {
    char32_t Code;
    size_t Byte;
};
// UTF-8 where the bytes form it, otherwise one byte per character (Latin-1).
std::vector<TextChar> DecodeText(const char* text, size_t bytes);

// The face of the frames' title bars, which a window's first paint draws.
inline constexpr char TitleFont[] = "9.WarpSans Bold";

class Font {
  public:
    // A presentation-parameter name such as "9.WarpSans" or "10.Helv Bold":
    // the default face at that size (96 dpi), bold when the name says so.
    // Made once a session, on any thread.
    static Font& Get(const std::string& nameSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    int Ascent() const { return AscentPx; }
    int Descent() const { return DescentPx; }
    int Height() const { return AscentPx + DescentPx; }
    int Advance(char32_t c);
    int Width(const std::vector<TextChar>& text, size_t from = 0, size_t to = SIZE_MAX);
    // Draws at the baseline (x, y) in bottom-up coordinates of a top-down surface.
    void Draw(uint32_t* pixels, int32_t width, int32_t height, const RECTL& clip, int32_t x,
              int32_t y, const std::vector<TextChar>& text, size_t from, size_t to, uint32_t rgb);

    struct Glyph {
        int Left = 0, Top = 0, Width = 0, Rows = 0, Advance = 0;
        std::vector<uint8_t> Coverage;
    };

  private:
    Font(bool bold, int pixels);
    const Glyph& Load(char32_t c);
    void* Face = nullptr;
    int Pixels = 12;
    int AscentPx = 11, DescentPx = 3;
    std::vector<std::pair<char32_t, Glyph>> Cache; // sorted by code
};

} // namespace pm
