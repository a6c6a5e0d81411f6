/*
 * Tests SelectFormat, which finds the table description that matches a set header and expands its
 * template into a flat field string, or fails with a "code/place" text. The helpers build headers
 * as the header reader does: mode first, then record length. They also build one-description
 * tables with "F:", "S:" and "T:" lines closed by a "Z" line. Cases cover the built-in table,
 * template expansion and its limits, table syntax faults, and size lines with starred entries.
 */
#include "convert/format_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "block_text.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::Repeat;

using test::FailureText;

// Splits on commas without trimming. An empty string gives no entries, and "a,,b" gives an empty
// middle entry.
std::vector<std::string> SplitSizes(const std::string& sizes) {
    std::vector<std::string> out;
    std::stringstream in(sizes);
    for (std::string entry; std::getline(in, entry, ',');) out.push_back(entry);
    return out;
}

// One description with its "S:" line filled up to 80 entries.
std::string Description(const std::string& code, const std::string& sizes,
                        const std::string& templ) {
    std::vector<std::string> entries = SplitSizes(sizes);
    // Padding with "00" up to kFieldGroups lets a short list stand for a full size line.
    entries.resize(kFieldGroups, "00");
    std::string s;
    for (const std::string& e : entries) s += (s.empty() ? "" : ",") + e;
    // Each of the three lines ends with CRLF, as the table parser expects.
    return "F:" + code + "\r\nS:" + s + "\r\nT:" + templ + "\r\n";
}

SetHeader Header(const std::string& first, const std::string& second, const std::string& sizes) {
    SetHeader header;
    header.RecordFileCode = first;
    header.StreamFileCode = second;
    std::vector<std::string> entries = SplitSizes(sizes);
    entries.resize(kFieldGroups, "00");
    std::copy(entries.begin(), entries.end(), header.FieldSizes.begin());
    // ApplyMode picks the mode from the two codes. Record, whose second code is "00", gives record
    // mode with the first code. Stream, whose first code is "00", gives stream mode with the
    // second code.
    ApplyMode(header);
    ComputeRecordLength(header);
    return header;
}

SetHeader Record(const std::string& code, const std::string& sizes) {
    return Header(code, "00", sizes);
}
SetHeader Stream(const std::string& code) {
    return Header("00", code, "");
}

// Success gives the expansion and failure gives its code text, so one comparison checks either
// result. The built-in table is the default.
std::string Outcome(const SetHeader& header, std::string_view table = FormatTable()) {
    std::string expanded;
    const std::string failure = FailureText([&] { expanded = SelectFormat(header, table); });
    return failure == "no failure" ? expanded : failure;
}

