// Every description of the built-in table: data files written by the download conversion
// from random records (any sign digit, hex letters in numbers, every byte in texts) are read
// as records, every cell is shown and taken back, and the file written again is the same,
// byte for byte. The golden register memory's data files do the same.

#include <gtest/gtest.h>

#include <random>

#include "convert/download.h"
#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "convert/set_header.h"
#include "support/failure_of.h"
#include "table_test_support.h"
#include "tables/cells.h"
#include "tables/dat_records.h"
#include "tables/data_table.h"

namespace kaskom {
namespace {

using test::Fixture;

/// Random record bytes for the first `itemLimit` items of `items` (an ExpandedTemplate).
std::string RandomRecord(std::string_view items, std::mt19937& random, std::size_t itemLimit) {
    std::string bytes;
    auto anyByte = [&] { return static_cast<char>(random() & 0xFF); };
    std::size_t pos = 0;
    for (std::size_t n = 0; n < itemLimit && pos < items.size() && items[pos] != 'C'; ++n) {
        const TemplateToken token = TemplateTokenAt(items, pos);
        pos = token.End;
        const std::size_t length = token.Length();
        switch (token.Kind) {
            case 'N':
            case 'S':
            case 'T':
                for (std::size_t i = 0; i < length; ++i) bytes += anyByte();
                break;
            case 'X':
                for (std::size_t i = 0; i + 1 < length; ++i) bytes += anyByte();
                bytes += '\0';
                break;
            case 'B': {
                unsigned mask = 0;
                for (const char c : token.Body) {
                    if (c >= '0' && c <= '7') mask |= 1u << (c - '0');
                }
                bytes += static_cast<char>(random() & mask);
                break;
            }
            default:  // P: skipped by the download whatever it holds
                for (std::size_t i = 0; i < length; ++i) bytes += anyByte();
        }
    }
    return bytes;
}

/// Every record of the data file: each cell shown, taken back into a blank record, and the
/// record compared; then the file written again from those records.
void ExpectCellsRoundTrip(Session& session, const test::TempDir& dir, std::string_view name) {
    const DataTable table = OpenDataTable(session, name, false);
    DataTable copy{table.Header, table.Columns, {}};
    for (std::size_t r = 0; r < table.Records.size(); ++r) {
        const TableRecord& record = table.Records[r];
        TableRecord back = BlankRecord(table.Columns);
        back.Fields.resize(record.Fields.size());
        for (std::size_t c = 0; c < table.Columns.Columns().size(); ++c) {
            if (!HasCell(table.Columns, record, c)) continue;
            const std::string value = FormatCell(table.Columns, record, c);
            const CellCheck check = SetCell(table.Columns, c, value, back);
            ASSERT_TRUE(check) << "record " << r << " column " << table.Columns.Columns()[c].Name
                               << " value " << value << ": " << CellCheckText(check);
        }
        ASSERT_EQ(back.Fields, record.Fields) << "record " << r;
        copy.Records.push_back(std::move(back));
    }
    SaveDataTable(session, copy, "copy.dat", false);
    EXPECT_EQ(dir.Read("copy.dat"), dir.Read(name));
}

class DatRoundTripTest : public test::TableDirTest {};

TEST_F(DatRoundTripTest, EveryDescriptionWithRandomRecords) {
    session.settings.Link = LinkKind::SdCard;
    session.command.DataFileName = "RT.dat";
    session.command.DescriptionFileName = "RT.fds";
    std::mt19937 random(2026);
    int descriptions = 0;
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        SCOPED_TRACE(testing::Message()
                     << "description " << descriptions << " code " << entry.FileCode);
        const SetHeader header = HeaderFitting(entry);
        const std::string items = SelectFormat(header);
        const std::size_t itemCount = SplitTemplate(items, 51).size();
        // Streams whole and cut short after a random item; records several.
        for (int round = 0; round < (header.StreamMode ? 3 : 1); ++round) {
            std::string card;
            if (header.StreamMode) {
                card = RandomRecord(items, random, round == 0 ? itemCount : random() % itemCount);
            } else {
                for (int r = 0; r < 5; ++r) {
                    std::string record = RandomRecord(items, random, itemCount);
                    record.resize(header.RecordLength, '\0');
                    card += record;
                }
            }
            dir.Write("RT.fds", FormatHeaderLine(header));
            dir.Write("work01.tmp", card);
            RunDownloadConversion(session, LinkKind::SdCard);
            ExpectCellsRoundTrip(session, dir, "RT.dat");
        }
        ++descriptions;
    }
    EXPECT_EQ(descriptions, 69);
}

TEST_F(DatRoundTripTest, GoldenRegisterMemory) {
    for (const char* code : {"01", "11", "11-one-price", "33", "44", "61", "A2", "A6", "C3", "D0",
                             "D6", "EE", "EF", "F4", "F7"}) {
        SCOPED_TRACE(code);
        dir.Write("G.dat", Fixture(std::string("register/") + code + ".dat"));
        dir.Write("G.fds", Fixture(std::string("register/") + code + ".fds"));
        ExpectCellsRoundTrip(session, dir, "G.dat");
    }
    // The golden PLU file read by name.
    dir.Write("P_PLU.dat", Fixture("register/11.dat"));
    dir.Write("P_PLU.fds", Fixture("register/11.fds"));
    const DataTable plu = OpenDataTable(session, "P_PLU.dat", false);
    ASSERT_GE(plu.Records.size(), 2u);
    EXPECT_EQ(FormatCell(plu.Columns, plu.Records[0], *plu.Columns.Find("name")), "ROHLIK");
    EXPECT_EQ(FormatCell(plu.Columns, plu.Records[0], *plu.Columns.Find("price_1")), "1990");
    EXPECT_EQ(FormatCell(plu.Columns, plu.Records[0], *plu.Columns.Find("code")), "1");
    EXPECT_EQ(FormatCell(plu.Columns, plu.Records[0], *plu.Columns.Find("g8_2")), "-1");
}

TEST_F(DatRoundTripTest, FileThatDoesNotFitItsDescriptionIsRefused) {
    dir.Write("A.fds", Fixture("register/A6.fds"));  // "N1+.T4+.C"
    const struct {
        const char* data;
        const char* failure;
    } cases[] = {
        {"05,\"ABCD\"\r\n06,\"EF", "59/201"},  // cut inside a text
        {"05,ABCD\r\n", "59/202"},             // no quotes
        {"05;\"ABCD\"\r\n", "59/203"},         // wrong separator
        {"05,\"ABCD\"\n", "59/203"},           // LF alone
        {"05,\"ABCD\"\r\n06", "59/203"},       // a record that stops after a field
    };
    for (const auto& c : cases) {
        dir.Write("A.dat", c.data);
        EXPECT_EQ(test::FailureText([&] { OpenDataTable(session, "A.dat", false); }), c.failure)
            << c.data;
    }
    dir.Write("D.fds", Fixture("register/D0.fds"));  // a stream
    dir.Write("D.dat", "261205,0907,00\r\nX");
    EXPECT_EQ(test::FailureText([&] { OpenDataTable(session, "D.dat", false); }), "59/205");
    EXPECT_EQ(test::FailureText([&] { OpenDataTable(session, "none.dat", false); }), "30/1");
}

}  // namespace
}  // namespace kaskom
