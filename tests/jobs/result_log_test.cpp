#include "jobs/result_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/command_interpreter.h"
#include "jobs/error_end.h"
#include "jobs/jobs_fixture.h"
#include "support/failure_of.h"
#include "support/file_size_limit.h"
#include "support/small_file_system.h"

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

    /// Every line of the log without its date and time (and line end).
    std::vector<std::string> LoggedTails() {
        std::vector<std::string> tails;
        const std::string log = dir.Read("era.log");
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = log.find("\r\n", at);
            if (end == std::string::npos) {
                tails.push_back("torn: " + log.substr(at));
                break;
            }
            tails.push_back(log.substr(at + 17, end - at - 17));
            at = end + 2;
        }
        return tails;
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

    // A full disk: neither a new file nor the old one in place can take the bytes. The old
    // files go, so that no earlier success is read for this outcome.
    s.ErrorCode = 30;
    {
        test::FileSizeLimit fullDisk(0);
        EXPECT_EQ(test::FailureOf([&] { WriteStatusFiles(session); }), (test::Raised{26, 31}));
    }
    EXPECT_FALSE(dir.Exists("err"));
    EXPECT_FALSE(dir.Exists("error.txt"));
    EXPECT_EQ(dir.Read("err.seen"), "1");  // a reader's open file stays whole
}

TEST_F(ResultLogTest, NoLinkWritesNoLineButTheStatusFiles) {
    s.Link = LinkKind::Usb;
    s.ErrorCode = 51;
    WriteResultLog(session);
    EXPECT_FALSE(dir.Exists("era.log"));
    EXPECT_EQ(dir.Read("err"), "1");
}

// A log that cannot take the line ends the run: never an exit 0 whose line is lost.
TEST_F(ResultLogTest, LogThatIsADirectoryEndsTheRunWithItsOwnCode) {
    std::filesystem::create_directory(dir / "era.log");
    s.Debug = true;
    EXPECT_EQ(test::FailureOf([&] { WriteResultLog(session); }), (test::Raised{30, 30}));
    EXPECT_FALSE(dir.Exists("err"));  // left to the error end, which tells the failure
    ASSERT_EQ(output.Messages().size(), 1u);
    EXPECT_EQ(output.Messages()[0], "Nepodarilo se otevrit logovy soubor.");

    RunErrorEnd(session, Failure(30, 30, EISDIR));
    EXPECT_EQ(session.exit.Code(), 30);
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
}

// A run that asked for a window it could not show reports log failures like /d does.
TEST_F(ResultLogTest, LogFailuresAreShownWhenTheWindowCouldNotBeShown) {
    std::filesystem::create_directory(dir / "era.log");
    s.WindowWithoutDisplay = true;
    EXPECT_EQ(test::FailureOf([&] { WriteResultLog(session); }), (test::Raised{30, 30}));
    TrimResultLog(session);
    EXPECT_EQ(output.Messages(), (std::vector<std::string>{"Nepodarilo se otevrit logovy soubor.",
                                                           "Nepodarilo se otevrit logovy soubor"}));
}

// The disk fills up inside the log's line: the part that was stored is cut back off, so the
// next line starts on a line of its own instead of being glued to a torn one.
TEST_F(ResultLogTest, ALineIsWrittenWholeOrNotAtAll) {
    const std::string earlier = "05-12-2026,09:53,00,000001,/10-00/;1,0000\r\n";
    dir.Write("era.log", earlier);
    {
        test::FileSizeLimit fullDisk(earlier.size() + 20);  // room for 20 bytes of the line
        EXPECT_EQ(test::FailureOf([&] { WriteResultLog(session); }), (test::Raised{26, 30}));
    }
    EXPECT_EQ(dir.Read("era.log"), earlier);
    s.ErrorCode = 26;
    s.ErrorPlace = 30;
    WriteResultLog(session);
    EXPECT_EQ(LoggedTails(),
              (std::vector<std::string>{"00,000001,/10-00/;1,0000", "26,000001,/10-00/;1,0030"}));
}

// A good command whose status file cannot be written: its log line stays the only line of
// the command, the failure of "err" gets a line under the file's name, and the run ends 26
// with the other status file telling the failure.
TEST_F(ResultLogTest, StatusFileFailureAfterAGoodCommandDoesNotContradictItsLine) {
    std::filesystem::create_directories(dir / "err" / "inside");  // cannot be replaced
    Failure raised(0, 0, 0);
    try {
        WriteResultLog(session);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        raised = failure;
    }
    EXPECT_EQ(raised.Code(), 26u);
    EXPECT_EQ(raised.Place(), 31u);
    RunErrorEnd(session, raised);
    EXPECT_EQ(session.exit.Code(), 26);
    EXPECT_EQ(LoggedTails(),
              (std::vector<std::string>{"00,000001,/10-00/;1,0000", "26,000001,err;1,0031"}));
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
}

