/*
 * Converts single code points between CP1250 bytes, Unicode and UTF-8: the lower half of CP1250
 * maps to itself, and the upper half goes through kCp1250HighHalf in both directions.
 */
#include "core/text_encoding.h"

#include "core/cp1250_table.h"

namespace kaskom {

char32_t Cp1250ToUnicode(unsigned char byte) {
    return byte < 0x80 ? byte : kCp1250HighHalf[byte - 0x80];
}

std::optional<char> Cp1250Byte(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<char>(codePoint);
    // Linear search over the upper-half table; the first matching entry gives the byte 0x80 +
    // index.
    for (std::size_t i = 0; i < kCp1250HighHalf.size(); ++i) {
        if (kCp1250HighHalf[i] == codePoint) return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        // Example: U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
        byte(0xC0 | (codePoint >> 6));
        byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | (codePoint >> 12));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    } else {
        byte(0xF0 | (codePoint >> 18));
        byte(0x80 | ((codePoint >> 12) & 0x3F));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    }
}

std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t least = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 to 0xFF only
    // values beyond U+10FFFF, so they fail here along with stray continuation bytes 0x80 to 0xBF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9, which is not below least 0x80, so 2; E0 80
    // 80 gives 0, below 0x800, so 0.
    return codePoint < least || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

}  // namespace kaskom
