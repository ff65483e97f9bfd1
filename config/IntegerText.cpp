/*
 * Turns an integer text into a checked 32-bit value in one left-to-right pass over blanks, sign,
 * base mark and digits; a text that breaks the grammar gives an empty result.
 */
#include "config/IntegerText.h"

namespace qel {

static int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> ParseInteger(std::string_view text, std::string_view blanks) {
    size_t i = text.find_first_not_of(blanks);
    if (i == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    if (i == text.size()) return std::nullopt;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], hex);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + uint64_t(digit);
        // Testing after each digit keeps the next multiplication by 16 well inside 64 bits,
        // however long the text is.
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
    }
    const int64_t value = hex ? int64_t(int32_t(uint32_t(magnitude))) : int64_t(magnitude);
    const int64_t result = negative ? -value : value;
    // The range is tested after the sign is applied: "-$80000000" becomes +2147483648 and is
    // refused, while "-2147483648" just fits.
    if (result < INT32_MIN || result > INT32_MAX) return std::nullopt;
    return int32_t(result);
}

} // namespace qel