// The same after a failed command: its line tells its own code, the status file's failure
// follows under the file's name, and the exit code is the write error's.
TEST_F(ResultLogTest, StatusFileFailureInTheErrorEndEndsWithTheWriteErrorsCode) {
    std::filesystem::create_directories(dir / "error.txt" / "inside");
    dir.Write("err", "0");
    RunErrorEnd(session, Failure(38, 2, 0));
    EXPECT_EQ(session.exit.Code(), 26);
    EXPECT_EQ(dir.Read("err"), "2");
    EXPECT_EQ(LoggedTails(),
              (std::vector<std::string>{"38,000001,/10-00/;1,0002", "26,000001,error.txt;1,0032"}));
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

// ---------------------------------------------------------------------------------------
// A full disk: a small tmpfs as the program directory.

class FullDiskTest : public ResultLogTest {
  protected:
    void SetUp() override { ASSERT_TRUE(disk.Mounted()) << disk.Error(); }

    /// A log that ends `room` bytes before the end of its page.
    void WriteLogEndingBeforeAPage(std::size_t room) {
        const std::string line = "05-12-2026,09:53,00,000001,/30-00/;1,0000\r\n";
        const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) - room;
        std::string log;
        while (log.size() + line.size() <= size) log += line;
        log.insert(0, std::string(size - log.size() - 2, 'x') + "\r\n");
        dir.Write("era.log", log);
    }

    Failure WriteResultLogFailure() {
        try {
            WriteResultLog(session);
        } catch (const Failure& failure) {
            return failure;
        }
        return Failure(0, 0, 0);
    }

    test::SmallFileSystem disk{dir.Path(), 256 * 1024};
};

// Full at the log's append: the line does not fit in the page the log has, so nothing of it
// is stored; the run ends 26 and a status file that was left from before tells the failure
// (written in the room it already had) or is absent.
TEST_F(FullDiskTest, FullAtTheLogAppend) {
    for (const bool stale : {true, false}) {
        WriteLogEndingBeforeAPage(20);
        const std::string earlier = dir.Read("era.log");
        if (stale) {
            dir.Write("err", "0");
            dir.Write("error.txt", "151\r\n");
        }
        disk.LeaveFree(0);
        const Failure failure = WriteResultLogFailure();
        EXPECT_EQ(failure.Code(), 26u);
        EXPECT_EQ(failure.Place(), kLogPlace);
        EXPECT_EQ(failure.OsError(), static_cast<std::uint32_t>(ENOSPC));
        Session run(output);  // the run's error end, once per case
        run.settings = s;
        run.command = session.command;
        run.commandFile = session.commandFile;
        RunErrorEnd(run, failure);
        EXPECT_EQ(run.exit.Code(), 26) << stale;
        EXPECT_EQ(dir.Read("era.log"), earlier) << "no torn line";
        EXPECT_EQ(dir.Exists("err") ? dir.Read("err") : "absent", stale ? "1" : "absent");
        EXPECT_EQ(dir.Exists("error.txt") ? dir.Read("error.txt") : "absent",
                  stale ? "9\r\n" : "absent");
        for (const char* name : {"filler", "err", "error.txt", "era.log"}) {
            std::filesystem::remove(dir / name);
        }
    }
}

// Full at the status files after a good command: the command keeps its one line, the
// failure of "err" follows under the file's name, the status files are absent rather than
// stale, and the run ends 26.
TEST_F(FullDiskTest, FullAtTheStatusFiles) {
    dir.Write("era.log", "05-12-2026,09:53,00,000001,/30-00/;1,0000\r\n");  // room in its page
    disk.LeaveFree(0);
    const Failure failure = WriteResultLogFailure();
    EXPECT_EQ(failure.Code(), 26u);
    EXPECT_EQ(failure.Place(), kErrFilePlace);
    RunErrorEnd(session, failure);
    EXPECT_EQ(session.exit.Code(), 26);
    EXPECT_EQ(LoggedTails(),
              (std::vector<std::string>{"00,000001,/30-00/;1,0000", "00,000001,/10-00/;1,0000",
                                        "26,000001,err;1,0031"}));
    EXPECT_FALSE(dir.Exists("err"));
    EXPECT_FALSE(dir.Exists("error.txt"));
}

// The error end gives up the copy of the last received data before it gives up the status
// files: with the disk full, "wlasterr.tmp" goes and the status files tell the failure.
TEST_F(FullDiskTest, ErrorEndFreesTheKeptWorkFileForTheStatusFiles) {
    dir.Write("era.log", "");
    dir.Write("work01.tmp", std::string(4 * 4096, 'w'));
    session.receivedWorkFileCreated = true;
    disk.LeaveFree(0);
    RunErrorEnd(session, Failure(41, 3, 0));
    EXPECT_EQ(session.exit.Code(), 41);
    EXPECT_EQ(dir.Read("err"), "1");
    EXPECT_EQ(dir.Read("error.txt"), "9\r\n");
    EXPECT_FALSE(dir.Exists("work01.tmp"));
    EXPECT_FALSE(dir.Exists("wlasterr.tmp"));
    EXPECT_EQ(LoggedTails(), (std::vector<std::string>{"41,000001,/10-00/;1,0003"}));
}

}  // namespace
}  // namespace kaskom
