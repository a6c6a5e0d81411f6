/*
 * Tests the simulator's register memory and the helpers around it. The golden memory must fill an
 * empty directory only once, and each of its files must have a well-formed header and records that
 * fit their format. Refilling with the one-price option must reset the memory. Codes that cannot
 * name a file must be refused. Records must split into numbered sets. The block checksum, the
 * sequence digit and the fault options are also checked.
 */
#include "sim/register_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "convert/format_selection.h"
#include "convert/set_header.h"
#include "sim/golden_memory.h"
#include "sim/sim_faults.h"
#include "sim/sim_framing.h"
#include "support/temp_dir.h"

namespace kaskom::sim {
namespace {

/// The header digits as a SetHeader, to let the format selection judge them.
SetHeader Parsed(const DataSet& set) {
    SetHeader header;
    std::size_t at = 0;
    for (std::size_t field = 0; field < kSetHeaderFields; ++field) {
        // The leading fields have their own widths and every later field is two digits; `at` moves
        // forward by each width, so the fields are back-to-back slices of the header digits.
        const std::size_t width = field < kLeadingHeaderFields ? kLeadingFieldWidths[field] : 2;
        HeaderField(header, field) = set.Header.substr(at, width);
        at += width;
    }
    // Both derived steps run only after every field has been assigned from the digits.
    ApplyMode(header);
    ComputeRecordLength(header);
    return header;
}

TEST(GoldenMemory, EveryFileIsWellFormedAndFitsItsFormatDescription) {
    test::TempDir dir;
    RegisterMemory memory(dir.Path());
    ASSERT_TRUE(EnsureGoldenMemory(memory, {}));
    // The second call finds the files in place and returns false, so a filled memory is not
    // rewritten.
    EXPECT_FALSE(EnsureGoldenMemory(memory, {})) << "a filled memory is left alone";

    const std::vector<std::string> codes = memory.FileCodes();
    EXPECT_EQ(codes, (std::vector<std::string>{"01", "11", "33", "44", "61", "A0", "A2", "A6", "C3",
                                               "D0", "D6", "EE", "EF", "F4", "F7"}));
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        const std::vector<DataSet> sets = memory.Sets(code);
        ASSERT_EQ(sets.size(), 1u);
        const DataSet& set = sets[0];
        ASSERT_EQ(set.Header.size(), kHeaderDigitCount);
        EXPECT_EQ(set.FileCode(), code);
        EXPECT_EQ(set.SetNumber(), "01");
        // Only A0 skips the format check; every other golden file must be accepted by
        // SelectFormat.
        if (code != "A0") {  // the journal is converted without a description
            EXPECT_NO_THROW(SelectFormat(Parsed(set)));
        }
        if (set.StreamMode()) {
            EXPECT_FALSE(set.Stream.empty());
            // A stream is taken two characters at a time, so its length must be even.
            EXPECT_EQ(set.Stream.size() % 2, 0u);
        } else {
            ASSERT_FALSE(set.Records.empty());
            for (const std::string& record : set.Records) {
                // Each record holds two characters per unit of the header's record length.
                EXPECT_EQ(record.size(), set.RecordLength() * 2u);
            }
        }
    }
    EXPECT_EQ(memory.Status().size(), 40u);
}

TEST(GoldenMemory, ResetRemovesWhatWasAddedAndOnePriceDropsTheSecond) {
    test::TempDir dir;
    RegisterMemory memory(dir.Path());
    // The comma operator fills the memory first and then copies the first set of file 11, so `plu`
    // keeps the two-price records after the refill.
    const DataSet plu = (FillGoldenMemory(memory, {}), memory.Sets("11").at(0));
    memory.Store("12", {plu});
    // Refilling with the one-price option resets the memory, so file 12, stored after the first
    // fill, must be gone.
    FillGoldenMemory(memory, {"", 1});
    EXPECT_TRUE(memory.Sets("12").empty());
    const DataSet one = memory.Sets("11").at(0);
    EXPECT_EQ(one.Header.substr(kFieldSizesAt, 10), "0808020410");
    // Dropping the second price shortens each record but keeps the same number of records.
    ASSERT_EQ(one.Records.size(), plu.Records.size());
    // Number, flags and P2, then the first price; the second price (00002990) is gone.
    EXPECT_EQ(one.Records[0], plu.Records[0].substr(0, 44) + plu.Records[0].substr(52));
}

TEST(GoldenMemory, CodesOutsideTheMemoryAreRefused) {
    test::TempDir dir;
    // The memory is rooted one level below the temp dir, so any name that escaped it would leave a
    // visible entry beside "register".
    RegisterMemory memory(dir / "register");
    const DataSet set{std::string(kHeaderDigitCount, '0'), {"00"}, {}};
    // Each of these must throw on Store and still read back as no sets.
    for (const char* code : {"/Q", "..", "", "1", "123", "G1"}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(memory.Store(code, {set}), std::invalid_argument);
        EXPECT_TRUE(memory.Sets(code).empty());
    }
    // A block name with "../" stays inside the memory: nothing appears at dir/x.blocks, yet the
    // blocks read back under the same name.
    memory.StoreBlocks("../x", {"A"});
    EXPECT_FALSE(std::filesystem::exists(dir / "x.blocks"));
    EXPECT_EQ(memory.Blocks("../x"), std::vector<std::string>{"A"});
    // Only the "register" directory is in the temp dir after all the refused and odd names.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(RegisterMemory, FilesRoundTripAndSplitIntoSets) {
    test::TempDir dir;
    RegisterMemory memory(dir.Path());
    // The header begins with file code 11 and is padded with zeros to the full digit count.
    const std::string header = "11000010000000010000" + std::string(kHeaderDigitCount - 20, '0');
    DataSet set{header, {"AA", "BB", "CC"}, {}};
    memory.Store("11", {set});
    EXPECT_EQ(RegisterMemory(dir.Path()).Sets("11").at(0).Records, set.Records);
    EXPECT_TRUE(memory.Sets("12").empty());

    // With at most two records per set, three records give two sets: AA and BB in set 01, CC in
    // set 02.
    const std::vector<DataSet> sets = SplitIntoSets(set, 2);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Records, (std::vector<std::string>{"AA", "BB"}));
    EXPECT_EQ(sets[1].Records, (std::vector<std::string>{"CC"}));
    EXPECT_EQ(sets[1].SetNumber(), "02");
}

