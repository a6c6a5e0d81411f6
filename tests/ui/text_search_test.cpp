// Find and replace in the editor's text.
#include <gtest/gtest.h>

#include "ui/text_search.h"

namespace kaskom {
namespace {

// The search is case-sensitive: "ABC" at 1 is skipped and the match is [4, 7), end exclusive; an
// empty needle or a start past the end gives no match.
TEST(TextSearchTest, CaseSensitiveFromThePosition) {
    const std::u16string text = u"xABCabc";
    const auto first = FindText(text, 0, u"abc");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 4u);
    EXPECT_EQ(first->end, 7u);
    EXPECT_FALSE(FindText(text, first->end, u"abc"));  // "Text nenalezen!"
    EXPECT_FALSE(FindText(text, 0, u""));
    EXPECT_FALSE(FindText(text, 99, u"x"));
}

// "ab" at 0 starts before position 1 and stays; the two others are replaced, and the inserted
// "abab" is not searched again, so the count is 2.
TEST(TextSearchTest, ReplaceAllFromThePositionNeverRescansReplacements) {
    std::u16string text = u"ab ab ab";
    EXPECT_EQ(ReplaceAllText(text, 1, u"ab", u"abab"), 2u);  // the first stays: before 1
    EXPECT_EQ(text, u"ab abab abab");
    std::u16string none = u"xyz";
    EXPECT_EQ(ReplaceAllText(none, 0, u"q", u"r"), 0u);
    EXPECT_EQ(none, u"xyz");
}

}  // namespace
}  // namespace kaskom
