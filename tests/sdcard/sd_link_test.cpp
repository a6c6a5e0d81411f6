/*
 * Tests the card-link entry points against a session whose program directory is a temporary
 * directory. PerformCardCommand is driven through a table of command and sub-command digits, each
 * paired with the error it should raise or with none. BeginCardLink is checked for two things: how
 * it turns the command file's card path into a directory, and how it finds a labelled card volume
 * through the drive table environment variable.
 */
#include "sdcard/sd_link.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "sdcard/volumes.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

class SdLinkTest : public ::testing::Test {
  protected:
    SdLinkTest() : session(output) { session.settings.ProgramDir = program.Prefix(); }

    test::TempDir program;
    RecordingOutput output;
    Session session;
};

// Each case sets both digits, then records what the call raised; an empty Raised means it raised
// nothing, which only "90" achieves. The other pairs give 51 with place 44, 45 or 46.
TEST_F(SdLinkTest, CommandDigits) {
    struct Case {
        char digit, sub;
        test::Raised failure;
    };
    const Case cases[] = {
        {'9', '0', {}},       {'9', '9', {51, 45}}, {'9', '2', {51, 45}},
        {'1', '0', {51, 46}}, {'3', '0', {51, 46}}, {'4', '0', {51, 46}},
        {'5', '0', {51, 46}}, {'6', '0', {51, 44}}, {'0', '0', {51, 44}},
    };
    for (const Case& c : cases) {
        session.command.CommandDigit = c.digit;
        session.command.SubCommand = c.sub;
        EXPECT_EQ(test::FailureOf([&] { PerformCardCommand(session, program.Prefix()); }),
                  c.failure)
            << c.digit << c.sub;
    }
    // Across every case, no digit pair leaves a work01.tmp behind in the program directory.
    EXPECT_FALSE(program.Exists("work01.tmp"));
}

TEST_F(SdLinkTest, CardDirectoryOfTheHeader) {
    session.commandFile.CardPath = "";
    EXPECT_EQ(BeginCardLink(session), program.Prefix());
    // Backslashes in the card path become forward slashes, the path is joined to the program
    // prefix and a trailing slash is added; an empty path gives the prefix alone.
    session.commandFile.CardPath = "card\\day";
    EXPECT_EQ(BeginCardLink(session), program.Prefix() + "card/day/");
}

TEST_F(SdLinkTest, CardNotFound) {
    test::TempDir volume;
    std::filesystem::create_directories(volume / "SHARP" / "DATA");
    // The table maps D to the volume but labels it OTHER, so the SHARP card is not found and
    // 200/33 is raised even though SHARP/DATA exists on that volume.
    const std::string drives = "D=" + volume.Path().string() + ":OTHER";
    std::optional<test::ScopedEnv> table;
    table.emplace(kDriveTableVariable, drives);
    session.commandFile.CardLabel = "SHARP";
    session.commandFile.CardPath = "\\SHARP\\DATA";
    EXPECT_EQ(test::FailureOf([&] { BeginCardLink(session); }), (test::Raised{200, 33}));

    const std::string found = "D=" + volume.Path().string() + ":SHARP";
    // The first ScopedEnv is destroyed before the second is built, so the two never hold the same
    // variable at once.
    table.reset();
    table.emplace(kDriveTableVariable, found);
    EXPECT_EQ(BeginCardLink(session), volume.Prefix() + "SHARP/DATA/");
}

}  // namespace
}  // namespace kaskom
