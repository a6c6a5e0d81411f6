/*
 * NameCodePoints reads a name as UTF-8 when the whole of it decodes and otherwise maps each byte
 * through CP1250. SameNameIgnoringCase compares two names point by point after FoldLatinCase,
 * taking a byte-wise path when both names are pure ASCII.
 */
#include "core/name_folding.h"

#include "core/text_encoding.h"

namespace kaskom {
namespace {

/// Decodes the whole of `text` as UTF-8 into `out`; false at the first invalid sequence.
bool DecodeAllUtf8(std::string_view text, std::u32string& out) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) return false;
        out.push_back(cp);
        i += length;
    }
    return true;
}

bool AllAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::u32string NameCodePoints(std::string_view name) {
    std::u32string points;
    if (DecodeAllUtf8(name, points)) return points;
    // A partial decode left a valid prefix in points; without clearing, it would be repeated
    // before the byte-wise copy.
    points.clear();
    for (const char c : name) points.push_back(Cp1250ToUnicode(static_cast<unsigned char>(c)));
    return points;
}

char32_t FoldLatinCase(char32_t cp) {
    if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
    // 0xD7 is the multiplication sign between the capitals; 0xC0 folds to 0xE0.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;  // Latin-1: À to Þ
    // Latin Extended-A: upper and lower case alternate, upper first, with two shifts.
    const bool evenUpper = (cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
    // For example, 0x10C folds to 0x10D.
    if (evenUpper && cp % 2 == 0) return cp + 1;
    const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    // For example, 0x147 (Ň) folds to 0x148 (ň).
    if (oddUpper && cp % 2 == 1) return cp + 1;
    if (cp == 0x178) return 0xFF;  // Ÿ
    return cp;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    // ASCII bytes are the same code points in UTF-8 and CP1250, so no decoding is needed.
    if (AllAscii(a) && AllAscii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (FoldLatinCase(static_cast<unsigned char>(a[i])) !=
                FoldLatinCase(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }
    const std::u32string left = NameCodePoints(a);
    const std::u32string right = NameCodePoints(b);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (FoldLatinCase(left[i]) != FoldLatinCase(right[i])) return false;
    }
    return true;
}

}  // namespace kaskom
