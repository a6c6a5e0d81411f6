#include "jobs/result_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/command_interpreter.h"
#include "jobs/error_end.h"
#include "jobs/jobs_fixture.h"
#include "support/failure_of.h"
#include "support/file_size_limit.h"

namespace kaskom {
namespace {

class ResultLogTest : public ::testing::Test, public test::JobsFixture {
  protected:
    ResultLogTest() {
        s.TerminalText = "000001";
        session.command.CommandText = "/10-00/";
        session.commandFile.LogFileName = "era.log";
    }

    static std::tm FifthOfDecember() {
        std::tm when{};
        when.tm_mday = 5;
        when.tm_mon = 11;
        when.tm_year = 2026 - 1900;
        when.tm_hour = 9;
        when.tm_min = 53;
        return when;
    }

    /// The log line without its date and time.
    std::string LoggedTail() {
        const std::string log = dir.Read("era.log");
        return log.substr(std::string("05-12-2026,09:53,").size());
    }
};

TEST_F(ResultLogTest, LinesByteForByte) {
    EXPECT_EQ(FormatResultLogLine(session, FifthOfDecember()),
              "05-12-2026,09:53,00,000001,/10-00/;1,0000\r\n");
    s.ErrorCode = 38;
    s.ErrorPlace = 2;
    EXPECT_EQ(FormatResultLogLine(session, FifthOfDecember()),
              "05-12-2026,09:53,38,000001,/10-00/;1,0002\r\n");
    s.ErrorCode = 5;
    s.ErrorPlace = 12345;
    s.PortNumber = 17;
    EXPECT_EQ(FormatResultLogLine(session, FifthOfDecember()),
              "05-12-2026,09:53,05,000001,/10-00/;17,12345\r\n");

    s.Link = LinkKind::SdCard;
    s.ErrorCode = 0;
    s.ErrorPlace = 0;
    session.command.CommandText = "/20-00/D6/";
    EXPECT_EQ(FormatResultLogLine(session, FifthOfDecember()),
              "05-12-2026,09:53,00,000001,/20-00/D6/;C,0000\r\n");

    s.Link = LinkKind::Network;
    EXPECT_EQ(FormatResultLogLine(session, FifthOfDecember()), "");
}

TEST_F(ResultLogTest, LongestCommandTextFits) {
    session.command.CommandText = "/1" + std::string(198, '0');
    s.TerminalText = "123456";
    const std::string line = FormatResultLogLine(session, FifthOfDecember());
    EXPECT_NE(line.find(session.command.CommandText + ";1,0000\r\n"), std::string::npos);
}

TEST_F(ResultLogTest, StatusFilesPerErrorCode) {
    struct Case {
        std::uint32_t code;
        const char* err;
        const char* text;
    };
    for (const Case& c : {Case{0, "0", "151\r\n"}, Case{38, "2", "9\r\n"}, Case{30, "1", "9\r\n"},
                          Case{500, "1", "9\r\n"}}) {
        s.ErrorCode = c.code;
        WriteResultLog(session);
        EXPECT_EQ(dir.Read("err"), c.err) << c.code;
        EXPECT_EQ(dir.Read("error.txt"), c.text) << c.code;
    }
    const std::string log = dir.Read("era.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    EXPECT_NE(log.find(",38,000001,/10-00/;1,0000\r\n"), std::string::npos);
}

TEST_F(ResultLogTest, SuccessfulKeepConnectionLeavesStatusFilesAlone) {
    dir.Write("err", "previous");
    session.command.KeepConnection = true;
    WriteResultLog(session);
    EXPECT_EQ(dir.Read("err"), "previous");
    EXPECT_FALSE(dir.Exists("error.txt"));
    EXPECT_NE(dir.Read("era.log").find(",00,000001,/10-00/;1,0000"), std::string::npos);

    s.ErrorCode = 38;  // a failure always writes them
    WriteResultLog(session);
    EXPECT_EQ(dir.Read("err"), "2");
}

TEST_F(ResultLogTest, StatusFilesAreReplacedNotRewrittenInPlace) {
    dir.Write("err", "1");
    dir.Write("error.txt", "9\r\n");
    // A reader that opened the old files keeps seeing them whole.
    std::filesystem::create_hard_link(dir / "err", dir / "err.seen");
    std::filesystem::create_hard_link(dir / "error.txt", dir / "error.seen");
    WriteStatusFiles(session);
    EXPECT_EQ(dir.Read("err"), "0");
    EXPECT_EQ(dir.Read("error.txt"), "151\r\n");
    EXPECT_EQ(dir.Read("err.seen"), "1");
    EXPECT_EQ(dir.Read("error.seen"), "9\r\n");

    s.ErrorCode = 30;
    {
        test::FileSizeLimit fullDisk(0);
        EXPECT_EQ(test::FailureOf([&] { WriteStatusFiles(session); }), (test::Raised{26, 4}));
    }
    EXPECT_EQ(dir.Read("err"), "0");  // never left empty
    EXPECT_EQ(dir.Read("error.txt"), "151\r\n");
}

TEST_F(ResultLogTest, NoLinkWritesNoLineButTheStatusFiles) {
    s.Link = LinkKind::Usb;
    s.ErrorCode = 51;
    WriteResultLog(session);
    EXPECT_EQ(dir.Read("era.log"), "");
    EXPECT_EQ(dir.Read("err"), "1");
}

TEST_F(ResultLogTest, UnwritableLogStillWritesStatusFilesAndRaisesNothing) {
    std::filesystem::create_directory(dir / "era.log");  // cannot be opened for writing
    s.Debug = true;
    s.ErrorCode = 30;
    EXPECT_EQ(test::FailureOf([&] { WriteResultLog(session); }), (test::Raised{}));
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
    ASSERT_EQ(output.Messages().size(), 1u);
    EXPECT_EQ(output.Messages()[0], "Nepodarilo se otevrit logovy soubor.");
}

// A run that asked for a window it could not show reports log failures like /d does.
TEST_F(ResultLogTest, LogFailuresAreShownWhenTheWindowCouldNotBeShown) {
    std::filesystem::create_directory(dir / "era.log");
    s.WindowWithoutDisplay = true;
    WriteResultLog(session);
    TrimResultLog(session);
    EXPECT_EQ(output.Messages(), (std::vector<std::string>{"Nepodarilo se otevrit logovy soubor.",
                                                           "Nepodarilo se otevrit logovy soubor"}));
}

TEST_F(ResultLogTest, TrimmingStartsAt40000Bytes) {
    // 899 log lines and one longer last line that brings the log to the wanted size.
    std::string lines;
    for (int i = 0; i < 899; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "05-12-2026,09:53,00,000001,/10-00/x;1,%04d\r\n", i);
        lines += line;
    }
    const std::size_t lineLength = lines.size() / 899;
    auto makeLog = [&](std::size_t size) {
        return lines + std::string(size - lines.size() - 2, 'z') + "\r\n";
    };
    const std::string shortLog = makeLog(39999);
    dir.Write("era.log", shortLog);
    TrimResultLog(session);
    EXPECT_EQ(dir.Read("era.log"), shortLog);
    EXPECT_FALSE(dir.Exists("log.bak"));

    const std::string fullLog = makeLog(40000);
    ASSERT_LT(fullLog.size() - lines.size(), 1024u);
    dir.Write("era.log", fullLog);
    dir.Write("log.bak", "older");
    TrimResultLog(session);
    EXPECT_EQ(dir.Read("log.bak"), fullLog);
    EXPECT_EQ(dir.Read("era.log"), fullLog.substr(500 * lineLength));  // the last 400 lines
    EXPECT_FALSE(dir.Exists("work03.tmp"));
}

TEST_F(ResultLogTest, TrimmingFailures) {
    std::string tooMany;
    while (tooMany.size() < 40000 || std::count(tooMany.begin(), tooMany.end(), '\n') < 2500) {
        tooMany += "x\r\n";
    }
    dir.Write("era.log", tooMany);
    EXPECT_EQ(test::FailureOf([&] { TrimResultLog(session); }), (test::Raised{31, 8}));

    dir.Write("era.log", std::string(40000, 'y'));  // one line over 1024 bytes
    EXPECT_EQ(test::FailureOf([&] { TrimResultLog(session); }), (test::Raised{57, 2}));
}

// ---------------------------------------------------------------------------------------
// The error end

TEST_F(ResultLogTest, FailureBeforeAnyHeaderGoesToErrorLog) {
    session.commandFile = CommandFile{};
    session.command = CommandEntry{};
    s.TerminalText.clear();
    s.CommandFileName = "absent";
    try {
        NextCommand(session);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        RunErrorEnd(session, failure);
    }
    EXPECT_EQ(session.exit.Code(), 30);
    const std::string log = dir.Read("error.log");
    EXPECT_EQ(log.substr(16), ",30,,;1,0001\r\n");
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
    EXPECT_TRUE(output.Messages().empty());  // background run without /mess
}

TEST_F(ResultLogTest, ErrorEndLeavesAWorkFileItDidNotCreate) {
    dir.Write("work01.tmp", "another run's blocks");
    dir.Write("wlasterr.tmp", "older failure");
    RunErrorEnd(session, Failure(30, 1, 0));
    EXPECT_EQ(dir.Read("work01.tmp"), "another run's blocks");
    EXPECT_EQ(dir.Read("wlasterr.tmp"), "older failure");
}

TEST_F(ResultLogTest, ErrorEndKeepsTheWorkFileAndReports) {
    dir.Write("work01.tmp", "received blocks");
    dir.Write("wlasterr.tmp", "older failure");
    session.receivedWorkFileCreated = true;
    s.ReportResult = true;
    errno = 0;
    RunErrorEnd(session, Failure(38, 2, 0));
    EXPECT_EQ(session.exit.Code(), 38);
    EXPECT_EQ(s.ErrorCode, 38u);
    EXPECT_EQ(s.ErrorPlace, 2u);
    EXPECT_FALSE(dir.Exists("work01.tmp"));
    EXPECT_EQ(dir.Read("wlasterr.tmp"), "received blocks");
    EXPECT_EQ(LoggedTail(), "38,000001,/10-00/;1,0002\r\n");
    EXPECT_EQ(dir.Read("err"), "2");
    ASSERT_EQ(output.Messages().size(), 1u);
    EXPECT_EQ(output.Messages()[0], "Chyba 38, 2, LastError 0. \nPokladna se nehlasi");
    EXPECT_FALSE(session.commandFile.HeaderParsed);
}

/// An output that notes, at each message, whether the log line and status files were there.
class WitnessOutput : public RecordingOutput {
  public:
    explicit WitnessOutput(const test::TempDir& dir) : dir_(dir) {}
    void ShowMessage(std::string_view text, MessageIcon icon) override {
        tracesAtMessage.push_back(dir_.Exists("era.log") && dir_.Read("err") == "1");
        RecordingOutput::ShowMessage(text, icon);
        throw std::runtime_error("standard error is gone");
    }
    std::vector<bool> tracesAtMessage;