TEST(SimFraming, ChecksumIsTheTwosComplementOfTheSum) {
    // "0/99-00/" adds up to 0x8D.
    EXPECT_EQ(Frame('0', "/99-00/"),
              "\x02"
              "0/99-00/73\r");
    EXPECT_TRUE(
        FrameOk("\x02"
                "0/99-00/73\r"));
    EXPECT_FALSE(
        FrameOk("\x02"
                "0/99-00/74\r"));
    // Changing the sequence digit changes the sum, so the same checksum no longer matches.
    EXPECT_FALSE(
        FrameOk("\x02"
                "1/99-00/73\r"));
    // A frame without its leading STX is refused even with a correct checksum.
    EXPECT_FALSE(FrameOk("0/99-00/73\r"));
    // Bytes above 0x7F count with their unsigned value: 0x30 + 0xFF = 0x12F.
    EXPECT_EQ(ChecksumDigits("0\xFF"), "D1");
    // An empty sum is zero, and its complement is written as "00".
    EXPECT_EQ(ChecksumDigits(""), "00");
    // The sequence digit wraps from 9 back to 0.
    EXPECT_EQ(NextSequence('9'), '0');
    EXPECT_EQ(NextSequence('3'), '4');
}

TEST(SimFaults, CommandLineForms) {
    // A bare fault name fires once.
    const auto nak = ParseFault("nak");
    ASSERT_TRUE(nak);
    EXPECT_EQ(nak->kind, AnswerKind::Nak);
    EXPECT_EQ(nak->times, 1);
    const auto wrong = ParseFault("wrong=41:always");
    ASSERT_TRUE(wrong);
    // The value after "=" is read as two hex digits, and ":always" gives kAlways.
    EXPECT_EQ(wrong->wrongByte, 0x41);
    EXPECT_EQ(wrong->times, kAlways);
    EXPECT_EQ(ParseFault("silence:3")->times, 3);
    EXPECT_FALSE(ParseFault("loud"));
    EXPECT_FALSE(ParseFault("nak:-1"));
    // A negative count and a one-digit byte are both refused.
    EXPECT_FALSE(ParseFault("wrong=4"));

    // With times 2, Fire reports true twice and then false once the count is used up.
    AnswerFault twice{AnswerKind::Nak, 2, '?'};
    EXPECT_TRUE(twice.Fire());
    EXPECT_TRUE(twice.Fire());
    EXPECT_FALSE(twice.Fire());
}

}  // namespace
}  // namespace kaskom::sim
