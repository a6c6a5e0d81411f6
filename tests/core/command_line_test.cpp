/*
 * Tests ParseCommandLine, which reads an argument list into the Session's settings and returns an
 * outcome holding an action, an exit code, an error text, operands and a json flag. The fixture
 * keeps a RecordingOutput for the Session to write its messages to, so tests can check the exact
 * message text. The tests cover the /-options and how they are spelled, which argument becomes the
 * command file, how ProgramDir comes from the program's path, the line-length limit, and the
 * getopt_long style options. The last test covers the KASKOM_DIR variable.
 */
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

    // Declared before session because members are built in declaration order, and the Session
    // constructor is handed this object.
    RecordingOutput output;
    Session session;
    // A reference into the live settings, so it stays valid when a test assigns a fresh Settings{}
    // to session.settings.
    const Settings& s = session.settings;
};

TEST_F(CommandLineTest, CommandFileRunsInTheBackgroundWithOptions) {
    // A command file with no window option runs in the background. ProgramDir is the program path
    // up to and including its last '/', here "/opt/kas/".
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

// The same session is parsed again and again; each check looks only at the flags that the mode
// just parsed sets.
TEST_F(CommandLineTest, SingleActionsOpenNoWindow) {
    Parse({"kaskom", "/find"});
    EXPECT_TRUE(s.FindMode);
    EXPECT_FALSE(s.WindowShown);
    Parse({"kaskom", "/time"});
    EXPECT_TRUE(s.TimeMode && s.RunCommandFile && !s.WindowShown);
    Parse({"kaskom", "/firmware"});
    EXPECT_TRUE(s.FirmwareMode && s.RunCommandFile && !s.WindowShown);
    // /cardfind hides the window even when /window was given before it.
    Parse({"kaskom", "x", "/window", "/cardfind"});
    EXPECT_TRUE(s.CardFindMode && s.RunCommandFile);
    EXPECT_FALSE(s.WindowShown);
    Parse({"kaskom", "/hledejkartu"});
    EXPECT_TRUE(s.CardFindMode);
    Parse({"kaskom", "j", "/zaves"});
    EXPECT_EQ(s.HangUpRequested, 1u);
}

// Options are read in order, so "/window-" after "/window" leaves the window off, while Given
// still records that the option appeared.
TEST_F(CommandLineTest, SubstringRulesOfTheOptions) {
    Parse({"kaskom", "timd", "/window", "/window-"});
    EXPECT_FALSE(s.WindowShown);
    EXPECT_TRUE(s.Given.WindowShown);

    // Options are case-sensitive: "/QUIET" sets nothing and is not taken as a command file either,
    // because the earlier "timd" stays chosen.
    Parse({"kaskom", "timd", "/QUIET"});
    EXPECT_FALSE(s.Quiet);
    EXPECT_FALSE(s.Given.Quiet);
    EXPECT_EQ(s.CommandFileName, "timd");

    // "/dd" sets both debug flags and marks both as given.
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

// Only the last path component counts as the command file, in lower case, and a /-option after it
// is still read.
TEST_F(CommandLineTest, PathsAreCommandFilesNotOptions) {
    Parse({"./kaskom", "/home/x/data/TIMD", "/d"});
    EXPECT_EQ(s.CommandFileName, "timd");  // only the name counts, in lower case
    EXPECT_EQ(s.ProgramDir, "./");
    EXPECT_TRUE(s.Debug);

    Parse({"kaskom", "/dir/kaskom.cmd"});  // a name holding the program's name
    EXPECT_EQ(s.CommandFileName, "kaskom.cmd");

    // With two candidates, the later one wins.
    Parse({"kaskom", "first", "second"});
    EXPECT_EQ(s.CommandFileName, "second");
}

// Values set before parsing are overwritten with the defaults (10, 1600, true), so
// ParseCommandLine resets them before it reads any option.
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
    // The arguments are joined with single spaces: "kaskom " is 7 characters, so a name of 1016
    // gives exactly 1023. One more character gives 1024, which is rejected with exit code 501 and
    // one message.
    const std::string exact(1023 - 7, 'a');  // "kaskom " + name = 1023 characters
    EXPECT_EQ(Parse({"kaskom", exact}).action, CommandLineAction::Run);
    EXPECT_TRUE(output.Messages().empty());

    const CommandLineOutcome outcome = Parse({"kaskom", exact + "a"});
    EXPECT_EQ(outcome.action, CommandLineAction::Exit);
    EXPECT_EQ(outcome.exitCode, 501);
    ASSERT_EQ(output.Messages().size(), 1u);
    EXPECT_EQ(output.Messages()[0], "Prilis dlouhy prikazovy radek.");
}

// An empty list, an empty program name, or blanks only leave no command file. This holds even when
// options follow, and the result is exit code 502.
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

// The dash options are handled before a command file is chosen. -h and -V leave the command file
// and ProgramDir empty. -C and --directory set ProgramDir, and "--" makes the next argument a
// command file even though it starts with '-'.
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
        // Reset per case, so a -C directory from one case cannot leak into the next.
        session.settings = Settings{};
        const CommandLineOutcome outcome = Parse(c.args);
        EXPECT_EQ(outcome.action, c.action);
        EXPECT_EQ(s.CommandFileName, c.commandFile);
        EXPECT_EQ(s.ProgramDir, c.programDir);
        // Only a usage error sets an exit code, and that code is 2.
        EXPECT_EQ(outcome.exitCode, c.action == CommandLineAction::UsageError ? 2 : 0);
    }
}

