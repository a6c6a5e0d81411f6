/*
 * Holds the built-in format descriptions and turns them into the table text that SelectFormat
 * scans. Each entry gives a file code, the sizes of its first groups as a comma-separated list,
 * and a template. At compile time, BuildTable writes each entry as an "F:", an "S:" and a "T:"
 * line, pads the sizes to all 80 groups with "00", and ends the text with a "Z" line. TableLength
 * computes the exact size first, because the std::array that holds the text needs it as a
 * constant. FormatTableEntries hands out the entries, FormatTable a view of the text.
 */
#include "convert/format_table.h"

#include <array>

namespace kaskom {
namespace {

// Order matters: SelectFormat takes the first entry whose code and sizes fit, or in stream mode
// the first with the right code. Entries sharing a code, such as the three "91" ones, differ in
// their sizes. Each "." in a template closes a group, so ".." closes a group with no item.
constexpr FormatTableEntry kEntries[] = {
    {"01",
     "01,07,00,04,10,00,00,00,0A,0A,00,00,00,00,00,00,00,00,00,00,00,00,00,00,0A,00,00,00,00,00,00,"
     "00,00,00,00,00,00,00,00,00,0A,00,00,00,00,00,00,0A",
     "N1+.B(6,54,3,10)+P1+B(5,4,3,2,1,0)+N1+B(3210)+N1+B(10)+..N4+.T16+....S6+S4+.S6+S4+..........."
     "....S6+S4+................S6+S4+.......S6+S4+..............C"},
    {"11", "08,08,02,08,10,00,00,00,0A,0A",
     "N8+.N1+B(3,2,10)+B(7,5,4,3,2,1,0)+N1+P1+B(10)+N1+N1+.P2+.N4+N4+.T16+....S6+S4+.S6+S4+...C"},
    {"11", "08,08,02,04,10,00,00,00,0A,0A",
     "N8+.N1+B(3,2,10)+B(7,5,4,3,2,1,0)+N1+P1+B(10)+N1+N1+.P2+.N4+.T16+....S6+S4+.S6+S4+...C"},
    {"32", "08,08,02,08,10,00,00,00,0A,0A",
     "N8+.N1+B(3,2,10)+B(7,5,4,3,2,1,0)+N1+P1+B(10)+N1+N1+.P2+.N4+N4+.T16+....S6+S4+.S6+S4+...C"},
    {"32", "08,08,02,04,10,00,00,00,0A,0A",
     "N8+.N1+B(3,2,10)+B(7,5,4,3,2,1,0)+N1+P1+B(10)+N1+N1+.P2+.N4+N4+.T16+....S6+S4+.S6+S4+...C"},
    {"12", "01,F0",
     "N1+.N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+N8+"
     "N8+.C"},
    {"13", "01,28", "N1+.N8+N8+N8+N8+N8+.C"},
    {"C3", "", "71N2+.C"},
    {"31", "02,00,00,00,00,00,00,00,09,09", "N2+........S6+S3+.S6+S3+.......C"},
    {"51", "02,18,05,00,10",
     "N2+.N1+N2+B(4,10)+B(4,3,2)+B(7,6,4,3,2,1,0)+B(0)+B(4,0)+P2+N2+P4+P2+N2+P4+.N5+..T16+.C"},
    {"A0", "00,1E", "N30+.C"},
    {"A1", "01,1E", "N1+.T30+.C"},
    {"C1", "", "38N2+.C"},
    {"A2", "02,0C", "N2+.T12+.C"},
    {"B3", "01,0C", "N1+.N4+N4+N4+.C"},
    {"A6", "01,04", "N1+.T4+.C"},
    {"AD", "02", "N2+.C"},
    {"AE", "00,18", "T24+.C"},
    {"D0", "", "N3+P1+N2+N1+.C"},
    {"B5", "01,33,64",
     "N1+.N1+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+N2+.N4+N4+N4+"
     "N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+N4+.C"},
    {"B8", "00,3A", "N2+N1+N55+..C"},
    {"BF", "00,3A", "N2+N1+N55+..C"},
    {"C4", "", "10N7+.C"},
    {"C8", "", "14N2+.C"},
    {"C9", "", "2N2+.C"},
    {"CA", "", "X13+.C"},
    {"D1", "",
     "B(7,6,5,4,3,2,1,0)+B(7,6,5,4,3,2,1,0)+P1+B(7,6,5,4,3,2,1,0)+B(7,6,5,4,3,2,0)+B(7,6,5,4,3,2,1,"
     "0)+B(7,6,5,4,3)+B(7,6,5,4,1,0)+B(7,6,5,4,3,2,1,0)+B(7,6,5,4,3,2,1,0)+B(7,6,5,4,3,2,1,0)+B(7,"
     "6,5,4,3,2,1,0)+P1+B(6,5,4,3,2,1,0)+P1+B(5,4,3,2,1,0)+P14+N2+N1+N1+N1+N1+N1+N1+N1+P2+N4+P1+N3+"
     "N1+P1+B(7,6)+N2+N1+P1+N1+N1+N1+N1+N1+N1+N1+N1+.C"},
    {"D6", "",
     "N1+N1+N4+N2+N4+N2+N3+P73;N1+N1+N4+N2+N4+N2+N3+P73;N1+N1+N4+N2+N4+N2+N3+P73;N1+N1+N4+N2+N4+N2+"
     "N3+P73;N1+N1+N4+N2+N4+N2+N3+P73;N1+N1+N4+N2+N4+N2+N3+P73;.C"},
    {"5A", "01,02", "N1+.N2+.C"},
    {"71", "03,00,00,00,00,00,00,00,09", "N3+........S5+S4+.C"},
    {"61", "01,00,00,00,00,00,00,00,09", "N1+........S6+S3+...C"},
    {"D8", "", "183N1+.C"},
    {"DA", "", "B(0)+B(10)+B(0)+B(10)+.C"},
    {"DC", "", "B(0)+.C"},
    {"DD", "", "B(0)+.C"},
    {"E1", "", "T4+.C"},
    {"E8", "", "N1+N1+N1+N1+P1+N1+N1+N1+.C"},
    {"EE", "", "130N48;.C"},
    {"EF", "", "130N48;.C"},
    {"F3", "", "B(3,21,0)+B(3,21,0)+B(3,21,0)+B(3,21,0)+B(3,21,0)+.C"},
    {"33", "0B,00,00,00,00,00,00,00,0A", "N12+........S6+S4+..C"},
    {"88", "00,46", "N70+.C"},
    {"F7", "", "[N1+N1+N1+N1+N1+N1+N1+N1;]7.C"},
    {"FB", "", "N4+.C"},
    {"15", "02,51,20,00,0C",
     "N2+.10N8+N1+.N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+N1+"
     "N1+N1+N1+N1+N1+N1+..T12+.C"},
    {"25", "35", "N53+.C"},
    {"26", "35", "N53+.C"},
    {"27", "35", "N53+.C"},
    {"34", "08", "N8+.C"},
    {"36", "08", "N8+.C"},
    {"41", "02,1A,05,00,0D",
     "N2+.N1+N2+B(7,6,4,10)+B(4,3,2,1,0)+B(7,6,5,3,2,1,0)+B(7,6,5,4,3,2,1,0)+B(0)+B(7654,3210)+P2+"
     "N2+P4+P2+N2+P4+B(5,4,3,2,1,0)+.P5+.X13+.C"},
    {"42", "02,00,00,00,00,00,00,00,08,08,08,00,08,08",
     "N1+........S5+S3+.S5+S3+.S5+S3+..S5+S3+.P8+.C"},
    {"43", "02,00,00,00,00,00,00,00,08,00,08,00,08,08", "N1+........S5+S3+..S5+S3+..S5+S3+.P8+.C"},
    {"44", "02,00,00,00,00,00,00,00,08,00,00,00,08", "N1+........S5+S3+....S5+S3+.C"},
    {"52", "02,00,00,00,00,00,00,00,09,09", "N1+........S5+S4+.S5+S4+..C"},
    {"53", "02,00,00,00,00,00,00,00,09,09", "N1+........S5+S4+.S5+S4+...C"},
    {"54", "02,00,00,00,00,00,00,00,09", "N1+........S5+S4+..C"},
    {"77", "00,3A,3A", "N58+.N58+..C"},
    {"81", "00,46", "N70+.C"},
    {"91", "04,41", "N3+N1+.N65+.C"},
    {"91", "08,41", "N7+N1+.N65+.C"},
    {"91", "02,46", "N2+.N70+.C"},
    {"97", "00,0D", "N2+N2+N3+N2+N4+.C"},
    {"B6", "01,10", "N1+.N1+N1+N7+N7+.C"},
    {"D2", "", "N5+.C"},
    {"D3", "", "N5+.C"},
    {"D4", "", "N5+.C"},
    {"F4", "", "X17+P1+N2+N2;X17+P1+N2+N2;X17+P1+N2+N2;X17+P1+N2+N2;X17+P1+N2+N2;X17+P1+N2+N2;.C"},
    {"F5", "",
     "X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+"
     "X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+X13+N3+.C"},
};

// Every line ends in CR LF; SizesFit expects the CR after the 80th entry, and line skipping looks
// for the LF.
constexpr std::string_view kLineEnd = "\r\n";
// SelectFormat stops at this line with no fitting description.
constexpr std::string_view kLastLine = "Z\r\n";

// "S:" followed by 80 entries of two digits and 79 commas.
constexpr std::size_t kSizesLineLength = 2 + kFieldGroups * 2 + (kFieldGroups - 1);

// The "S:" line always has 2 + 160 + 79 = 241 characters. For entry "13" the lines take 6 + 243 +
// 25 = 274 bytes: "F:13", the padded sizes line, and "T:" with its 21-character template, each
// with CRLF.
constexpr std::size_t TableLength() {
    std::size_t length = kLastLine.size();
    for (const FormatTableEntry& e : kEntries) {
        length += 2 + e.FileCode.size() + kLineEnd.size();
        length += kSizesLineLength + kLineEnd.size();
        length += 2 + e.Template.size() + kLineEnd.size();
    }
    return length;
}

constexpr std::size_t kTableLength = TableLength();

// The text is built from the entries at compile time, so it exists once, read-only.
constexpr std::array<char, kTableLength> BuildTable() {
    // Zero-initialised so the constexpr function may return it; every byte is then overwritten,
    // since TableLength counts the same parts that put writes.
    std::array<char, kTableLength> text{};
    std::size_t at = 0;
    // put appends at the running index; after the last line, at equals kTableLength.
    auto put = [&](std::string_view part) {
        for (const char c : part) text[at++] = c;
    };
    for (const FormatTableEntry& e : kEntries) {
        put("F:");
        put(e.FileCode);
        put(kLineEnd);
        put("S:");
        put(e.Sizes);
        // Entries after the listed ones are "00".
        const std::size_t listed = e.Sizes.empty() ? 0 : (e.Sizes.size() + 1) / 3;
        for (std::size_t k = listed; k < kFieldGroups; ++k) put(k == 0 ? "00" : ",00");
        put(kLineEnd);
        put("T:");
        put(e.Template);
        put(kLineEnd);
    }
    put(kLastLine);
    return text;
}

constexpr std::array<char, kTableLength> kTableText = BuildTable();

// The asserts stop the build when an entry is added or removed, or when a code or template changes
// length.
static_assert(std::size(kEntries) == 69, "the table holds 69 descriptions");
static_assert(kTableLength == 20036, "the table text is 20036 bytes");

}  // namespace

// The span views the constexpr array, which lasts for the whole program.
std::span<const FormatTableEntry> FormatTableEntries() {
    return kEntries;
}

// The view covers exactly kTableLength bytes with no terminating zero, so callers must go by its
// size.
std::string_view FormatTable() {
    return {kTableText.data(), kTableText.size()};
}

}  // namespace kaskom
