/*
 * Converts between CP1250 bytes and Unicode text, using the code-point mapping of
 * core/text_encoding. Cp1250FromUnicode is the one place a character CP1250 lacks becomes '?'.
 */
#include "ui/cp1250.h"

#include "core/text_encoding.h"

namespace kaskom {

char Cp1250FromUnicode(char32_t codePoint) {
    return Cp1250Byte(codePoint).value_or('?');
}

std::string Cp1250ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes)
        AppendUtf8(out, Cp1250ToUnicode(static_cast<unsigned char>(byte)));
    return out;
}

std::string Utf8ToCp1250(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        // A length of 0 means no valid UTF-8 sequence starts at i; that one byte is copied as it
        // is, and decoding resumes at the next.
        if (const std::size_t length = DecodeUtf8(text, i, cp); length > 0) {
            out.push_back(Cp1250FromUnicode(cp));
            i += length;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::string Utf16ToCp1250(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one joins: D83D DE00 gives 0x1F600, which CP1250
        // lacks, so '?'; a lone surrogate goes through on its own.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        out.push_back(Cp1250FromUnicode(cp));
    }
    return out;
}

}  // namespace kaskom
