/*
 * Compares two strings for equality, folding only ASCII A-Z through LowerAscii; unequal lengths
 * decide at once.
 */
#include "core/ascii_case.h"

namespace kaskom {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace kaskom
