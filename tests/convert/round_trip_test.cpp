// Every description of the built-in table: records built for a header that fits it are
// downloaded to a data file and uploaded again, and the same record bytes come back.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "block_text.h"
#include "blocks/hex.h"
#include "blocks/work_file.h"
#include "convert/download.h"
#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "convert/upload.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

using test::Hex;

/// Random record bytes for one walk of `items` (an ExpandedTemplate), in forms that survive
/// the round trip: sign digits 0 or D, no LF in texts, zero bits outside B groups, P zero.
std::string RecordFor(std::string_view items, std::mt19937& random) {
    std::string bytes;
    auto anyByte = [&] { return static_cast<char>(random() & 0xFF); };
    auto textByte = [&] {
        char c;
        do c = anyByte();
        while (c == '\n');
        return c;
    };
    std::size_t pos = 0;
    while (pos < items.size() && items[pos] != 'C') {
        const std::size_t end = items.find_first_of("+;", pos);
        const char kind = items[pos];
        const std::string_view body = items.substr(pos + 1, end - pos - 1);
        std::size_t length = 0;
        for (std::size_t i = 0; i < body.size() && i < 2 && std::isdigit(body[i]); ++i) {
            length = length * 10 + static_cast<std::size_t>(body[i] - '0');
        }
        switch (kind) {
            case 'N':
                for (std::size_t i = 0; i < length; ++i) bytes += anyByte();
                break;
            case 'S': {
                for (std::size_t i = 0; i < length; ++i) bytes += anyByte();
                bytes.back() = static_cast<char>((bytes.back() & 0xF0) | (random() & 1 ? 0xD : 0));
                break;
            }
            case 'T':
                for (std::size_t i = 0; i < length; ++i) bytes += textByte();
                break;
            case 'X':
                for (std::size_t i = 0; i + 1 < length; ++i) bytes += textByte();
                bytes += '\0';
                break;
            case 'B': {
                unsigned mask = 0;
                for (const char c : body) {
                    if (c >= '0' && c <= '7') mask |= 1u << (c - '0');
                }
                bytes += static_cast<char>(random() & mask);
                break;
            }
            case 'P':
                bytes.append(length, '\0');
                break;
            default:
                ADD_FAILURE() << "item " << kind;
        }
        pos = end + 1;
    }
    return bytes;
}

/// The data digits of the blocks after the header block of an upload work file.
std::string DataDigits(std::string_view work, bool streamMode) {
    const std::size_t prefix = streamMode ? 12 : 10;
    std::string digits;
    std::size_t start = work.find('\r') + 1;  // after the header block
    while (start < work.size()) {
        const std::size_t end = work.find('\r', start);
        digits += work.substr(start + prefix, end - 2 - (start + prefix));
        start = end + 1;
    }
    return digits;
}

class RoundTripTest : public test::WorkDirTest {};

TEST_F(RoundTripTest, EveryDescriptionGivesBackItsRecords) {
    session.settings.Link = LinkKind::SdCard;
    session.command.DataFileName = "RT.dat";
    session.command.DescriptionFileName = "RT.fds";
    std::mt19937 random(1234);
    int index = 0;
    std::set<int> longer;
    std::set<int> shorter;
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        SCOPED_TRACE(testing::Message() << "description " << ++index << " code " << entry.FileCode);
        const SetHeader header = HeaderFitting(entry);
        const std::string items = SelectFormat(header);
        // The card file holds records of the header's length. Where the template covers
        // fewer bytes, the bytes past it are skipped on download and sent as zero bytes;
        // where it covers more, they read as zero and are dropped on upload.
        std::string card;
        std::string expected;
        for (int r = 0; r < (header.StreamMode ? 1 : 3); ++r) {
            std::string record = RecordFor(items, random);
            if (!header.StreamMode) {
                if (record.size() > header.RecordLength) longer.insert(index);
                if (record.size() < header.RecordLength) shorter.insert(index);
                std::string stored = record;
                stored.resize(header.RecordLength, '\xEE');  // never converted
                record.resize(header.RecordLength, '\0');
                card += stored;
            } else {
                card += record;
            }
            expected += record;
        }
        dir.Write("RT.fds", FormatHeaderLine(header));
        dir.Write("work01.tmp", card);
        RunDownloadConversion(session, LinkKind::SdCard);
        ConversionState state;
        PrepareUpload(session, state);
        EXPECT_EQ(DataDigits(dir.Read("work02.tmp"), header.StreamMode), Hex(expected));
    }
    EXPECT_EQ(index, 69);
    // The second description of code 32 lists group 3 as 04 but holds N4+N4+; the one of
    // code 33 lists group 0 as 0B but holds N12. Those of codes 41 to 44 and 52 to 54 cover
    // fewer bytes than their records.
    EXPECT_EQ(longer, (std::set<int>{5, 41}));
    EXPECT_EQ(shorter, (std::set<int>{51, 52, 53, 54, 55, 56, 57}));
}

}  // namespace
}  // namespace kaskom
