// The column table: names and types of the PLU file against a fixture written by hand from
// its record layout, the known names of the other files, the names file, separators.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "core/error.h"
#include "support/failure_of.h"
#include "table_test_support.h"
#include "tables/column_table.h"

namespace kaskom {
namespace {

using test::Fixture;

/// "name type width" lines of a fixture, comments left out.
std::string ExpectedColumns(const std::string& fixture) {
    std::istringstream in(Fixture(fixture));
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') out += line + "\n";
    }
    return out;
}

std::string Describe(const ColumnTable& table) {
    std::string out;
    for (const Column& c : table.Columns()) {
        out += c.Name + " " + std::string(ColumnTypeName(c.Type)) + " " + std::to_string(c.Width) +
               "\n";
    }
    return out;
}

class ColumnTableTest : public test::TableDirTest {};

TEST_F(ColumnTableTest, PluColumnsFollowTheRecordLayout) {
    dir.Write("P_PLU.fds", Fixture("register/11.fds"));
    const ColumnTable two = ColumnTable::ForHeader(ReadTableHeader(session, "P_PLU.fds", false));
    EXPECT_EQ(Describe(two), ExpectedColumns("tables/plu_columns.txt"));
    EXPECT_FALSE(two.StreamMode());
    EXPECT_EQ(two.FileCode(), "11");

    dir.Write("P_PLU.fds", Fixture("register/11-one-price.fds"));
    const ColumnTable one = ColumnTable::ForHeader(ReadTableHeader(session, "P_PLU.fds", false));
    EXPECT_EQ(Describe(one), ExpectedColumns("tables/plu_one_price_columns.txt"));
}

/// The table of the first description with `code`.
ColumnTable TableOf(std::string_view code, const ColumnNames& names = {}) {
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        if (entry.FileCode == code) return ColumnTable::ForHeader(HeaderFitting(entry), names);
    }
    ADD_FAILURE() << "no description " << code;
    return {};
}

std::string Names(const ColumnTable& table) {
    std::string out;
    for (const Column& c : table.Columns()) out += (out.empty() ? "" : ",") + c.Name;
    return out;
}

TEST(ColumnNamesTest, FilesTheUtilitiesReadHaveNamedColumns) {
    // Transaction texts "N2+.T12+.C": the number keeps its digits (hex letters included).
    const ColumnTable texts = TableOf("A2");
    EXPECT_EQ(Names(texts), "number,text");
    EXPECT_EQ(texts.Columns()[0].Type, ColumnType::RawDigits);
    EXPECT_EQ(texts.Columns()[1].Type, ColumnType::Text);
    // The clock file "N3+P1+N2+N1+.C".
    const ColumnTable clock = TableOf("D0");
    EXPECT_EQ(Names(clock), "date,time,seconds");
    EXPECT_TRUE(clock.StreamMode());
    // The tax table: six lines of "N1+N1+N4+N2+N4+N2+N3+P73;", the rate the third field.
    const ColumnTable tax = TableOf("D6");
    ASSERT_EQ(tax.Columns().size(), 42u);
    EXPECT_EQ(tax.Columns()[2].Name, "rate_1");
    EXPECT_EQ(tax.Columns()[3].Name, "g0_4");
    EXPECT_EQ(tax.Columns()[37].Name, "rate_6");
    EXPECT_EQ(tax.Columns()[37].Width, 8u);
    // Elsewhere structural names; a bracketed repetition numbers on through its copies.
    const ColumnTable f7 = TableOf("F7");
    EXPECT_EQ(f7.Columns().size(), 56u);
    EXPECT_EQ(f7.Columns()[55].Name, "g0_56");
    EXPECT_EQ(Names(TableOf("A6")), "g0_1,g1_1");
}

TEST(ColumnNamesTest, EveryDescriptionHasUniqueLowerCaseNames) {
    int descriptions = 0;
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        const ColumnTable table = ColumnTable::ForHeader(HeaderFitting(entry));
        std::set<std::string> seen;
        for (const Column& c : table.Columns()) {
            EXPECT_TRUE(IsColumnName(c.Name)) << c.Name;
            EXPECT_TRUE(seen.insert(c.Name).second) << entry.FileCode << " " << c.Name;
        }
        ++descriptions;
    }
    EXPECT_EQ(descriptions, 69);
}

TEST(ColumnNamesTest, TheNamesFileRenamesColumnsOfOneFileCode) {
    std::vector<std::string> faults;
    const ColumnNames names = ParseColumnNames(
        "# shop names\r\n11 g1_1 department\r\n\r\n a6  g1_1   label # comment\n"
        "11 price_1\n1X g0_1 a\n11 g0_1 Price\n",
        faults);
    EXPECT_EQ(faults, (std::vector<std::string>{
                          "5: expected a file code, a column name and its new name",
                          "6: the file code must be two hex digits",
                          "7: a name must be 1 to 40 characters a-z, 0-9 and _, starting with a "
                          "letter"}));
    EXPECT_EQ(Names(TableOf("A6", names)), "g0_1,label");
    EXPECT_EQ(TableOf("11", names).Columns()[1].Name, "department");
    EXPECT_EQ(TableOf("11", names).Columns()[1].BuiltInName, "g1_1");
    // A rename onto a name the table has already is refused.
    const ColumnNames clash = ParseColumnNames("11 g1_1 code\n", faults);
    EXPECT_EQ(test::FailureText([&] { TableOf("11", clash); }), "29/40");
}

TEST(ColumnTableTest2, HeaderFileBesideTheDataFile) {
    EXPECT_EQ(HeaderFileOf("P_PLU.dat"), "P_PLU.fds");
    EXPECT_EQ(HeaderFileOf("shop.d/P_PLU.002"), "shop.d/P_PLU.fds");
    EXPECT_EQ(HeaderFileOf("shop.d/P_PLU"), "shop.d/P_PLU.fds");
}

}  // namespace
}  // namespace kaskom
