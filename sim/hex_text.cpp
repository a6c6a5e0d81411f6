/*
 * Converts between hex digits, bytes and fixed-width hex or decimal text, upper-cases ASCII
 * letters, and formats printf output into a std::string. HexValue is the single digit decoder that
 * IsHex, AllHex and HexNumber build on, while ByteHex and HexWidth share the upper-case digit
 * table.
 */
#include "sim/hex_text.h"

#include <cstdarg>
#include <cstdio>

namespace kaskom::sim {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsHex(char c) {
    return HexValue(c) >= 0;
}

bool AllHex(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!IsHex(c)) return false;
    }
    return true;
}

std::string ByteHex(std::uint8_t byte) {
    // The high nibble comes first: 0x3C gives kDigits[3] and kDigits[12], which is "3C".
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::uint32_t HexNumber(std::string_view digits) {
    std::uint32_t value = 0;
    // Each digit shifts the total one hex place left: "1F" gives 1*16+15 = 31.
    for (const char c : digits) value = value * 16 + static_cast<std::uint32_t>(HexValue(c));
    return value;
}

std::string HexWidth(std::uint32_t value, std::size_t width) {
    std::string text(width, '0');
    // Fills from the rightmost place, taking the low nibble each step, so 0x1A3 at width 2 keeps
    // "A3" and at width 4 gives "01A3"; the post-decrement test stops after index 0 without
    // wrapping.
    for (std::size_t i = width; i-- > 0; value >>= 4) text[i] = kDigits[value & 0x0F];
    return text;
}

std::string DecimalWidth(std::uint64_t value, std::size_t width) {
    std::string text(width, '0');
    for (std::size_t i = width; i-- > 0; value /= 10) {
        text[i] = static_cast<char>('0' + value % 10);
    }
    return text;
}

std::string TextHex(std::string_view text, std::size_t length) {
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) {
        digits += ByteHex(static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
    }
    return digits;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // size+1 lets vsnprintf put its terminating NUL into the string's own terminator slot; the
    // copied va_list is needed because the measuring call consumed the first one.
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

}  // namespace kaskom::sim
