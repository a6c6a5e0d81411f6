/*
 * Plain substring find and replace over UTF-16 text. ReplaceAllText repeats FindText, resuming
 * after each inserted replacement.
 */
#include "ui/text_search.h"

namespace kaskom {

std::optional<TextMatch> FindText(std::u16string_view text, std::size_t from,
                                  std::u16string_view what) {
    if (what.empty() || from > text.size()) return std::nullopt;
    const std::size_t at = text.find(what, from);
    if (at == std::u16string_view::npos) return std::nullopt;
    return TextMatch{at, at + what.size()};
}

std::size_t ReplaceAllText(std::u16string& text, std::size_t from, std::u16string_view what,
                           std::u16string_view with) {
    std::size_t count = 0;
    while (const auto match = FindText(text, from, what)) {
        text.replace(match->start, what.size(), with);
        // For "aa", replacing "a" with "aa": the first match gives "aaa" and resumes at 2, the
        // second gives "aaaa" and resumes at 4, and the count is 2.
        from = match->start + with.size();
        ++count;
    }
    return count;
}

}  // namespace kaskom
