/*
 * Drives ConvertFormatDescriptions over work files that hold a damaged copy of one framed
 * format-description block, and checks which code and place each fault raises. One command is set
 * up for all cases. Each case then rewrites "work01.tmp" before the conversion reads it, so no
 * state carries over between cases except the session's command.
 */
#include "convert/format_descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "blocks/block_framing.h"
#include "support/failure_of.h"
#include "work_dir_fixture.h"

namespace kaskom {
namespace {

/// A conversion of the current command's data file "NAME.dat".
class FormatDescriptionsTest : public test::WorkDirTest {
  protected:
    // Resets the whole command entry before filling it, so nothing from an earlier setup remains.
    // The data file name gets ".dat" added, so "FDS" becomes "FDS.dat".
    void Command(std::string text, std::string dataName) {
        session.command = CommandEntry{};
        session.command.CommandText = std::move(text);
        session.command.DataFileName = dataName + ".dat";
    }
};

TEST_F(FormatDescriptionsTest, MalformedFormatDescriptionBlocksRaiseTheirPlaces) {
    std::string good =
        "/PLU1/"
        "01"
        "02"
        "0304"
        "05"
        "0607";
    // The body is the "/PLU1/" tag, then fields of 2, 2, 4, 2 and 4 characters, then 82
    // two-character pairs.
    for (int i = 0; i < 82; ++i) good += "1B";
    const std::string block = FramePacket('0', good);
    struct Case {
        std::string work;
        std::uint32_t code, place;
    };
    // Code 46 cases break the framing or the tag, and the place tells which check failed. Code 63
    // cases cut the block short, and the place grows with the cut: 21 characters give 15, 22 give
    // 16, 23 give 17.
    const Case cases[] = {
        {"X" + block.substr(1), 46, 1},
        {"\x02"
         "A/PLU1/",
         46, 2},
        {"\x02"
         "0",
         46, 3},
        {"\x02"
         "0X",
         46, 4},
        {"\x02"
         "0/",
         46, 5},
        {"\x02"
         "0/PL",
         46, 6},
        {"\x02"
         "0/PLU/" +
             good.substr(6),
         63, 1},
        {block.substr(0, 8), 63, 2},    // inside the first field
        {block.substr(0, 21), 63, 15},  // last character of the fifth field
        {block.substr(0, 22), 63, 16},  // first digit of a pair
        {block.substr(0, 23), 63, 17},  // second digit of a pair
        {block.substr(0, block.size() - 3), 63, 20},
        {block.substr(0, block.size() - 1), 63, 22},
    };
    Command("/90-00/", "FDS");
    for (const Case& c : cases) {
        dir.Write("work01.tmp", c.work);
        // Cases have no names, so the streamed size of the work file identifies a failing one.
        EXPECT_EQ(test::FailureOf([&] { ConvertFormatDescriptions(session); }),
                  (test::Raised{c.code, c.place}))
            << c.work.size();
    }
}

}  // namespace
}  // namespace kaskom
