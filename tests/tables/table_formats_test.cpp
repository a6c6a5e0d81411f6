// CSV and JSON: every description's data file exported and imported again gives back its
// bytes (random records written by the download, and the golden register memory), in both
// CSV dialects and JSON; the CSV rules of RFC 4180 and what a spreadsheet writes; the JSON
// document's form and its faults.

#include <gtest/gtest.h>

#include <random>

#include "convert/download.h"
#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "table_test_support.h"
#include "tables/csv.h"
#include "tables/data_table.h"

namespace kaskom {
namespace {

using test::ExportText;
using test::FaultLines;
using test::Fixture;
using test::ImportText;

// Fixture for the round trip: `dir` and `session` come from TableDirTest, and ExpectRoundTrips
// needs the data file and its .fds to be in `dir` already.
class TableFormatsTest : public test::TableDirTest {
  protected:
    /// Exports `name` in each format, imports the table into "back.dat" and compares.
    void ExpectRoundTrips(const std::string& name) {
        // The column table is built from the header file that belongs to `name`. One table serves
        // all three formats, so an export and its import always agree on the columns.
        const ColumnTable table =
            ColumnTable::ForHeader(ReadTableHeader(session, HeaderFileOf(name), false));
        // The bytes read here are what every import into back.dat must give back exactly, in each
        // format.
        const std::string original = dir.Read(name);
        // There are three cases: CSV in the default dialect, CSV in kExcelDialect, and JSON. The
        // label goes into SCOPED_TRACE so that a failure names its format.
        const struct {
            const char* what;
            ExportOptions options;
        } formats[] = {{"csv", {TableFormat::Csv, {}}},
                       {"excel", {TableFormat::Csv, kExcelDialect}},
                       {"json", {TableFormat::Json, {}}}};
        for (const auto& format : formats) {
            SCOPED_TRACE(format.what);
            const std::string text = ExportText(session, dir, table, name, format.options);
            // back.dat is filled with "old" before each import. A passing comparison then shows
            // that the import wrote the whole file; leftovers from an earlier format cannot make
            // it pass.
            dir.Write("back.dat", "old");
            // The JSON flag comes from the export format, so each text is read by the parser that
            // matches its writer.
            const ImportOutcome outcome = ImportText(
                session, dir, table, text, format.options.Format == TableFormat::Json, "back.dat");
            // This is an ASSERT, so an import with faults skips the byte comparison. The first 400
            // characters of the exported text are printed to help find the cause.
            ASSERT_EQ(FaultLines(outcome, "t"), std::vector<std::string>{}) << text.substr(0, 400);
            EXPECT_EQ(dir.Read("back.dat"), original);
        }
    }
};

// A data file is made for every format table entry by downloading random bytes, and each file must
// survive the round trip. The session is set to an SD card link, with the data and description
// names that the download conversion uses.
TEST_F(TableFormatsTest, EveryDescriptionRoundTripsThroughCsvAndJson) {
    session.settings.Link = LinkKind::SdCard;
    session.command.DataFileName = "RT.dat";
    session.command.DescriptionFileName = "RT.fds";
    // A fixed seed makes the random records the same on every run, so a failure can be repeated.
    std::mt19937 random(28);
    int descriptions = 0;
    // The counter checked at the end shows that the loop visited every entry of
    // FormatTableEntries.
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        SCOPED_TRACE(testing::Message() << "code " << entry.FileCode);
        const SetHeader header = HeaderFitting(entry);
        std::string card;
        // A stream-mode description gets one buffer of 16384 bytes. A record-mode description gets
        // four records of RecordLength bytes each, so `card` holds 4 × RecordLength bytes.
        const int records = header.StreamMode ? 1 : 4;
        for (int r = 0; r < records; ++r) {
            std::string record(header.StreamMode ? 16384 : header.RecordLength, '\0');
            for (char& c : record) c = static_cast<char>(random() & 0xFF);
            card += record;
        }
        // The register's bytes as they come: the download writes what they make of the
        // template (sign digits of any value, hex letters, every text byte). Bytes that
        // no download accepts (a B group's unused bits, X's last byte) are cleared first.
        const std::string items = SelectFormat(header);
        // `at` ends up as the offset just past the last template token of the last record. Only
        // stream mode uses it, to cut the buffer.
        std::size_t at = 0;
        for (int r = 0; r < records; ++r) {
            std::size_t pos = 0;
            // In record mode, record r starts at r × RecordLength; for example, with RecordLength
            // 40 the third record (r = 2) starts at byte 80. In stream mode there is one record
            // starting at 0.
            std::size_t byte = header.StreamMode ? 0 : r * header.RecordLength;
            // The template is walked token by token and stops at the end or at the first 'C'.
            // Bytes after that point are left random.
            while (pos < items.size() && items[pos] != 'C') {
                const TemplateToken token = TemplateTokenAt(items, pos);
                pos = token.End;
                // A B token always covers one byte, whatever its body. Every other kind covers
                // token.Length() bytes.
                const std::size_t length = token.Kind == 'B' ? 1 : token.Length();
                // A token that would run past the buffer ends the walk for this record, so no
                // write goes out of range.
                if (byte + length > card.size()) break;
                if (token.Kind == 'X') card[byte + length - 1] = '\0';
                // For a B token, each digit 0 to 7 in its body keeps that bit and every other bit
                // is cleared. A body naming bits 0 and 3 gives mask 0x09, which turns a random
                // 0xFF into 0x09.
                if (token.Kind == 'B') {
                    unsigned mask = 0;
                    for (const char c : token.Body) {
                        if (c >= '0' && c <= '7') mask |= 1u << (c - '0');
                    }
                    card[byte] = static_cast<char>(card[byte] & mask);
                }
                byte += length;
            }
            // After the last record, `at` is the byte just past its last token. Stream mode has
            // one record, so this is the end of its data.
            at = byte;
        }
        // The stream buffer is cut to the bytes the template covers, so the download sees no
        // random tail after them.
        if (header.StreamMode) card.resize(at);
        // The description and the raw card bytes are written under the names the download
        // conversion reads, and the conversion writes RT.dat from them.
        dir.Write("RT.fds", FormatHeaderLine(header));
        dir.Write("work01.tmp", card);
        RunDownloadConversion(session, LinkKind::SdCard);
        ExpectRoundTrips("RT.dat");
        ++descriptions;
    }
    // This must equal the number of format table entries. It fails if an entry is added or removed
    // without updating the count.
    EXPECT_EQ(descriptions, 69);
}

// Register memory taken from fixtures (a .dat and its .fds per code, copied in as G.dat and G.fds)
// must also come back byte for byte in all three formats.
TEST_F(TableFormatsTest, GoldenRegisterMemoryRoundTrips) {
    for (const char* code : {"01", "11", "11-one-price", "33", "44", "61", "A2", "A6", "C3", "D0",
                             "D6", "EE", "EF", "F4", "F7"}) {
        SCOPED_TRACE(code);
        dir.Write("G.dat", Fixture(std::string("register/") + code + ".dat"));
        dir.Write("G.fds", Fixture(std::string("register/") + code + ".fds"));
        ExpectRoundTrips("G.dat");
    }
}

// This pins the exact text of both exports of the golden PLU file: the CSV header and first row,
// and the JSON opening, record form and ending.
TEST_F(TableFormatsTest, ExportOfTheGoldenPluFile) {
    dir.Write("P_PLU.dat", Fixture("register/11.dat"));
    dir.Write("P_PLU.fds", Fixture("register/11.fds"));
    const ColumnTable table = ColumnTable::ForHeader(ReadTableHeader(session, "P_PLU.fds", false));
    const std::string csv = ExportText(session, dir, table, "P_PLU.dat", {});
    // The substring runs up to and including the second CR LF, which is the header line plus the
    // first data row.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2),
              "code,g1_1,g1_2_b3,g1_2_b2,g1_2_b10,g1_3_b7,g1_3_b5,g1_3_b4,g1_3_b3,g1_3_b2,g1_3_b1,"
              "g1_3_b0,g1_4,g1_5_b10,g1_6,g1_7,price_1,price_2,name,g8_1,g8_2,g9_1,g9_2\r\n"
              "1,1,1,1,1,1,1,0,0,1,0,1,0,3,0,0,1990,2990,ROHLIK,12345,-1,0,0\r\n");
    // The first 76 characters cover file_code, mode and the start of the first column description.
    // A change in key order or spacing breaks the match.
    const std::string json = ExportText(session, dir, table, "P_PLU.dat", {TableFormat::Json, {}});
    EXPECT_EQ(json.substr(0, 76),
              "{\"file_code\":\"11\",\"mode\":\"record\",\n\"columns\":[{\"name\":\"code\","
              "\"type\":\"number\"");
    // Each record begins on its own line. The code column is written as a JSON string, while the
    // bit and number columns are bare numbers.
    EXPECT_NE(json.find("\n{\"code\":\"1\",\"g1_1\":1,\"g1_2_b3\":1,"), std::string::npos);
    EXPECT_NE(json.find("\"price_1\":1990,\"price_2\":2990,\"name\":\"ROHLIK\",\"g8_1\":12345,"
                        "\"g8_2\":-1,"),
              std::string::npos);
    // The document ends with the records array and object closed on a line of their own, followed
    // by a final newline.
    EXPECT_EQ(json.substr(json.size() - 4), "\n]}\n");
}

