/*
 * Tests the PLU analysis. The fake register answers the read command "/90-00/;FDS" with
 * format-description lines built here, and AnalysePlu appends its findings to the status text or
 * raises an error as (code, place). ParseFormatLine is tested alone on one line's comma-separated
 * hexadecimal fields and its record length.
 */
#include "utilities/plu_analysis.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"
#include "utility_fixture.h"

namespace kaskom {
namespace {

/// A format-description line: tag, fields 1 to 8 as given, then fields 9 to 87.
std::string FdsLine(const std::string& tag, const std::string& fixed, const std::string& rest) {
    std::string line = "/" + tag + "/" + fixed;
    line += rest;
    // Fields 9 to 11 come in `rest`, and fields 12 to 87 are filled with ",00".
    for (int field = 12; field <= 87; ++field) line += ",00";
    return line + "\r\n";
}

/// The PLU description with capacity `capacity` and price layout `layout` (field 11).
std::string PluLine(const std::string& capacity, const std::string& layout) {
    // Field 1 is 11, field 3 is the capacity in hexadecimal (0FA0 is 4000), field 8 is 10, and
    // fields 9 to 11 are 4, 1 and the price layout.
    return FdsLine("HDR1", "11,00," + capacity + ",00,0000,00,00,10,", "4,1," + layout);
}

class PluAnalysisTest : public ::testing::Test, public test::UtilityFixture {
  protected:
    PluAnalysisTest() { WriteCommandFiles(); }
};

TEST_F(PluAnalysisTest, ReportsPricesAndCapacity) {
    struct Case {
        const char* layout;
        const char* report;
    };
    const Case cases[] = {
        {"4",
         "\rSoubor PLU má 1 cenu. \rDélka názvu je 16 znaků (jako vždy :-)"
         "\rV paměti je místo pro 4000 PLU. \r"},
        {"8",
         "\rSoubor PLU má 2 ceny. \rDélka názvu je 16 znaků (jako vždy :-)"
         "\rV paměti je místo pro 4000 PLU. \r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The first line has field 1 of 01 and is passed over; the second line is the one reported
        // on.
        reg.memory["FDS"] =
            FdsLine("HDR1", "01,00,0100,00,0000,00,00,10,", "1,1,1") + PluLine("0FA0", c.layout);
        // Status text accumulates over the loop, so only the text this run adds is compared.
        const std::string before = output.Status();
        AnalysePlu(context);
        EXPECT_EQ(output.Status().substr(before.size()), c.report);
    }
    EXPECT_EQ(reg.commands.front(), "/90-00/;FDS");
}

TEST_F(PluAnalysisTest, OtherPriceLayoutOrNoPluLineEndsWith46) {
    // Layout 6 is neither one price (4) nor two (8), so it raises 46 at place 7. A file whose only
    // line with field 1 of 11 is tagged HDR2 raises the same.
    reg.memory["FDS"] = PluLine("0FA0", "6");
    EXPECT_EQ(test::FailureOf([&] { AnalysePlu(context); }), (test::Raised{46, 7}));
    reg.memory["FDS"] = FdsLine("HDR2", "11,00,0FA0,00,0000,00,00,10,", "4,1,4");
    EXPECT_EQ(test::FailureOf([&] { AnalysePlu(context); }), (test::Raised{46, 7}));
}

TEST_F(PluAnalysisTest, ReadTimeOutEndsWith109) {
    reg.hold = true;  // every command: the short time-out cannot cut a transfer short
    context.transferTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(test::FailureOf([&] { AnalysePlu(context); }), (test::Raised{109, 2}));
}

TEST(FormatLine, FieldsAndRecordLength) {
    const FormatLine line = ParseFormatLine("11,02,0FA0,03,0004,05,06,10,4,1,8,00,1F");
    EXPECT_EQ(line.fields[1], 0x11u);
    EXPECT_EQ(line.fields[3], 4000u);
    EXPECT_EQ(line.fields[11], 8u);
    // The record length sums fields 8 to 13 read as hexadecimal: 16 + 4 + 1 + 8 + 0 + 31 = 60.
    EXPECT_EQ(line.recordLength, 0x10u + 4 + 1 + 8 + 0 + 0x1F);

    struct Case {
        const char* text;
        test::Raised raised;
    };
    // Wrong field widths and a short line raise 52: at 23 for the three-digit field 3, 28 for a
    // line ending after field 8, 21 for "1," and 29 for the four-digit field 9. A non-hexadecimal
    // character raises 25 at place 1.
    const Case cases[] = {
        {"11,00,0FA,00,0000,00,00,10,4", {52, 23}},
        {"11,00,0FA0,00,0000,00,00,10", {52, 28}},
        {"1,", {52, 21}},
        {"11,00,0FA0,00,0000,00,00,10,1234", {52, 29}},
        {"11,00,0FG0,00,0000,00,00,10,4", {25, 1}},
        {"11,00,0FA0,00,0000,00,00,10,4,x", {25, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::FailureOf([&] { ParseFormatLine(c.text); }), c.raised);
    }
}

}  // namespace
}  // namespace kaskom
