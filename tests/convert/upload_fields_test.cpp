/*
 * Checks UploadItem one template item at a time. Walk moves a cursor over an expanded template and
 * record text, collects the hex digits each item writes, and turns any raised failure into
 * "code/place". The cases cover how each item kind reads its field and where separators and line
 * ends must fall. Faults in the template itself raise 54, and faults in the fields raise 59.
 */
#include "convert/upload_fields.h"

#include <gtest/gtest.h>

#include "work_dir_fixture.h"

namespace kaskom {
namespace {

/// Walks `items` once over `text`; returns the digits, or "code/place" of the failure.
std::string Walk(std::string_view items, std::string_view text, bool stream = false,
                 bool conversion = false) {
    UploadCursor cursor;
    cursor.items = items;
    cursor.text = text;
    cursor.streamMode = stream;
    cursor.charConversion = conversion;
    std::string digits;
    const std::string failure = test::FailureText([&] {
        // The loop stops when the template is done or UploadItem returns true, so "N1;N1+C" covers
        // both of its lines in one walk.
        while (!cursor.TemplateDone() && !UploadItem(cursor, digits)) {
        }
    });
    return failure == "no failure" ? digits : failure;
}

TEST(UploadFields, FieldFormsBecomeRecordDigits) {
    struct Case {
        const char* items;
        std::string text;
        const char* digits;
    };
    // S fields put the sign in the last digit, "+" as 0 and "-" as D: S2 over "+123" gives "1230"
    // and S1 over "-4" gives "4D". X fills its last byte with 00, and P writes zero bytes without
    // reading a field. B(6,54,3,10) over 1,3,0,1 gives 0x40 | 0x30 | 0 | 0x01 = 71.
    const Case cases[] = {
        {"N1+T4+C", "05,\"ABCD\"\r", "0541424344"},
        {"S6+C", "-00001234500\r", "00001234500D"},
        {"S2+S1+C", "+123,-4\r", "12304D"},
        {"X4+C", "\"ab\xE1\"\r", "6162E100"},
        {"B(6,54,3,10)+C", "1,3,0,1\r", "71"},  // bit 2 is in no group
        {"B(6,54,3,10)+N1+C", "1,3,0,1,07\r", "7107"},
        {"B(7654,3210)+C", "?,5\r", "F5"},
        {"N3+P1+N2+N1+C", "123456,7890,12\r", "12345600789012"},
        {"N1+P1+C", "05\r", "0500"},
        {"N1;N1+C", "01\r02\r", "0102"},
        {"T2+C", std::string("\"\0\x01\"\r", 5), "0001"},
    };
    for (const Case& k : cases) EXPECT_EQ(Walk(k.items, k.text), k.digits) << k.items;
}

TEST(UploadFields, TextPassesTheUploadTableWhenConversionIsOn) {
    // With conversion on, the bytes C8 and E1 go out as 43 and A0, and "j" is unchanged either
    // way.
    EXPECT_EQ(Walk("T3+C", "\"\xC8\xE1j\"\r", false, true), "43A06A");
    EXPECT_EQ(Walk("T3+C", "\"\xC8\xE1j\"\r", false, false), "C8E16A");
}

TEST(UploadFields, PItemEndsTheLineOnlyWhereTheDownloadPutsTheLineEnd) {
    // Record mode: a P item ending with ";" in the middle keeps the field separator.
    EXPECT_EQ(Walk("N1+P1;N1+C", "01,02\r"), "010002");
    // Stream mode: it ends the line.
    EXPECT_EQ(Walk("N1+P1;N1+C", "01\r02\r", true), "010002");
}

TEST(UploadFields, MalformedFieldsFailAtTheirPlace) {
    struct Case {
        const char* items;
        std::string text;
        const char* failure;
    };
    // The 59 places mark field faults: a wrong separator, an early end, a bad sign, missing
    // quotes, a short text, too many characters, and bad group separators. The 54 places 58 to 63
    // come from the template, and an unknown kind gives 62 in record mode but 63 in stream mode.
    const Case cases[] = {
        {"N1+N1+C", "01;02\r", "59/1"},  {"N1+C", "01,", "59/2"},
        {"N1+C", "01", "59/2"},  // the line ends early
        {"S2+C", "!123\r", "59/3"},      {"S2+N1+C", "+123\r", "59/4"},
        {"S2+C", "-123,", "59/5"},       {"T4+C", "ABCD\r", "59/6"},
        {"T4+C", "\"ABC\"\r", "59/7"},  // short text: the quote is taken as text
        {"T1+N1+C", "\"A\"\r", "59/8"},  {"T1+C", "\"A\",", "59/9"},
        {"X3+C", "ab\r", "59/10"},       {"X3+C", "\"abc\"\r", "59/11"},
        {"X2+N1+C", "\"a\"\r", "59/12"}, {"X2+C", "\"a\",", "59/13"},
        {"B(6,54)+C", "1;2\r", "59/14"}, {"B(6,54)+C", "1,2,", "59/14"},
        {"B6+C", "1\r", "54/58"},        {"B(8)+C", "1\r", "54/59"},
        {"B(0,1)+C", "1,1\r", "54/60"},  {"B(6x)+C", "1\r", "54/61"},
        {"L+C", "1\r", "54/62"},         {"N1+Q1+C", "01,", "54/62"},
    };
    for (const Case& k : cases) EXPECT_EQ(Walk(k.items, k.text), k.failure) << k.items;
    EXPECT_EQ(Walk("L+C", "1\r", true), "54/63");
}

}  // namespace
}  // namespace kaskom