// In the default dialect, a field is quoted only if it holds a comma, a quote or a line break, and
// inner quotes are doubled. A semicolon stays bare there, but the Excel dialect quotes it and
// leaves a comma bare.
TEST(CsvTest, WriterQuotesOnlyWhereNeeded) {
    test::TempDir dir;
    const std::string path = (dir / "w.csv").string();
    {
        // The enclosing block ends the writers, the output and the descriptor before the file is
        // read back, so everything written is in the file.
        FileDescriptor fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
        TextOutput out(fd.Get(), path);
        CsvWriter csv(out, {});
        for (const char* f : {"plain", "a,b", "say \"hi\"", "two\r\nlines", "", "a;b"})
            csv.Field(f);
        csv.EndRow();
        csv.Field("");  // a lone empty field is not a blank line
        csv.EndRow();
        // The Excel writer starts with a byte order mark. It shares `out`, so the mark appears in
        // the middle of this file, right after the first writer's rows.
        CsvWriter excel(out, kExcelDialect);
        excel.Field("a,b");
        excel.Field("a;b");
        excel.EndRow();
    }
    EXPECT_EQ(dir.Read("w.csv"),
              "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",,a;b\r\n"
              "\"\"\r\n"
              "\xEF\xBB\xBF"
              "a,b;\"a;b\"\r\n");
}

