// The golden register memory read over the pty and converted by the PC's download conversion
// gives the data and header files written by hand beside it (tests/fixtures/register); the
// same data files sent back give the register the records it held.
#include <chrono>
#include <string>
#include <vector>

#include "convert/conversion_state.h"
#include "convert/download.h"
#include "convert/upload.h"
#include "sim/golden_memory.h"
#include "sim_fixture.h"
#include "support/golden.h"

namespace kaskom::test {
namespace {

class SimDownloadTest : public SimFixture {
  protected:
    void Name(const std::string& name) {
        session.command.DataFileName = name + ".dat";
        session.command.DescriptionFileName = name + ".fds";
    }

    /// Reads file `code` into `name`.dat and converts it; returns the error raised, if any.
    Raised Download(const std::string& code, const std::string& name) {
        Name(name);
        const Raised raised = Read("/20-00/" + code + "/");
        if (raised != kNoError) return raised;
        try {
            RunDownloadConversion(session, LinkKind::Serial);
        } catch (const Failure& failure) {
            return {failure.Code(), failure.Place()};
        }
        return kNoError;
    }

    /// Converts `name`.dat with its .fds and sends it with "/10-00/".
    Raised Upload(const std::string& name) {
        Name(name);
        try {
            ConversionState state;
            PrepareUpload(session, state);
        } catch (const Failure& failure) {
            return {failure.Code(), failure.Place()};
        }
        return Send("/10-00/");
    }
};

struct GoldenCase {
    const char* code;
    bool sentBack;  ///< the data file converts back into the same bytes
};

// 01 holds the signs "!" and none, which an upload refuses; C3 holds bytes past its template.
constexpr GoldenCase kGolden[] = {
    {"01", false}, {"11", true}, {"61", false}, {"A2", true}, {"A6", true}, {"C3", false},
    {"D0", true},  {"D6", true}, {"EE", true},  {"EF", true}, {"F4", true}, {"F7", true},
};

TEST_F(SimDownloadTest, EveryGoldenFileDownloadsToItsDataFileAndBack) {
    for (const GoldenCase& golden : kGolden) {
        const std::string code = golden.code;
        SCOPED_TRACE(code);
        ASSERT_EQ(Download(code, "F" + code), kNoError);
        EXPECT_EQ(dir.Read("F" + code + ".dat"), Golden(code + ".dat"));
        EXPECT_EQ(dir.Read("F" + code + ".fds"), Golden(code + ".fds"));
        if (!golden.sentBack) continue;

        sim.Memory().Store(code, {});
        dir.Write("B" + code + ".dat", Golden(code + ".dat"));
        dir.Write("B" + code + ".fds", Golden(code + ".fds"));
        ASSERT_EQ(Upload("B" + code), kNoError);
        ASSERT_TRUE(sim.Register().WaitUntilServed(std::chrono::seconds(20)));
        const std::vector<sim::DataSet> want = sim::ParseSets(Golden(code + ".set"));
        const std::vector<sim::DataSet> got = sim.Memory().Sets(code);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].Header, want[0].Header);
        EXPECT_EQ(got[0].Records, want[0].Records);
        EXPECT_EQ(got[0].Stream, want[0].Stream);
    }
}

// On the wire every record has the header's record length. Under description 41 (code 33)
// the template covers one byte more than the record: that byte reads as zero and is not
// sent back. Under the description of code 44 it covers one byte less: that record byte is
// skipped on download and sent back as zero.
TEST_F(SimDownloadTest, RecordsLongerOrShorterThanTheirTemplate) {
    for (const char* code : {"33", "44"}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(Download(code, "F" + std::string(code)), kNoError);
        EXPECT_EQ(dir.Read("F" + std::string(code) + ".dat"), Golden(std::string(code) + ".dat"));

        std::vector<std::string> records = sim.Memory().Sets(code).at(0).Records;
        if (std::string(code) == "44") records[0].replace(34, 2, "00");
        ASSERT_EQ(Upload("F" + std::string(code)), kNoError);
        ASSERT_TRUE(sim.Register().WaitUntilServed(std::chrono::seconds(20)));
        EXPECT_EQ(sim.Memory().Sets(code).at(0).Records, records);
    }
}

TEST_F(SimDownloadTest, OnePricePluFileAndWhatTheFormatListSays) {
    sim::FillGoldenMemory(sim.Memory(), {"", 1});
    ASSERT_EQ(Download("11", "P_PLU"), kNoError);
    EXPECT_EQ(dir.Read("P_PLU.dat"), Golden("11-one-price.dat"));
    EXPECT_EQ(dir.Read("P_PLU.fds"), Golden("11-one-price.fds"));

    // The list of format descriptions carries the same header: field size 3 is 04.
    ASSERT_EQ(Read("/90-00/"), kNoError);
    std::string digits = Golden("11-one-price.fds");
    std::erase(digits, ',');
    std::erase(digits, '\r');
    std::erase(digits, '\n');
    const std::string work = dir.Read("work01.tmp");
    EXPECT_NE(work.find("/HDR1/" + digits), std::string::npos);
}

TEST_F(SimDownloadTest, FirmwareVersionsGiveTheirDataFileSizes) {
    struct Version {
        const char* name;
        std::size_t texts, keys;
    };
    for (const Version v : {Version{"1.03", 5922, 11343}, Version{"1.52", 5985, 11476},
                            Version{"1.64", 6363, 11514}}) {
        SCOPED_TRACE(v.name);
        sim::FillGoldenMemory(sim.Memory(), {v.name, 2});
        ASSERT_EQ(Download("A2", "P_TRNTX"), kNoError);
        ASSERT_EQ(Download("61", "P_KEYATB"), kNoError);
        const std::string texts = dir.Read("P_TRNTX.dat");
        EXPECT_EQ(texts.size(), v.texts);
        EXPECT_EQ(dir.Read("P_KEYATB.dat").size(), v.keys);
        EXPECT_TRUE(texts.starts_with(Golden("A2.dat"))) << "the golden texts come first";
    }
}

}  // namespace
}  // namespace kaskom::test
