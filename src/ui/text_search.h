// Find and replace in the editor's text, without the editor.
//
// The text to find is matched case-sensitively as a plain substring, starting at the search
// position, which the window sets to the end of the current selection before every Find,
// Find next and Replace. A miss is where the window says "Text nenalezen!". Replace all
// goes on after each replacement, so a replacement that contains the text to find is never
// searched again. The texts are UTF-16, as the editor holds them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

/// Longest text to find and longest replacement (characters).
inline constexpr std::size_t kSearchTextLimit = 255;

struct TextMatch {
    std::size_t start = 0;
    std::size_t end = 0;  ///< one past the match: the next search position
};

/// The first match of `what` at or after `from`; nothing for an empty `what` or a miss.
std::optional<TextMatch> FindText(std::u16string_view text, std::size_t from,
                                  std::u16string_view what);

/// Replaces every match from `from` on; returns how many were replaced.
std::size_t ReplaceAllText(std::u16string& text, std::size_t from, std::u16string_view what,
                           std::u16string_view with);

}  // namespace kaskom
