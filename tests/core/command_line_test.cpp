#include "core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/recording_output.h"
#include "core/session.h"

namespace kaskom {
namespace {

class CommandLineTest : public ::testing::Test {
  protected:
    CommandLineTest() : session(output) {}

    CommandLineOutcome Parse(std::vector<std::string> args) {
        return ParseCommandLine(session, args);
    }

    RecordingOutput output;
    Session session;
    const Settings& s = session.settings;
};

TEST_F(CommandLineTest, CommandFileRunsInTheBackgroundWithOptions) {
    EXPECT_EQ(Parse({"/opt/kas/kaskom", "timd", "/quiet"}).action, CommandLineAction::Run);
    EXPECT_EQ(s.CommandFileName, "timd");
    EXPECT_TRUE(s.RunCommandFile);
    EXPECT_FALSE(s.WindowShown);
    EXPECT_TRUE(s.Quiet);
    EXPECT_TRUE(s.Given.Quiet);
    EXPECT_EQ(s.ProgramDir, "/opt/kas/");
}

TEST_F(CommandLineTest, ProgramAloneIsWindowedAndBareNameHasNoDirectory) {
    Parse({"kaskom"});
    EXPECT_TRUE(s.WindowShown);
    EXPECT_FALSE(s.RunCommandFile);
    EXPECT_EQ(s.ProgramDir, "");
}

TEST_F(CommandLineTest, SingleActionsOpenNoWindow) {
    Parse({"kaskom", "/find"});
    EXPECT_TRUE(s.FindMode);
    EXPECT_FALSE(s.WindowShown);
    Parse({"kaskom", "/time"});
    EXPECT_TRUE(s.TimeMode && s.RunCommandFile && !s.WindowShown);
    Parse({"kaskom", "/firmware"});
    EXPECT_TRUE(s.FirmwareMode && s.RunCommandFile && !s.WindowShown);
    Parse({"kaskom", "x", "/window", "/cardfind"});
    EXPECT_TRUE(s.CardFindMode && s.RunCommandFile);
    EXPECT_FALSE(s.WindowShown);
    Parse({"kaskom", "/hledejkartu"});
    EXPECT_TRUE(s.CardFindMode);
    Parse({"kaskom", "j", "/zaves"});
    EXPECT_EQ(s.HangUpRequested, 1u);
}

TEST_F(CommandLineTest, SubstringRulesOfTheOptions) {
    Parse({"kaskom", "timd", "/window", "/window-"});
    EXPECT_FALSE(s.WindowShown);
    EXPECT_TRUE(s.Given.WindowShown);

    Parse({"kaskom", "timd", "/QUIET"});
    EXPECT_FALSE(s.Quiet);
    EXPECT_FALSE(s.Given.Quiet);
    EXPECT_EQ(s.CommandFileName, "timd");

    Parse({"kaskom", "/dd", "x"});
    EXPECT_TRUE(s.RawDebug);
    EXPECT_TRUE(s.Debug);
    EXPECT_TRUE(s.Given.Debug && s.Given.RawDebug);

    Parse({"kaskom", "x", "/d-"});
    EXPECT_FALSE(s.Debug);
    EXPECT_TRUE(s.Given.Debug);

    Parse({"kaskom", "x", "/debugging"});  // "/d" matches any text beginning with it
    EXPECT_TRUE(s.Debug);

    Parse({"kaskom", "x", "/nokomun", "/konverze", "/mess", "/nodtr", "/extendjournal"});
    EXPECT_TRUE(s.NoComm && s.CharConversion && s.ReportResult && s.NoDtr && s.ExtendJournal);
    EXPECT_TRUE(s.Given.NoComm && s.Given.CharConversion && s.Given.ReportResult);
}

TEST_F(CommandLineTest, PathsAreCommandFilesNotOptions) {
    Parse({"./kaskom", "/home/x/data/TIMD", "/d"});
    EXPECT_EQ(s.CommandFileName, "timd");  // only the name counts, in lower case
    EXPECT_EQ(s.ProgramDir, "./");
    EXPECT_TRUE(s.Debug);

    Parse({"kaskom", "/dir/kaskom.cmd"});  // a name holding the program's name
    EXPECT_EQ(s.CommandFileName, "kaskom.cmd");

    Parse({"kaskom", "first", "second"});
    EXPECT_EQ(s.CommandFileName, "second");
}

TEST_F(CommandLineTest, DefaultsAreSetBeforeTheOptions) {
    session.settings.ReceiveTimeout = 55;
    session.settings.CommandDelay = 5;
    session.settings.ShowProgress = false;
    Parse({"kaskom", "x"});
    EXPECT_EQ(s.ReceiveTimeout, 10);
    EXPECT_EQ(s.CommandDelay, 1600);
    EXPECT_TRUE(s.ShowProgress);
}

TEST_F(CommandLineTest, TooLongLineEndsWith501AndAMessage) {
    const std::string exact(1023 - 7, 'a');  // "kaskom " + name = 1023 characters
    EXPECT_EQ(Parse({"kaskom", exact}).action, CommandLineAction::Run);
    EXPECT_TRUE(output.Messages().empty());

    const CommandLineOutcome outcome = Parse({"kaskom", exact + "a"});
    EXPECT_EQ(outcome.action, CommandLineAction::Exit);
    EXPECT_EQ(outcome.exitCode, 501);
    ASSERT_EQ(output.Messages().size(), 1u);
    EXPECT_EQ(output.Messages()[0], "Prilis dlouhy prikazovy radek.");
}

TEST_F(CommandLineTest, NothingLeftEndsWith502) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {""}, {"", "/d"}, {"  ", "/quiet", "  "}};
    for (const auto& args : cases) {
        const CommandLineOutcome outcome = Parse(args);
        EXPECT_EQ(outcome.action, CommandLineAction::Exit);
        EXPECT_EQ(outcome.exitCode, 502);
    }
}