TEST(SelectFormat, BuiltInTableCases) {
    const std::string plu = "N8+N1+B(3,2,10)+B(7,5,4,3,2,1,0)+N1+P1+B(10)+N1+N1+P2+";
    struct Case {
        const char* name;
        SetHeader header;
        std::string expected;
    };
    // "56/1" means no description matched. "A0" with sizes "00,1E" expands to N30+C because hex 1E
    // is 30, but "01,1E" fails because that description's size 0 is 00. "A6" with a third size of
    // 01 fails in the same way.
    const Case cases[] = {
        {"PLU with two prices", Record("11", "08,08,02,08,10,00,00,00,0A,0A"),
         plu + "N4+N4+T16+S6+S4+S6+S4+C"},
        {"PLU with one price takes the second", Record("11", "08,08,02,04,10,00,00,00,0A,0A"),
         plu + "N4+T16+S6+S4+S6+S4+C"},
        {"size 00 drops the group", Record("11", "08,08,02,08,00,00,00,00,0A,0A"),
         plu + "N4+N4+S6+S4+S6+S4+C"},
        {"size where the entry is 00", Record("A6", "01,04,01"), "56/1"},
        {"size 0 compared when 00", Record("A0", "00,1E"), "N30+C"},
        {"size 0 must be 00", Record("A0", "01,1E"), "56/1"},
        {"A6", Record("A6", "01,04"), "N1+T4+C"},
        {"stream 71N2+", Stream("C3"), Repeat("N2+", 71) + "C"},
        {"stream 130N48;", Stream("EE"), Repeat("N48;", 130) + "C"},
        {"bracketed repetition", Stream("F7"), Repeat(Repeat("N1+", 7) + "N1;", 7) + "C"},
        {"record-mode code 00", Header("00", "00", ""), "56/1"},
        {"absent code", Stream("00"), "56/1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.header), c.expected) << c.name;
}

// HeaderFitting builds a header from each entry's own sizes. That header must be in stream mode
// exactly when the size line holds only zeros, and the expansion must end in 'C'.
TEST(SelectFormat, EveryDescriptionFitsTheHeaderBuiltForIt) {
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        const SetHeader header = HeaderFitting(entry);
        EXPECT_EQ(header.StreamMode, entry.Sizes.find_first_not_of("0,") == std::string::npos);
        const std::string expanded = Outcome(header);
        EXPECT_EQ(expanded.back(), 'C') << entry.FileCode << ": " << expanded;
    }
}

TEST(SelectFormat, TemplateFaults) {
    struct Case {
        const char* templ;
        std::string expected;
    };
    // A count of 0 still gives one copy ("0N1+" gives N1+). 999 copies are allowed, while 1000
    // give 55/34 and 2731 give 55/35. A bracketed group may repeat up to 2730 times. Dots add
    // nothing to the output: 80 dots before C give "C", and 81 give 55/39.
    const Case cases[] = {
        {"0N1+12N2;.C", "N1+" + Repeat("N2;", 12) + "C"},
        {"999N1+.C", Repeat("N1+", 999) + "C"},
        {"2731N1+.C", "55/35"},
        {"1000N1+.C", "55/34"},
        {"2730N1+.C", "55/34"},
        {"[N1+]2N2+[N3+]3.C", "N1+N1+N2+N3+N3+N3+C"},
        {"[]2.C", "100/222"},
        {"N1+]2.C", "100/222"},
        {"[N1+]12345.C", "100/223"},
        {"[N1+]0.C", "100/223"},
        {"[N1+].C", "100/223"},
        {"[N2+]2730.C", Repeat("N2+", 2730) + "C"},
        {"[N2+]2731.C", "100/224"},
        {"999N12+999N12+999N12+.C", "100/225"},
        {"N1234567890123456789012345678901+.C", "55/32"},
        {"N1Q+.C", "55/33"},
        {"N1+C", "55/37"},
        {"QN1+.C", "55/28"},
        {"N1+\r\n", "55/37"},
        {"N1+.\r\n", "55/38"},
        {".................................................................................C",
         "55/39"},
        {"................................................................................C", "C"},
    };
    for (const Case& c : cases) {
        // Each template becomes the stream description "D0" with all-zero sizes, followed by the
        // closing "Z" line.
        const std::string table = Description("D0", "", c.templ) + "Z\r\n";
        const std::string outcome = Outcome(Stream("D0"), table);
        // Some expansions run to thousands of characters, so only the first 60 are printed on
        // failure.
        EXPECT_TRUE(outcome == c.expected) << c.templ << " gave " << outcome.substr(0, 60);
    }
    // The table ending inside a template.
    EXPECT_EQ(Outcome(Stream("D0"), "F:D0\r\nS:00\r\nT:N1"), "55/33");
    // Ending right after a complete item gives 55/36, whereas a line break at the same point gives
    // 55/37.
    EXPECT_EQ(Outcome(Stream("D0"), "F:D0\r\nS:00\r\nT:N1+"), "55/36");
    EXPECT_EQ(Outcome(Stream("D0"), "F:D0\r\nS:00\r\nT:"), "55/28");
}

// The first case shows that lines starting with "/" or a blank, and empty lines, are skipped
// before a description. An empty table, or a table holding only another code, gives 56/1 like any
// failed match.
TEST(SelectFormat, TableFaults) {
    struct Case {
        const char* table;
        const char* expected;
    };
    const Case cases[] = {
        {"/ comment\r\n\r\n  indented\r\nF:D0\r\nS:00\r\nT:N5+.C\r\nZ\r\n", "N5+C"},
        {"Q\r\n", "55/40"},
        {"FX", "55/3"},
        {"F:G0\r\n", "55/4"},
        {"F:D", "55/5"},
        {"F:D0", "55/6"},
        {"F:D0\r\nX:00\r\n", "55/7"},
        {"F:D0\r\nS-00\r\n", "55/9"},
        {"F:D0\r\nS:00", "55/24"},
        {"F:D0\r\nS:00\r\nX:N1+.C\r\n", "55/25"},
        {"F:D0\r\nS:00\r\nT-N1+.C\r\n", "55/27"},
        {"F:A0\r\nS:00\r\nT:N1+.C\r\n", "56/1"},
        {"", "56/1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(Stream("D0"), c.table), c.expected) << c.table;
    }
}

// A starred entry can stand for a larger header size: "*04" and "*03*04" both match 08, but
// "*03*05" does not. The same sizes with a starred 04 against 06 match under code 11, where the
// output gains P1, but not under 12. The starred values 00 and 64 are refused with 55/22.
TEST(SelectFormat, SizeLineFaultsAndStarredEntries) {
    const std::string templ = "N2+.N4+...N81+.C";
    struct Case {
        std::string sizes;
        SetHeader header;
        std::string expected;
    };
    const Case cases[] = {
        {"02,*04", Record("12", "02,08"), "N2+N04+N04+C"},
        {"02,*03*04", Record("12", "02,08"), "N2+N04+N04+C"},
        {"02,*03*05", Record("12", "02,08"), "56/1"},
        {"02,*04,00,00,51", Record("11", "02,06,00,00,51"), "N2+N04+P1+N81+C"},
        {"02,*04,00,00,51", Record("12", "02,06,00,00,51"), "56/1"},
        {"02,*00", Record("12", "02,08"), "55/22"},
        {"02,*64", Record("12", "02,64"), "55/22"},
        {"0", Record("12", "02"), "55/11"},
        {"02;", Record("12", "02"), "55/13"},
        {"02,0", Record("12", "02,01"), "55/15"},
        {"02,G0", Record("12", "02,01"), "55/14"},
        {"02,*0G", Record("12", "02,01"), "55/17"},
        {"02,01;", Record("12", "02,01"), "55/21"},
    };
    for (const Case& c : cases) {
        // The table's description code is taken from the header, so only the size line decides the
        // match.
        const std::string table = Description(c.header.RecordFileCode, c.sizes, templ) + "Z\r\n";
        EXPECT_EQ(Outcome(c.header, table), c.expected) << c.sizes;
    }
    // The 80th entry must end the line.
    std::string line = "F:12\r\nS:02" + Repeat(",00", 79) + ",00\r\nT:N2+.C\r\nZ\r\n";
    // "02" plus 79 times ",00" fills the 80 entries, so the extra ",00" is an 81st entry and
    // fails.
    EXPECT_EQ(Outcome(Record("12", "02"), line), "55/21");
}

}  // namespace
}  // namespace kaskom