/// Every row of `text` read by CsvReader, fields joined by "|"; an error as "!line:column".
std::string ReadCsv(const std::string& text) {
    test::TempDir dir;
    dir.Write("r.csv", text);
    FileDescriptor fd = OpenFile((dir / "r.csv").string(), O_RDONLY);
    TextInput in(fd.Get(), "r.csv");
    CsvReader reader(in);
    std::vector<std::string> row;
    std::string out;
    // Next returns false both at the end of the text and on an error. Error() tells the two apart
    // and supplies the line and column appended after "!".
    while (reader.Next(row)) {
        out += std::to_string(reader.RowLine()) + ":";
        for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + row[i];
        out += "\n";
    }
    if (reader.Error()) {
        out += "!" + std::to_string(reader.Error()->Line) + ":" +
               std::to_string(reader.Error()->Column) + " " + reader.Error()->Message;
    }
    return out;
}

// The reader accepts RFC 4180 text, LF-only files without a final line end, and a byte order mark
// that selects ";". Errors carry their 1-based line and character.
TEST(CsvTest, ReaderFollowsRfc4180AndWhatSpreadsheetsWrite) {
    // RFC 4180: CR LF, quoted fields with separators, doubled quotes and line breaks.
    EXPECT_EQ(ReadCsv("a,b\r\n1,\"x,\"\"y\"\"\r\nz\"\r\n2,\r\n"),
              "1:a|b\n2:1|x,\"y\"\r\nz\n4:2|\n");
    // LibreOffice on Linux: LF alone, no final line end, quotes only where needed.
    EXPECT_EQ(ReadCsv("code,name\n1,ROHLÍK\n2,\"A, B\""), "1:code|name\n2:1|ROHLÍK\n3:2|A, B\n");
    // Czech Excel: a byte order mark and ";".
    EXPECT_EQ(ReadCsv("\xEF\xBB\xBF"
                      "code;name\r\n1;a,b\r\n"),
              "1:code|name\n2:1|a,b\n");
    // Blank lines are skipped; "" is a row of one empty field.
    EXPECT_EQ(ReadCsv("a\r\n\r\n\"\"\r\n\n"), "1:a\n3:\n");
    // Errors know their line and character.
    EXPECT_EQ(ReadCsv("a,b\r\n1,x\"y\r\n"),
              "1:a|b\n!2:4 a quote inside a field that is not quoted");
    // Column 7 in "1,\"xy\"z" is the 'z': position 3 is the opening quote, 6 is the closing quote,
    // and 7 is the stray character.
    EXPECT_EQ(ReadCsv("a,b\r\n1,\"xy\"z\r\n"),
              "1:a|b\n!2:7 a character after the closing quote of a field");
    EXPECT_EQ(ReadCsv("a\r\n\"open\r\n"), "1:a\n!3:1 the file ends inside a quoted field");
    // The limit is 4096 bytes per field. The 5000-character field is rejected at its 4097th byte.
    EXPECT_EQ(ReadCsv("a\r\n" + std::string(5000, 'x') + "\r\n"),
              "1:a\n!2:4097 a field longer than 4096 bytes");
}