TEST_F(CommandLineTest, HelpAndVersion) {
    EXPECT_EQ(Parse({"kaskom", "x", "--help"}).action, CommandLineAction::Help);
    EXPECT_EQ(Parse({"kaskom", "--version"}).action, CommandLineAction::Version);
}

TEST_F(CommandLineTest, LinuxOptionsComeOutBeforeTheCommandFileIsChosen) {
    const std::string dir = ::testing::TempDir();  // ends in '/'
    struct Case {
        std::vector<std::string> args;
        CommandLineAction action;
        std::string commandFile;
        std::string programDir;
    };
    const std::vector<Case> cases = {
        {{"/opt/k/kaskom", "-h"}, CommandLineAction::Help, "", ""},
        {{"kaskom", "job", "-V"}, CommandLineAction::Version, "", ""},
        {{"kaskom", "-C", dir, "job", "/d"}, CommandLineAction::Run, "job", dir},
        {{"kaskom", "job", "--directory", dir}, CommandLineAction::Run, "job", dir},
        {{"/opt/k/kaskom", "--", "-Job", "/d"}, CommandLineAction::Run, "-job", "/opt/k/"},
        {{"/usr/local/bin/kaskom", "job"}, CommandLineAction::Run, "job", ""},
        {{"kaskom", "-C", dir, "--ports"}, CommandLineAction::Ports, "", dir},
        {{"kaskom", "--foo", "job"}, CommandLineAction::UsageError, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        session.settings = Settings{};
        const CommandLineOutcome outcome = Parse(c.args);
        EXPECT_EQ(outcome.action, c.action);
        EXPECT_EQ(s.CommandFileName, c.commandFile);
        EXPECT_EQ(s.ProgramDir, c.programDir);
        EXPECT_EQ(outcome.exitCode, c.action == CommandLineAction::UsageError ? 2 : 0);
    }
}

}  // namespace
}  // namespace kaskom
