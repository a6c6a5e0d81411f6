#include "sdcard/sd_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "sdcard/volumes.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

class SdLinkTest : public ::testing::Test {
  protected:
    SdLinkTest() : session(output) { session.settings.ProgramDir = program.Prefix(); }

    /// Code * 10000 + place of the failure of `call`, 0 when it returned.
    template <typename Call>
    std::uint32_t FailureOf(Call call) {
        try {
            call();
        } catch (const Failure& failure) {
            return failure.Code() * 10000 + failure.Place();
        }
        return 0;
    }

    test::TempDir program;
    RecordingOutput output;
    Session session;
};

TEST_F(SdLinkTest, CommandDigits) {
    struct Case {
        char digit, sub;
        std::uint32_t failure;
    };
    const Case cases[] = {
        {'9', '0', 0},      {'9', '9', 510045}, {'9', '2', 510045},
        {'1', '0', 510046}, {'3', '0', 510046}, {'4', '0', 510046},
        {'5', '0', 510046}, {'6', '0', 510044}, {'0', '0', 510044},
    };
    for (const Case& c : cases) {
        session.command.CommandDigit = c.digit;
        session.command.SubCommand = c.sub;
        EXPECT_EQ(FailureOf([&] { PerformCardCommand(session, program.Prefix()); }), c.failure)
            << c.digit << c.sub;
    }
    EXPECT_FALSE(program.Exists("work01.tmp"));
}

TEST_F(SdLinkTest, CardDirectoryOfTheHeader) {
    session.commandFile.CardPath = "";
    EXPECT_EQ(BeginCardLink(session), program.Prefix());
    session.commandFile.CardPath = "card\\day";
    EXPECT_EQ(BeginCardLink(session), program.Prefix() + "card/day/");
}

TEST_F(SdLinkTest, CardNotFound) {
    test::TempDir volume;
    std::filesystem::create_directories(volume / "SHARP" / "DATA");
    const std::string drives = "D=" + volume.Path().string() + ":OTHER";
    ::setenv(kDriveTableVariable, drives.c_str(), 1);
    session.commandFile.CardLabel = "SHARP";
    session.commandFile.CardPath = "\\SHARP\\DATA";
    EXPECT_EQ(FailureOf([&] { BeginCardLink(session); }), 2000033u);

    const std::string found = "D=" + volume.Path().string() + ":SHARP";
    ::setenv(kDriveTableVariable, found.c_str(), 1);
    EXPECT_EQ(BeginCardLink(session), volume.Prefix() + "SHARP/DATA/");
    ::unsetenv(kDriveTableVariable);
}

}  // namespace
}  // namespace kaskom