// Fixture for failing imports. The golden PLU file is exported once as CSV and once as JSON, and
// each case edits that text and imports it over P_PLU.dat.
class ImportFaultsTest : public test::TableDirTest {
  protected:
    ImportFaultsTest() {
        dir.Write("P_PLU.dat", Fixture("register/11.dat"));
        dir.Write("P_PLU.fds", Fixture("register/11.fds"));
        table = ColumnTable::ForHeader(ReadTableHeader(session, "P_PLU.fds", false));
        csv = ExportText(session, dir, table, "P_PLU.dat", {});
        json = ExportText(session, dir, table, "P_PLU.dat", {TableFormat::Json, {}});
    }
    // Each Faults call also checks that P_PLU.dat still holds the fixture bytes and that no .part
    // file is left behind. A case either has faults, or its import must write identical bytes.
    std::vector<std::string> Faults(const std::string& text, bool isJson) {
        const ImportOutcome outcome = ImportText(session, dir, table, text, isJson, "P_PLU.dat");
        EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("register/11.dat"));
        EXPECT_FALSE(dir.Exists("P_PLU.dat.part"));
        return FaultLines(outcome, "t");
    }
    // Only the first match of `from` is replaced. A pattern that is not in the text fails the test
    // at once, instead of silently importing the text unchanged.
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    }

    ColumnTable table;
    std::string csv;
    std::string json;
};

