// Changes by range on one cell, and the clipboard's tab-separated text.
#include <gtest/gtest.h>

#include "ui/range_change.h"
#include "ui/tab_separated.h"

namespace kaskom {
namespace {

struct RangeCase {
    const char* cell;
    RangeChange change;
    const char* expected;  ///< nullptr: refused
};

TEST(RangeChangeTest, AmountsAndPercentagesWithTheirRounding) {
    const RangeCase cases[] = {
        {"1990", RangeChange::Percent(1000, 10), "2190"},   // 2189 rounds up to 2190
        {"1995", RangeChange::Percent(1000, 10), "2190"},   // 2194.5 rounds down to 2190
        {"1995", RangeChange::Percent(1000, 1), "2195"},    // 2194.5: the half goes up
        {"2490", RangeChange::Percent(1000, 50), "2750"},   // 2739 → 2750
        {"2490", RangeChange::Percent(1000, 100), "2700"},  // 2739 → 2700
        {"1000", RangeChange::Percent(-550, 1), "945"},     // −5.5 %
        {"-1995", RangeChange::Percent(1000, 1), "-2195"},  // halves away from zero
        {"0", RangeChange::Percent(1000, 10), "0"},
        {"00001990", RangeChange::Amount(-90), "1900"},  // padded digits read as a number
        {"5", RangeChange::Amount(-10), "-5"},           // whether it fits is the table's check
        {"1990", RangeChange::Set("abc"), "abc"},
        {"ROHLIK", RangeChange::Amount(10), nullptr},
        {"", RangeChange::Percent(1000, 1), nullptr},
        {"999999999999999999", RangeChange::Amount(1), nullptr},
    };
    for (const RangeCase& c : cases) {
        const ChangedCell changed = ApplyRangeChange(c.cell, c.change);
        if (c.expected == nullptr) {
            EXPECT_FALSE(changed.Ok()) << c.cell;
        } else {
            EXPECT_TRUE(changed.Ok()) << c.cell << ": " << changed.reason;
            EXPECT_EQ(changed.text, c.expected) << c.cell;
        }
    }
}

TEST(RangeChangeTest, PercentagesAsPeopleWriteThem) {
    EXPECT_EQ(ParsePercent("10"), 1000);
    EXPECT_EQ(ParsePercent("-5,5"), -550);
    EXPECT_EQ(ParsePercent("2.25"), 225);
    EXPECT_EQ(ParsePercent(" +7 % "), 700);
    EXPECT_EQ(ParsePercent("-0,5"), -50);
    EXPECT_EQ(ParsePercent("-100"), -10000);
    EXPECT_EQ(ParsePercent("-101"), std::nullopt);
    EXPECT_EQ(ParsePercent("1,234"), std::nullopt);
    EXPECT_EQ(ParsePercent("deset"), std::nullopt);
    EXPECT_EQ(ParsePercent(""), std::nullopt);
}

TEST(TabSeparatedTest, ReadsWhatSpreadsheetsCopy) {
    // Excel: CR LF after every row; Calc: LF; a last row without its end; quoted cells with a
    // tab, a line end and doubled quotes inside; empty cells kept.
    EXPECT_EQ(ParseTabSeparated("1\t2\r\n3\t4\r\n"), (CellGrid{{"1", "2"}, {"3", "4"}}));
    EXPECT_EQ(ParseTabSeparated("1\t2\n3\t4"), (CellGrid{{"1", "2"}, {"3", "4"}}));
    EXPECT_EQ(ParseTabSeparated("\"a\tb\"\t\"x\ny\"\n\"say \"\"hi\"\"\"\t\n"),
              (CellGrid{{"a\tb", "x\ny"}, {"say \"hi\"", ""}}));
    EXPECT_EQ(ParseTabSeparated(""), CellGrid{});
    EXPECT_EQ(ParseTabSeparated("\n"), (CellGrid{{""}}));
}

TEST(TabSeparatedTest, WritesQuotesOnlyWhereNeeded) {
    const CellGrid grid{{"ROHLIK", "1990"}, {"a\tb", "say \"hi\""}, {"x\ny", ""}};
    const std::string text = FormatTabSeparated(grid);
    EXPECT_EQ(text, "ROHLIK\t1990\n\"a\tb\"\t\"say \"\"hi\"\"\"\n\"x\ny\"\t\n");
    EXPECT_EQ(ParseTabSeparated(text), grid);
}

}  // namespace
}  // namespace kaskom
