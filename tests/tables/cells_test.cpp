// Cells: what each kind of field shows, what a value must be to go back, and the reasons.

#include <gtest/gtest.h>

#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "tables/cells.h"

namespace kaskom {
namespace {

TEST(CellsTest, ShowsEachKindOfField) {
    // All tests here except RawDigitsKeepTheirWidth use the columns of the second built-in
    // description.
    const ColumnTable table = ColumnTable::ForHeader(HeaderFitting(FormatTableEntries()[1]));
    TableRecord record = BlankRecord(table);
    // The record is reused: each call sets one raw field, so earlier fields keep what earlier
    // calls left.
    auto show = [&](std::size_t field, std::string text, std::string_view column) {
        record.Fields[field] = std::move(text);
        return FormatCell(table, record, *table.Find(column));
    };
    // Decimal code digits lose their leading zeros, down to one 0.
    EXPECT_EQ(show(0, "0000000000000001", "code"), "1");
    EXPECT_EQ(show(0, "0000000000000000", "code"), "0");
    EXPECT_EQ(show(0, "00000000000000A1", "code"), "00000000000000A1");  // never guessed
    // A sign and then 11 digits: + is dropped, - is kept even on zero, and any other first
    // character or a hex letter shows the field unchanged.
    EXPECT_EQ(show(11, "+00001234500", "g8_1"), "1234500");
    EXPECT_EQ(show(11, "-00001234500", "g8_1"), "-1234500");
    EXPECT_EQ(show(11, "-00000000000", "g8_1"), "-0");
    EXPECT_EQ(show(11, "!00001234500", "g8_1"), "!00001234500");
    EXPECT_EQ(show(11, "00001234500", "g8_1"), "?00001234500");  // no sign in the data file
    EXPECT_EQ(show(11, "+0000123450A", "g8_1"), "+0000123450A");
    // 16 single bytes: 0xED, 0xE8 and 0xFD show as í, č and ý, trailing spaces are cut, and
    // leading ones are kept.
    EXPECT_EQ(show(10,
                   "ROHL\xEDK \xE8"
                   "erstv\xFD  ",
                   "name"),
              "ROHLíK čerstvý");
    EXPECT_EQ(show(10, "  A  " + std::string(11, ' '), "name"), "  A");
    // g1_3_b7 reads the first of field 3's seven characters; g1_3_b0 below writes the last.
    EXPECT_EQ(show(3, "1000000", "g1_3_b7"), "1");
    // B(3,2,10): the third group is two bits, "3" is the character 0x33.
    EXPECT_EQ(show(2, "013", "g1_2_b10"), "3");
}

// A column, a value offered to it, and the exact reason CellCheckText must give.
struct BadCell {
    const char* column;
    const char* value;
    const char* reason;
};

class BadCellTest : public ::testing::TestWithParam<BadCell> {};

TEST_P(BadCellTest, IsRefusedWithItsReasonAndLeavesTheRecord) {
    const ColumnTable table = ColumnTable::ForHeader(HeaderFitting(FormatTableEntries()[1]));
    const TableRecord blank = BlankRecord(table);
    TableRecord record = blank;
    const BadCell& bad = GetParam();
    const CellCheck check = SetCell(table, *table.Find(bad.column), bad.value, record);
    EXPECT_FALSE(check);
    EXPECT_EQ(CellCheckText(check), bad.reason);
    // A refused value writes nothing, not even part of its field.
    EXPECT_EQ(record.Fields, blank.Fields);
}

// price_1 takes 8 unsigned digits, g8_1 takes a sign and 11 digits, and name takes 16 characters.
// A value with a hex letter must fill the whole width, and a minus in a bit column counts as not a
// number.
INSTANTIATE_TEST_SUITE_P(
    Plu, BadCellTest,
    ::testing::Values(BadCell{"price_1", "123456789", "number wider than 8 digits"},
                      BadCell{"price_1", "-5", "the field holds no sign"},
                      BadCell{"price_1", "+5", "the field holds no sign"},
                      BadCell{"price_1", "12.50", "not a number"},
                      BadCell{"price_1", "", "not a number"},
                      BadCell{"price_1", "1 000", "not a number"},
                      BadCell{"price_1", "00A1", "needs 8 digits 0-9 or A-F"},
                      BadCell{"g8_1", "123456789012", "number wider than 11 digits"},
                      BadCell{"g8_1", "--5", "not a number"},
                      BadCell{"g8_1", "!123", "needs 11 digits 0-9 or A-F"},
                      BadCell{"name", "ABCDEFGHIJKLMNOPQ", "text longer than 16 characters"},
                      BadCell{"name", "Pivo 🍺", "a character the register cannot show"},
                      BadCell{"name", "\xC3", "not UTF-8 text"},
                      BadCell{"g1_2_b10", "4", "not a value from 0 to 3"},
                      BadCell{"g1_2_b3", "2", "not a value from 0 to 1"},
                      BadCell{"g1_2_b3", "x", "not a number"},
                      BadCell{"g1_2_b3", "-1", "not a number"}));

TEST(CellsTest, ValuesGoBackIntoTheirFields) {
    const ColumnTable table = ColumnTable::ForHeader(HeaderFitting(FormatTableEntries()[1]));
    TableRecord record = BlankRecord(table);
    // Returns the stored raw field, found through the column's Field index.
    auto set = [&](std::string_view column, std::string_view value) {
        const CellCheck check = SetCell(table, *table.Find(column), value, record);
        EXPECT_TRUE(check) << column << " " << value << ": " << CellCheckText(check);
        return record.Fields[table.Columns()[*table.Find(column)].Field];
    };
    // Decimal values are zero-padded to the width: 2490 and 0002490 both store 00002490.
    EXPECT_EQ(set("price_1", "2490"), "00002490");
    EXPECT_EQ(set("price_1", "0002490"), "00002490");
    EXPECT_EQ(set("price_1", "99999999"), "99999999");
    EXPECT_EQ(set("code", "00000000000000A1"), "00000000000000A1");
    // The sign leads and the digits pad to 11; the ? that FormatCell shows for an unsigned field
    // is stripped again.
    EXPECT_EQ(set("g8_1", "-1234500"), "-00001234500");
    EXPECT_EQ(set("g8_1", "+7"), "+00000000007");
    EXPECT_EQ(set("g8_1", "-0"), "-00000000000");
    EXPECT_EQ(set("g8_1", "!00001234500"), "!00001234500");
    EXPECT_EQ(set("g8_1", "?00001234500"), "00001234500");
    // Č is the one byte 0xC8, padded with 13 spaces to 16.
    EXPECT_EQ(set("name", "Čaj"),
              "\xC8"
              "aj" +
                  std::string(13, ' '));
    EXPECT_EQ(set("name", ""), std::string(16, ' '));
    // On the blank record the three-character bit field becomes 003.
    EXPECT_EQ(set("g1_2_b10", "3"), "003");
    EXPECT_EQ(set("g1_3_b0", "1"), "0000001");
}

// The A2 table is looked up by file code; its first column is RawDigits.
TEST(CellsTest, RawDigitsKeepTheirWidth) {
    ColumnTable texts;
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        if (entry.FileCode == "A2") texts = ColumnTable::ForHeader(HeaderFitting(entry));
    }
    TableRecord record = BlankRecord(texts);
    // Four raw digits, hex letters included, pass through unchanged.
    EXPECT_TRUE(SetCell(texts, 0, "F317", record));
    EXPECT_EQ(record.Fields[0], "F317");
    EXPECT_EQ(FormatCell(texts, record, 0), "F317");
    // A spreadsheet that took "0907" for a number gives "907" back.
    EXPECT_TRUE(SetCell(texts, 0, "907", record));
    EXPECT_EQ(record.Fields[0], "0907");
    // Both refusals leave the last accepted 0907 in place.
    EXPECT_EQ(CellCheckText(SetCell(texts, 0, "F31", record)), "needs 4 digits 0-9 or A-F");
    EXPECT_EQ(CellCheckText(SetCell(texts, 0, "21011", record)), "needs 4 digits 0-9 or A-F");
    EXPECT_EQ(record.Fields[0], "0907");
}

TEST(CellsTest, JsonNumbersOnlyWhereNoDigitIsLost) {
    const ColumnTable table = ColumnTable::ForHeader(HeaderFitting(FormatTableEntries()[1]));
    const auto& columns = table.Columns();
    // Only decimal values that survive as numbers count: -0, hex letters, a ! field, text and the
    // code column do not.
    EXPECT_FALSE(IsJsonNumber(columns[*table.Find("code")], "1"));  // 16 digits
    EXPECT_TRUE(IsJsonNumber(columns[*table.Find("price_1")], "1990"));
    EXPECT_FALSE(IsJsonNumber(columns[*table.Find("price_1")], "00A10000"));
    EXPECT_TRUE(IsJsonNumber(columns[*table.Find("g8_1")], "-1234500"));
    EXPECT_FALSE(IsJsonNumber(columns[*table.Find("g8_1")], "-0"));
    EXPECT_FALSE(IsJsonNumber(columns[*table.Find("g8_1")], "!00001234500"));
    EXPECT_FALSE(IsJsonNumber(columns[*table.Find("name")], "12"));
    EXPECT_TRUE(IsJsonNumber(columns[*table.Find("g1_2_b10")], "3"));
}

}  // namespace
}  // namespace kaskom
