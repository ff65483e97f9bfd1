#pragma once
// The one grammar of integer texts, shared by the command-line options and the
// configuration store: leading blanks, an optional "+" or "-", then decimal
// digits or "$" and hexadecimal digits in either case, and nothing after them.
// Hexadecimal digits give a 32-bit pattern ("$FFFFFFFE" is -2) which the sign
// then negates; decimal digits give the value itself. A result outside 32 bits
// is no integer.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qel {

// What may stand before the sign: the store's format allows blanks only, an
// option word blanks and tabs.
constexpr std::string_view StoreBlanks = " ";
constexpr std::string_view OptionBlanks = " \t";

std::optional<int32_t> ParseInteger(std::string_view text, std::string_view blanks);

} // namespace qel
