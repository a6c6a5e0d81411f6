// Hexadecimal text helpers: register data travel as upper-case hex digits, two per byte,
// high nibble first; lower-case digits are accepted on input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaskom {

/// The value of one hex digit (either case), or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr bool IsHexDigit(char c) {
    return HexDigitValue(c) >= 0;
}

/// The two upper-case hex digits of a byte.
inline void AppendByteHex(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

std::string ByteToHex(std::uint8_t byte);

/// The byte of two hex digits; a non-hex digit raises 62 (place 2 first, 3 second).
std::uint8_t HexPairToByte(char high, char low);

/// A hex string of any length to its value; a non-hex digit raises 25, place 1.
std::uint32_t HexToNumber(std::string_view digits);

/// Block checksum: the character codes summed modulo 256, negated, as two hex digits.
/// `body` is everything after STX up to the last data character.
std::string BlockChecksum(std::string_view body);

}  // namespace kaskom