// Short options may be combined, and the first one decides: "-hV" gives Help and "-Vh" gives
// Version. A long option may be shortened to any unique prefix; "--ver" fails because it fits more
// than one option. Mode options gather the other arguments as operands, including ones starting
// with '/'.
TEST_F(CommandLineTest, EveryOptionInTheSpellingsOfGetoptLong) {
    const std::string dir = ::testing::TempDir();  // ends in '/'
    // The directory without its trailing '/', to show that ProgramDir gets the '/' added back.
    const std::string bare = dir.substr(0, dir.size() - 1);
    using A = CommandLineAction;
    struct Case {
        std::vector<std::string> args;  ///< after the program's name
        A action;
        std::vector<std::string> operands;  ///< VerifyJournal, Status
        bool json = false;
        std::string commandFile;  ///< Run
    };
    const std::vector<Case> cases = {
        {{"-hV"}, A::Help, {}, false, ""},
        {{"-Vh"}, A::Version, {}, false, ""},
        {{"--vers"}, A::Version, {}, false, ""},
        {{"--he", "job"}, A::Help, {}, false, ""},
        {{"job", "/mess", "--version"}, A::Version, {}, false, ""},
        {{"--po"}, A::Ports, {}, false, ""},
        {{"-C", dir, "--ports"}, A::Ports, {}, false, ""},
        {{"-C", bare, "job", "/quiet"}, A::Run, {}, false, "job"},
        {{"-C" + bare, "job"}, A::Run, {}, false, "job"},
        {{"--directory=" + bare, "job"}, A::Run, {}, false, "job"},
        {{"--directory", bare, "job"}, A::Run, {}, false, "job"},
        {{"--dir", bare, "job"}, A::Run, {}, false, "job"},
        {{"job", "--dir=" + bare}, A::Run, {}, false, "job"},
        {{"/mess", "job", "-C", bare}, A::Run, {}, false, "job"},
        {{"-", "/d"}, A::Run, {}, false, "-"},  // a lone "-" is an ordinary argument
        {{"--verify-journal", "a", "/j"}, A::VerifyJournal, {"a", "/j"}, false, ""},
        {{"a", "--verify-journal", "b"}, A::VerifyJournal, {"a", "b"}, false, ""},
        {{"x/j", "--verif"}, A::VerifyJournal, {"x/j"}, false, ""},
        {{"--status", "a", "b"}, A::Status, {"a", "b"}, false, ""},
        {{"a", "--stat", "--js"}, A::Status, {"a"}, true, ""},
        {{"--json", "--status", "-C", bare}, A::Status, {dir}, true, ""},
        // Errors, worded as getopt_long words them.
        {{"--ver"}, A::UsageError, {}, false, ""},
        {{"--foo", "job"}, A::UsageError, {}, false, ""},
        {{"job", "-v"}, A::UsageError, {}, false, ""},
        {{"job", "-C"}, A::UsageError, {}, false, ""},
        {{"--version=2"}, A::UsageError, {}, false, ""},
        {{"--json", "job"}, A::UsageError, {}, false, ""},
        {{"--ports", "--status"}, A::UsageError, {}, false, ""},
        {{"--verify-journal"}, A::UsageError, {}, false, ""},
        {{"-C", dir + "no-such-dir", "job"}, A::UsageError, {}, false, ""},
        // The table modes' options share the table: a prefix of two is ambiguous, and
        // outside their modes (which the program reads first) they are errors.
        {{"--p"}, A::UsageError, {}, false, ""},
        {{"--to", "2026-12-05", "job"}, A::UsageError, {}, false, ""},
        {{"job", "--exc"}, A::UsageError, {}, false, ""},
        {{"--import", "t.csv", "P.dat"}, A::UsageError, {}, false, ""},
        {{"--json", "--stat", "--he"}, A::Help, {}, false, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        session.settings = Settings{};
        std::vector<std::string> args = c.args;
        // A bare program name gives no directory, so ProgramDir can come only from -C, --directory
        // or its shortened form.
        args.insert(args.begin(), "kaskom");
        const CommandLineOutcome outcome = Parse(args);
        EXPECT_EQ(outcome.action, c.action) << outcome.error;
        EXPECT_EQ(outcome.operands, c.operands);
        EXPECT_EQ(outcome.json, c.json);
        if (c.action == A::Run) {
            EXPECT_EQ(s.CommandFileName, c.commandFile);
            // The lone "-" case passes no -C, so its ProgramDir stays empty.
            EXPECT_EQ(s.ProgramDir, c.args.front() == "-" ? "" : dir);
        }
    }
    // The /-options among them are read as before.
    Parse({"kaskom", "/mess", "-C", bare, "job", "/quiet"});
    EXPECT_TRUE(s.ReportResult && s.Quiet);
    EXPECT_EQ(s.CommandFileName, "job");
}

// KASKOM_DIR is checked like -C, and the error is worded as NAME=value. The variable is removed
// right after the parse so that later tests cannot see it.
TEST_F(CommandLineTest, ADirectoryThatIsNoneEndsLikeAWrongDashC) {
    ::setenv("KASKOM_DIR", "/no/such/dir", 1);
    const CommandLineOutcome outcome = Parse({"kaskom", "job"});
    ::unsetenv("KASKOM_DIR");
    EXPECT_EQ(outcome.action, CommandLineAction::UsageError);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.error, "KASKOM_DIR=/no/such/dir: not a directory");
    EXPECT_EQ(Parse({"kaskom", "-C", "/no/such/dir", "job"}).error,
              "-C /no/such/dir: not a directory");
}

}  // namespace
}  // namespace kaskom
