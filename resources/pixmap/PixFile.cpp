/*
 * Turns the text of one pixel map into RGB bytes, or into the first error met, with its line
 * number. The text is cut into numbered lines, and a single cursor moves forward through them:
 * header, palette entries up to "pixels", then the rows. The palette maps one character to one
 * colour, so each character of a row becomes three bytes. Lines and words are views into the
 * caller's text, which must stay alive during the call, while the returned image and messages own
 * their data.
 */
#include "resources/pixmap/PixFile.h"

#include <array>
#include <charconv>
#include <optional>

namespace qel::res::pix {
namespace {

struct Line {
    int Number;
    std::string_view Text;
};

// Splits into lines; trailing blanks and a CR are dropped so that editors
// which add or strip them do not change a row's length.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        lines.push_back({++number, line});
    }
    return lines;
}

bool IsSkippable(std::string_view line) {
    size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        size_t end = line.find_first_of(" \t", at);
        // For a word that reaches the end of the line, end is npos and the oversized count is
        // clipped by substr.
        words.push_back(line.substr(at, end - at));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return words;
}

template <typename T> std::optional<T> ParseNumber(std::string_view s, int base = 10) {
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // The number must fill the whole string: "22a" stops at the a and gives nothing, as does a
    // value too large for T. The sign test keeps a signed T from accepting "-5".
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty() || s[0] == '-' || s[0] == '+')
        return std::nullopt;
    return value;
}

std::optional<std::array<uint8_t, 3>> ParseColour(std::string_view word) {
    if (word == "background")
        return std::array{BackgroundRgb[0], BackgroundRgb[1], BackgroundRgb[2]};
    if (word.size() != 7 || word[0] != '#') return std::nullopt;
    // Six hex digits always fit 32 bits; "#FF8000" gives 0xFF8000, which splits into 255, 128 and
    // 0.
    auto value = ParseNumber<uint32_t>(word.substr(1), 16);
    if (!value) return std::nullopt;
    return std::array{uint8_t(*value >> 16), uint8_t(*value >> 8), uint8_t(*value)};
}

// '#' is barred because a palette line starting with it would be skipped as a comment, and a blank
// because trimming and word splitting would lose it. The upper limit keeps keys inside the 128
// palette slots.
bool IsKey(std::string_view word) {
    return word.size() == 1 && word[0] > ' ' && word[0] < 0x7F && word[0] != '#';
}

Error Fail(int line, std::string message) {
    return {line, std::move(message)};
}

} // namespace

std::variant<Image, Error> Parse(std::string_view text) {
    std::vector<Line> lines = SplitLines(text);
    size_t at = 0;
    // Steps past the line it returns, so once "pixels" has been read the cursor stands on the
    // first row. The pointers stay valid because lines is not changed after this.
    auto nextMeaningful = [&]() -> const Line* {
        while (at < lines.size() && IsSkippable(lines[at].Text))
            ++at;
        return at < lines.size() ? &lines[at++] : nullptr;
    };
    // Text that ends too soon has no line of its own to blame, so such errors name the last one.
    int lastLine = lines.empty() ? 1 : lines.back().Number;

    Image image;
    const Line* header = nextMeaningful();
    if (!header) return Fail(lastLine, "missing header \"pixmap ID WIDTHxHEIGHT\"");
    std::vector<std::string_view> words = Words(header->Text);
    if (words.size() != 3 || words[0] != "pixmap")
        return Fail(header->Number, "header must read \"pixmap ID WIDTHxHEIGHT\"");
    auto id = ParseNumber<uint32_t>(words[1]);
    if (!id || *id == 0 || *id > 0xFFFF)
        return Fail(header->Number, "id must be a number from 1 to 65535");
    // Split at the first x: "22x20x3" leaves "20x3" as the height, which ParseNumber refuses.
    size_t x = words[2].find('x');
    auto width =
        x == std::string_view::npos ? std::nullopt : ParseNumber<int32_t>(words[2].substr(0, x));
    auto height =
        x == std::string_view::npos ? std::nullopt : ParseNumber<int32_t>(words[2].substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1 || *width > MaxSide || *height > MaxSide)
        return Fail(header->Number,
                    "size must be WIDTHxHEIGHT, each from 1 to " + std::to_string(MaxSide));
    image.Id = *id;
    image.HeaderLine = header->Number;
    image.Width = *width;
    image.Height = *height;

    const Line* line = nextMeaningful();
    if (!line || line->Text != "palette")
        return Fail(line ? line->Number : lastLine, "expected \"palette\" after the header");

    std::optional<std::array<uint8_t, 3>> palette[128];
    bool anyKey = false;
    for (;;) {
        line = nextMeaningful();
        if (!line) return Fail(lastLine, "missing \"pixels\" after the palette");
        if (line->Text == "pixels") break;
        words = Words(line->Text);
        if (words.size() != 2 || !IsKey(words[0]))
            return Fail(line->Number,
                        "palette entry must read \"KEY #RRGGBB\" or \"KEY background\", "
                        "KEY one printable character other than '#'");
        auto colour = ParseColour(words[1]);
        if (!colour)
            return Fail(line->Number, "colour \"" + std::string(words[1]) +
                                          "\" is neither #RRGGBB nor background");
        auto& slot = palette[uint8_t(words[0][0])];
        if (slot) return Fail(line->Number, "key '" + std::string(words[0]) + "' is defined twice");
        slot = colour;
        anyKey = true;
    }
    // The loop ended on the "pixels" line, so line is not null and the error points there.
    if (!anyKey) return Fail(line->Number, "the palette is empty");

    // Rows follow directly: a blank or comment line here would shift every
    // later row, so it is taken as a (wrong) row.
    image.Rgb.reserve(size_t(image.Width) * image.Height * 3);
    for (int32_t row = 0; row < image.Height; ++row) {
        if (at >= lines.size())
            return Fail(lastLine, "only " + std::to_string(row) + " rows, expected " +
                                      std::to_string(image.Height));
        const Line& r = lines[at++];
        if (int32_t(r.Text.size()) != image.Width)
            return Fail(r.Number, "row " + std::to_string(row + 1) + " has " +
                                      std::to_string(r.Text.size()) + " pixels, expected " +
                                      std::to_string(image.Width));
        for (size_t column = 0; column < r.Text.size(); ++column) {
            // Unsigned, so that a byte above 127 fails the range test instead of becoming a
            // negative index.
            unsigned char key = r.Text[column];
            if (key >= 128 || !palette[key])
                return Fail(r.Number, "unknown key '" + std::string(1, char(key)) + "' in column " +
                                          std::to_string(column + 1));
            image.Rgb.insert(image.Rgb.end(), palette[key]->begin(), palette[key]->end());
        }
    }
    // Empty lines after the last row are accepted, but a comment there counts as an extra row.
    for (; at < lines.size(); ++at)
        if (!lines[at].Text.empty())
            return Fail(lines[at].Number, "more than " + std::to_string(image.Height) + " rows");
    return image;
}

} // namespace qel::res::pix
