/*
 * Pins the built-in format table: its byte size, its counts of descriptions and line ends, its
 * exact first and last descriptions, and several sample descriptions. It also checks the order of
 * file codes that FormatTableEntries reports. Each description takes three CRLF-ended lines, and a
 * final "Z" line closes the table.
 */
#include "convert/format_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kaskom {
namespace {

// Each search resumes one past the last match, so overlapping matches are counted too.
std::size_t Count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Gives "00" entries for groups from `from` up to kFieldGroups - 1. Each entry has a leading comma
// unless `from` is 0, so the result can be appended to a size line that already holds `from`
// entries.
std::string ZeroSizes(std::size_t from) {
    std::string s;
    for (std::size_t k = from; k < kFieldGroups; ++k) s += k == 0 ? "00" : ",00";
    return s;
}

TEST(FormatTable, IsTheListedTextByteForByte) {
    const std::string_view table = FormatTable();
    EXPECT_EQ(table.size(), 20036u);
    // A description at the very start has no CRLF before its "F:", so it is counted separately.
    EXPECT_EQ(Count(table, "\r\nF:") + (table.substr(0, 2) == "F:"), 69u);
    // 69 descriptions of three lines each, plus the "Z" line, give 208 line ends.
    EXPECT_EQ(Count(table, "\r\n"), 69u * 3 + 1);
    EXPECT_EQ(Count(table, "\n"), Count(table, "\r\n"));  // no bare LF

    const std::string first =
        "F:01\r\nS:01,07,00,04,10,00,00,00,0A,0A,00,00,00,00,00,00,00,00,00,00,00,00,00,00,0A,"
        "00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,0A,00,00,00,00,00,00,0A" +
        ZeroSizes(48) +
        "\r\nT:N1+.B(6,54,3,10)+P1+B(5,4,3,2,1,0)+N1+B(3210)+N1+B(10)+..N4+.T16+....S6+S4+.S6+"
        "S4+...............S6+S4+................S6+S4+.......S6+S4+..............C\r\nF:11\r\n";
    EXPECT_EQ(table.substr(0, first.size()), first);

    const std::string last =
        "F:F5\r\nS:" + ZeroSizes(0) +
        "\r\nT:X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+"
        "N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+.C\r\nZ\r\n";
    EXPECT_EQ(table.substr(table.size() - last.size()), last);

    for (const std::string& line :
         {"\r\nF:C3\r\nS:" + ZeroSizes(0) + "\r\nT:71N2+.C\r\n",
          "\r\nF:F7\r\nS:" + ZeroSizes(0) + "\r\nT:[N1+N1+N1+N1+N1+N1+N1+N1;]7.C\r\n",
          "\r\nF:91\r\nS:02,46" + ZeroSizes(2) + "\r\nT:N2+.N70+.C\r\nF:97\r\n",
          "\r\nF:A6\r\nS:01,04" + ZeroSizes(2) + "\r\nT:N1+.T4+.C\r\n"}) {
        EXPECT_NE(table.find(line), std::string_view::npos) << line;
    }
}

TEST(FormatTable, EntriesListTheDescriptionsInTableOrder) {
    const auto entries = FormatTableEntries();
    // Codes such as 11, 32 and 91 appear more than once, so several descriptions share a file code
    // and the order is part of what is checked.
    ASSERT_EQ(entries.size(), 69u);
    std::string codes;
    for (const FormatTableEntry& e : entries) codes += std::string(e.FileCode) + " ";
    EXPECT_EQ(codes,
              "01 11 11 32 32 12 13 C3 31 51 A0 A1 C1 A2 B3 A6 AD AE D0 B5 B8 BF C4 C8 C9 CA "
              "D1 D6 5A 71 61 D8 DA DC DD E1 E8 EE EF F3 33 88 F7 FB 15 25 26 27 34 36 41 42 "
              "43 44 52 53 54 77 81 91 91 91 97 B6 D2 D3 D4 F4 F5 ");
}

}  // namespace
}  // namespace kaskom