  private:
    const test::TempDir& dir_;
};

TEST_F(ResultLogTest, ErrorEndWritesItsTracesBeforeTheMessageAndSurvivesItsFailure) {
    WitnessOutput witness(dir);
    Session other(witness);
    other.settings = s;
    other.settings.ReportResult = true;
    other.command = session.command;
    other.commandFile = session.commandFile;
    RunErrorEnd(other, Failure(42, 7, 0));
    EXPECT_EQ(witness.tracesAtMessage, std::vector<bool>{true});
    EXPECT_EQ(other.exit.Code(), 42);
    EXPECT_EQ(LoggedTail(), "42,000001,/10-00/;1,0007\r\n");
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
}

TEST_F(ResultLogTest, StatusFilesThatCannotBeWrittenDoNotRecurse) {
    if (!std::filesystem::exists("/dev/full")) GTEST_FAIL() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", dir / "err");
    RunErrorEnd(session, Failure(42, 7, 0));
    EXPECT_EQ(session.exit.Code(), 42);  // the first failure's code, not 26
    // The link itself is replaced: the device it named is never written over.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "err"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_EQ(LoggedTail(), "42,000001,/10-00/;1,0007\r\n");

    RunErrorEnd(session, Failure(26, 4, 0));  // a second error end only asks for the exit
    EXPECT_EQ(session.exit.Code(), 42);
    EXPECT_EQ(LoggedTail(), "42,000001,/10-00/;1,0007\r\n");
}

}  // namespace
}  // namespace kaskom