TEST_F(ImportFaultsTest, CsvHeaderAndRowFaults) {
    EXPECT_EQ(Faults(Replace(csv, "price_2,", "price_x,"), false),
              (std::vector<std::string>{"t:1: column price_x: unknown column",
                                        "t:1: column price_2: missing column"}));
    EXPECT_EQ(Faults(Replace(csv, "price_2,", "price_1,"), false),
              (std::vector<std::string>{"t:1: column price_1: given twice",
                                        "t:1: column price_2: missing column"}));
    // One extra empty cell after the name makes 24 cells against the header's 23.
    EXPECT_EQ(Faults(Replace(csv, ",ROHLIK,", ",ROHLIK,,"), false),
              (std::vector<std::string>{"t:2: a row of 24 cells, the header has 23"}));
    // Faults from different rows are all reported. A decimal point is not a number, and a minus
    // sign is refused because the price_1 field holds no sign.
    EXPECT_EQ(Faults(Replace(Replace(csv, ",1990,", ",19.90,"), ",3990,", ",-3990,"), false),
              (std::vector<std::string>{"t:2: column price_1: not a number",
                                        "t:3: column price_1: the field holds no sign"}));
    EXPECT_EQ(Faults("", false), (std::vector<std::string>{"t:1: no header row"}));
}

