#include "sim/register_memory.h"

#include <gtest/gtest.h>

#include <ctime>

#include "convert/format_selection.h"
#include "convert/set_header.h"
#include "sim/sample_memory.h"
#include "sim/sim_faults.h"
#include "support/temp_dir.h"

namespace kaskom::sim {
namespace {

std::tm FixedTime() {
    std::tm now{};
    now.tm_year = 126;
    now.tm_mon = 11;
    now.tm_mday = 5;
    now.tm_hour = 9;
    now.tm_min = 7;
    return now;
}

/// The header digits as a SetHeader, to let the format selection judge them.
SetHeader Parsed(const DataSet& set) {
    SetHeader header;
    std::size_t at = 0;
    for (std::size_t field = 0; field < kSetHeaderFields; ++field) {
        const std::size_t width = field < kLeadingHeaderFields ? kLeadingFieldWidths[field] : 2;
        HeaderField(header, field) = set.Header.substr(at, width);
        at += width;
    }
    ApplyMode(header);
    ComputeRecordLength(header);
    return header;
}

TEST(SampleMemory, EveryFileFitsItsFormatDescription) {
    test::TempDir dir;
    RegisterMemory memory(dir.Path());
    ASSERT_TRUE(EnsureSampleMemory(memory));
    EXPECT_FALSE(EnsureSampleMemory(memory)) << "a filled memory is left alone";

    const std::vector<std::string> codes = memory.FileCodes();
    EXPECT_EQ(codes.size(), 65u);  // the distinct codes of the format table
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        const std::vector<DataSet> sets = memory.Sets(code);
        ASSERT_EQ(sets.size(), 1u);
        const DataSet& set = sets[0];
        ASSERT_EQ(set.Header.size(), kHeaderDigitCount);
        EXPECT_EQ(set.FileCode(), code);
        EXPECT_EQ(set.SetNumber(), "01");
        EXPECT_NO_THROW(SelectFormat(Parsed(set)));
        if (set.StreamMode()) {
            EXPECT_FALSE(set.Stream.empty());
            EXPECT_LE(set.Stream.size(), 32768u);
        } else {
            ASSERT_FALSE(set.Records.empty());
            for (const std::string& record : set.Records) {
                EXPECT_EQ(record.size(), set.RecordLength() * 2u);
            }
        }
    }
    EXPECT_EQ(memory.Status().size(), 40u);
}

TEST(SampleMemory, RecognisableFiles) {
    test::TempDir dir;
    RegisterMemory memory(dir.Path());
    FillSampleMemory(memory, FixedTime());

    const DataSet plu = memory.Sets("11").at(0);
    EXPECT_EQ(plu.Header.substr(4, 4), "0FA0");  // room for 4000 PLUs
    EXPECT_EQ(plu.Records.size(), 20u);
    EXPECT_EQ(plu.Records[0].substr(0, 16), "0000000000000001");
    EXPECT_NE(plu.Records[0].find("524F484C494B"), std::string::npos);  // "ROHLIK"

    // Tax table: the rate is digits 5 and 6 of the third field of each line.
    const std::string tax = memory.Sets("D6").at(0).Stream;
    EXPECT_EQ(tax.size(), 6u * 90 * 2);
    EXPECT_EQ(tax.substr(4, 8), "00210000");
    EXPECT_EQ(tax.substr(180 + 4, 8), "00150000");

    EXPECT_EQ(memory.Sets("D0").at(0).Stream, "26120500090700");
    EXPECT_EQ(memory.Sets("EE").at(0).Stream.size(), 130u * 48 * 2);

    // Journal: a control record announcing the text records that follow it.
    const std::vector<std::string> journal = memory.Sets("A0").at(0).Records;
    ASSERT_GE(journal.size(), 5u);
    EXPECT_EQ(journal[0].substr(52, 4), "0102");
    const unsigned announced = std::stoul(journal[0].substr(56, 4), nullptr, 16);
    EXPECT_EQ(announced, 5u);  // date line, two sales, total, plus one
    EXPECT_EQ(journal[announced].substr(52, 4), "0102");
}

TEST(RegisterMemory, FilesRoundTripAndSplitIntoSets) {
    test::TempDir dir;
    RegisterMemory memory(dir.Path());
    const std::string header = "11000010000000010000" + std::string(kHeaderDigitCount - 20, '0');
    DataSet set{header, {"AA", "BB", "CC"}, {}};
    memory.Store("11", {set});
    EXPECT_EQ(RegisterMemory(dir.Path()).Sets("11").at(0).Records, set.Records);
    EXPECT_TRUE(memory.Sets("12").empty());

    const std::vector<DataSet> sets = SplitIntoSets(set, 2);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Records, (std::vector<std::string>{"AA", "BB"}));
    EXPECT_EQ(sets[1].Records, (std::vector<std::string>{"CC"}));
    EXPECT_EQ(sets[1].SetNumber(), "02");
}

TEST(SimFaults, CommandLineForms) {
    const auto nak = ParseFault("nak");
    ASSERT_TRUE(nak);
    EXPECT_EQ(nak->kind, AnswerKind::Nak);
    EXPECT_EQ(nak->times, 1);
    const auto wrong = ParseFault("wrong=41:always");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->wrongByte, 0x41);
    EXPECT_EQ(wrong->times, kAlways);
    EXPECT_EQ(ParseFault("silence:3")->times, 3);
    EXPECT_FALSE(ParseFault("loud"));
    EXPECT_FALSE(ParseFault("nak:-1"));
    EXPECT_FALSE(ParseFault("wrong=4"));

    AnswerFault twice{AnswerKind::Nak, 2, '?'};
    EXPECT_TRUE(twice.Fire());
    EXPECT_TRUE(twice.Fire());
    EXPECT_FALSE(twice.Fire());
}

}  // namespace
}  // namespace kaskom::sim
