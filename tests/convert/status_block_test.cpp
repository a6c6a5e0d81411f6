/*
 * Checks ConvertStatusBlock. A framed status block in work01.tmp becomes one comma-separated line
 * in the data file. Each malformed input fails with error 45 at a place that shows how far the
 * block got, and leaves no data file.
 */
#include "convert/status_block.h"

#include <gtest/gtest.h>

#include <string>

#include "blocks/block_framing.h"
#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

constexpr const char* kPayload = "0A1f000102030405060708090A0B0C0D0E0F1011";

class ReadStatusTest : public ::testing::Test {
  protected:
    ReadStatusTest() : session(output) {
        session.settings.ProgramDir = dir.Prefix();
        session.command.DataFileName = "sts.dat";
    }

    // Writes `work` as the input work file and runs the conversion. Returns the code and place
    // raised, or an empty Raised when the conversion finishes.
    test::Raised Convert(const std::string& work) {
        dir.Write("work01.tmp", work);
        return test::FailureOf([&] { ConvertStatusBlock(session); });
    }

    // Members are built in declaration order, so output exists before session is constructed on
    // it, and dir exists before the constructor body asks for its prefix.
    test::TempDir dir;
    RecordingOutput output;
    Session session;
};

TEST_F(ReadStatusTest, StatusBlockBecomesOneLine) {
    // The payload's first four characters stay together. The 36 digits after them become 18
    // two-digit fields, each after a comma.
    EXPECT_EQ(Convert(FramePacket('0', kPayload)), test::Raised{});
    EXPECT_EQ(dir.Read("sts.dat"),
              "0A1f,00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11\r\n");
    // The conversion leaves its input work file in place.
    EXPECT_TRUE(dir.Exists("work01.tmp"));
}

TEST_F(ReadStatusTest, MalformedBlocksAreRejectedAtTheirPlace) {
    const std::string good = FramePacket('0', kPayload);
    struct Case {
        std::string work;
        std::uint32_t place;
    };
    // Places grow with how far the input gets: empty input, input not starting with STX, STX
    // alone, a wrong sequence digit, then a short or non-hex four-character prefix (5), a fault
    // right after the prefix (6), or a fault in the data pairs (7).
    const Case cases[] = {
        {"", 1},
        {"x0", 2},
        {"\x02", 3},
        {FramePacket('1', kPayload), 4},
        {"\x02"
         "00A",
         5},
        {"\x02"
         "00A1g",
         5},
        {good.substr(0, 6), 6},
        {good.substr(0, 7), 7},
        {"\x02"
         "00A1fX",
         6},
        {"\x02"
         "00A1f0X",
         7},
        {good.substr(0, 41), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work);
        EXPECT_EQ(Convert(c.work), (test::Raised{45, c.place}));
        EXPECT_FALSE(dir.Exists("sts.dat"));
    }
}

}  // namespace
}  // namespace kaskom
