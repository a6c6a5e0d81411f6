// ASCII letter case: the comparisons the system makes without regard to case.
//
// File names, INI keys and command-file texts are compared ignoring the case of the ASCII
// letters A-Z only; every other byte (CP1250 letters included) must match exactly.
//
//   if (EqualsIgnoringCase(key, "com1")) ...
#pragma once

#include <string_view>

namespace kaskom {

/// The lower-case form of an ASCII letter; any other byte unchanged.
constexpr char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

/// True when both ASCII strings are equal ignoring letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kaskom
