// Hex digits and small text helpers of the simulator (its memory files are hex text).
// Nothing here raises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaskom::sim {

/// The value of one hex digit (either case), or -1.
int HexValue(char c);
bool IsHex(char c);
/// True when `text` is not empty and holds hex digits only.
bool AllHex(std::string_view text);
/// Two upper-case hex digits.
std::string ByteHex(std::uint8_t byte);
/// The digits read as one hex number; the caller has checked them with AllHex.
std::uint32_t HexNumber(std::string_view digits);
/// `value` as `width` upper-case hex digits (the lowest digits when it does not fit).
std::string HexWidth(std::uint32_t value, std::size_t width);
/// `value` as `width` decimal digits (the lowest digits when it does not fit).
std::string DecimalWidth(std::uint64_t value, std::size_t width);
/// The bytes of `text` as hex digits, cut or padded with blanks to `length` bytes.
std::string TextHex(std::string_view text, std::size_t length);
std::string Upper(std::string_view text);
/// printf into a string.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kaskom::sim