// JSON faults are numbered by record, counted from 1. Faults about the whole document (file code,
// no records array) use 0.
TEST_F(ImportFaultsTest, JsonFaultsNameTheRecord) {
    EXPECT_EQ(Faults(Replace(json, "\"price_1\":1990", "\"price_1\":19.9"), true),
              (std::vector<std::string>{"t:1: column price_1: not a whole number"}));
    // Removing price_1 from the second record leaves that record without a value for it, so the
    // fault names record 2.
    EXPECT_EQ(Faults(Replace(json, "\"price_1\":3990,", ""), true),
              (std::vector<std::string>{"t:2: column price_1: no value"}));
    EXPECT_EQ(
        Faults(Replace(json, "\"name\":\"ROHLIK\"", "\"name\":[\"ROHLIK\"],\"size\":1"), true),
        (std::vector<std::string>{"t:1: column name: not a number or text",
                                  "t:1: column size: unknown column"}));
    EXPECT_EQ(Faults(Replace(json, "\"file_code\":\"11\"", "\"file_code\":\"32\""), true),
              (std::vector<std::string>{"t:0: file code 32, the .fds says 11"}));
    // A bare number inside the records array is reported with its value.
    EXPECT_EQ(Faults("{\"records\":[5]}", true),
              (std::vector<std::string>{"t:1: expected a record, found 5"}));
    EXPECT_EQ(Faults("{\"columns\":[]}", true),
              (std::vector<std::string>{"t:0: no \"records\" array"}));
    // A top-level array is accepted as the document. The 10 bytes of text end early, so the parser
    // reports byte 11, counting from 1.
    EXPECT_EQ(Faults("[{\"code\":1", true),
              (std::vector<std::string>{"t:1: not JSON at byte 11: syntax error while parsing "
                                        "object - unexpected end of input; expected '}'"}));
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. "a\nb" with "\n"→"\r\n" becomes "a\r\nb" once, not in an endless loop.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A record on a line of its own is read whole, other layouts token by token: the same table
// in three layouts (the export's lines, CR LF line ends, each record indented so that no line
// starts with it) gives the same faults, worded alike. "@" in a fault stands for the place of
// the last byte of `at` in the text (counted from 1), "~" for the line end as the parser
// shows it.
TEST_F(ImportFaultsTest, RecordLinesReadAsAnyOtherLayout) {
    // `at` names the text whose last byte gives the position for "@" in a fault. It stays empty
    // where no fault uses "@".
    const struct {
        std::string text;
        std::vector<std::string> faults;
        std::string at;
    } cases[] = {
        {Replace(json, "{\"code\":\"2\",", "{\"code\":\"2\",\"size\":1,"),
         {"t:2: column size: unknown column"},
         ""},
        {Replace(json, "\"price_1\":3990,", "\"price_1\":3990,\"price_1\":3990,"),
         {"t:2: column price_1: given twice"},
         ""},
        {Replace(json, "\"price_1\":2490", "\"price_1\":\"24x0\""),
         {"t:3: column price_1: not a number"},
         ""},
        {Replace(json, "\"g8_1\":12345", "\"g8_1\":1234567890123456789"),
         {"t:1: column g8_1: number wider than 11 digits"},
         ""},
        {Replace(json, "\"name\":\"MLEKO 1L\"", "\"name\":\"MLEKO \\u0031L\""), {}, ""},
        {Replace(json, "\n]}", "\n}}"),
         {"t:3: not JSON at byte @: syntax error while parsing array - unexpected '}'; "
          "expected ']'"},
         "\n}"},
        {Replace(json, ",\n{\"code\":\"3\"", ",\ntru,\n{\"code\":\"3\""),
         {"t:2: not JSON at byte @: '0},~tru,'"},
         "tru,"},
    };
    for (const auto& c : cases) {
        // The "indented" layout adds a space before each record's "{", so no line starts with a
        // record and the parser must read token by token.
        const std::pair<const char*, std::string> layouts[] = {
            {"lines", c.text},
            {"crlf", ReplaceAll(c.text, "\n", "\r\n")},
            {"indented", ReplaceAll(c.text, "\n{", "\n {")}};
        for (const auto& [name, text] : layouts) {
            SCOPED_TRACE(std::string(name) + ": " + (c.faults.empty() ? "" : c.faults[0]));
            std::vector<std::string> expected = c.faults;
            for (std::string& fault : expected) {
                // The expected faults are rebuilt for each layout, because CR LF shifts byte
                // positions and changes how the line end appears in the parser's message.
                const std::string lineEnd = name == std::string("crlf") ? "\r\n" : "\n";
                const std::string at = ReplaceAll(c.at, "\n", lineEnd);
                // rfind finds the last match, and adding its length gives the 1-based position of
                // its last byte. For example, "\n}" at offsets 500 and 501 gives 502.
                fault = ReplaceAll(fault, "@", std::to_string(text.rfind(at) + at.size()));
                fault = ReplaceAll(fault, "~", lineEnd == "\n" ? "<U+000A>" : "<U+000D><U+000A>");
            }
            EXPECT_EQ(Faults(text, true), expected);
        }
    }
    // Reading stops at the fault limit within the record where a token-by-token read stops.
    const std::size_t first = json.find("\n{\"code\"") + 1;
    const std::string record = json.substr(first, json.find('}', first) + 1 - first);
    std::string many = "[";
    // There are 150 copies of that record, each with an unknown "size" column, so every record
    // yields exactly one fault.
    for (int i = 0; i < 150; ++i) many += (i ? ",\n" : "\n") + Replace(record, "{", "{\"size\":1,");
    many += "\n]";
    for (const std::string& text : {many, ReplaceAll(many, "\n{", "\n {")}) {
        const ImportOutcome outcome = ImportText(session, dir, table, text, true, "P_PLU.dat");
        // With one fault per record, the limit is reached at record 100. Reading stops there in
        // both layouts, with MoreFaults set.
        EXPECT_EQ(outcome.Faults.size(), kMaxImportFaults);
        EXPECT_TRUE(outcome.MoreFaults);
        EXPECT_EQ(outcome.Records, 100u);
        EXPECT_EQ(FaultLine("t", outcome.Faults.back()), "t:100: column size: unknown column");
    }
}

// Records may come as a bare array in any order. Each one is written where its position in the
// array puts it, not where its code would place it.
TEST_F(ImportFaultsTest, ABareArrayOfRecordsAndAnyOrder) {
    // The records of the export in reverse order, as a bare array.
    std::vector<std::string> records;
    // The records are cut from the export between each line-start "{\"code\"" and the next '}'.
    std::size_t at = json.find("\n{\"code\"");
    while (at != std::string::npos) {
        const std::size_t end = json.find('}', at);
        records.push_back(json.substr(at + 1, end - at));
        at = json.find("\n{\"code\"", end);
    }
    std::string reversed = "[";
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        reversed += (r == records.rbegin() ? "" : ",") + *r;
    reversed += "]";
    // The import goes into a new file, out.dat, so the comparison does not depend on P_PLU.dat.
    const ImportOutcome outcome = ImportText(session, dir, table, reversed, true, "out.dat");
    EXPECT_EQ(outcome.Records, records.size());
    ASSERT_TRUE(outcome.Faults.empty());
    // The lines of the data file in reverse order.
    std::string expected;
    const std::string original = Fixture("register/11.dat");
    std::size_t end = original.size();
    while (end > 0) {
        // `end` sits just past a CR LF, so searching from end-3 skips that line's own CR LF. For
        // "A\r\nB\r\n", end 6 finds offset 1, giving "B\r\n", and then end 3 finds none, giving
        // "A\r\n".
        const std::size_t start = original.rfind("\r\n", end - 3);
        const std::size_t from = start == std::string::npos ? 0 : start + 2;
        expected += original.substr(from, end - from);
        end = from;
    }
    EXPECT_EQ(dir.Read("out.dat"), expected);
}

// The header is the export's own, and 200 rows each have a code "x" that is not a number. The
// faults stop at the limit, and the file is left as it was.
TEST_F(ImportFaultsTest, FaultsStopAtTheLimit) {
    std::string many =
        "code,g1_1,g1_2_b3,g1_2_b2,g1_2_b10,g1_3_b7,g1_3_b5,g1_3_b4,g1_3_b3,g1_3_b2,"
        "g1_3_b1,g1_3_b0,g1_4,g1_5_b10,g1_6,g1_7,price_1,price_2,name,g8_1,g8_2,"
        "g9_1,g9_2\r\n";
    for (int i = 0; i < 200; ++i) many += "x,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,A,0,0,0,0\r\n";
    const ImportOutcome outcome = ImportText(session, dir, table, many, false, "P_PLU.dat");
    EXPECT_EQ(outcome.Faults.size(), kMaxImportFaults);
    EXPECT_TRUE(outcome.MoreFaults);
    EXPECT_EQ(dir.Read("P_PLU.dat"), Fixture("register/11.dat"));
}

// A stream file may give fewer values than its columns, but only by dropping trailing ones. A
// value after a missing one, or a second record, is refused.
TEST_F(ImportFaultsTest, StreamMayStopEarlyButOnlyAtItsEnd) {
    dir.Write("T.fds", Fixture("register/D0.fds"));  // date, time, seconds
    const ColumnTable clock = ColumnTable::ForHeader(ReadTableHeader(session, "T.fds", false));
    // A row with only the date writes just that value. The missing time and seconds are allowed
    // because nothing follows them.
    ImportOutcome outcome =
        ImportText(session, dir, clock, "date,time,seconds\r\n261205\r\n", false, "T.dat");
    EXPECT_TRUE(outcome.Faults.empty());
    EXPECT_EQ(dir.Read("T.dat"), "261205\r\n");
    // Here seconds is given while time is missing, so seconds lies after where the stream ended.
    outcome = ImportText(session, dir, clock, "{\"records\":[{\"date\":\"261205\",\"seconds\":0}]}",
                         true, "T.dat");
    EXPECT_EQ(
        FaultLines(outcome, "t"),
        (std::vector<std::string>{"t:1: column seconds: a value after the end of the stream"}));
    outcome = ImportText(session, dir, clock,
                         "date,time,seconds\r\n261205,907,0\r\n261206,0907,00\r\n", false, "T.dat");
    // The second row is the fault. Because the import fails, T.dat keeps what the first import
    // wrote.
    EXPECT_EQ(FaultLines(outcome, "t"),
              (std::vector<std::string>{"t:3: a stream-mode file holds one record"}));
    EXPECT_EQ(dir.Read("T.dat"), "261205\r\n");
}

}  // namespace
}  // namespace kaskom
