// kaskom --status: three program directories (one whose last run succeeded, one whose last
// run failed, one never run), written by hand as runs leave them, and the table, the JSON
// and the exit code they give.
#include "app/status_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kaskom {
namespace {

class StatusCommandTest : public ::testing::Test {
  protected:
    StatusCommandTest() {
        for (const char* name : {"ok", "failed", "never"}) {
            std::filesystem::create_directory(dir / name);
        }
        // ok: two command files sharing the log era.log; the night's run succeeded.
        Write("ok/night.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
        Write("ok/tax.cmd", "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
        Write("ok/era.log",
              "04-12-2026,02:30,00,000001,/20-00/D6/;1,0000\r\n"
              "04-12-2026,02:31,00,000001,/10-00/;1,0000\r\n"
              "05-12-2026,02:30,00,000001,/20-00/D6/;1,0000\r\n"
              "05-12-2026,02:31,00,000001,/10-00/;1,0000\r\n");
        Write("ok/err", "0");
        Write("ok/error.txt", "151\r\n");
        // failed: last night the register did not answer at the second command; the night
        // before went well. A half-written line at the end is not read yet.
        Write("failed/Night.CMD", "000001,2,7,1,shop\r\n/20-00/D6/;P_TAX\r\n$/10-00/;P_TIME\r\n");
        Write("failed/shop.log",
              "03-12-2026,02:30,00,000001,/20-00/D6/;2,0000\r\n"
              "03-12-2026,02:31,00,000001,/10-00/;2,0000\r\n"
              "05-12-2026,02:30,00,000001,/20-00/D6/;2,0000\r\n"
              "05-12-2026,02:31,38,000001,/10-00/;2,0002\r\n"
              "05-12-2026,02:3");
        Write("failed/error.log", "01-12-2026,10:00,30,,;1,0001\r\n");  // before any header
        Write("failed/err", "2");
        Write("failed/error.txt", "9\r\n");
        // never: a command file, nothing else.
        Write("never/night.cmd", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    }

    void Write(const std::string& name, const std::string& bytes) const {
        test::WriteFile(dir / name, bytes);
    }

    std::vector<DirectoryStatus> ReadAll() const {
        std::vector<DirectoryStatus> all;
        for (const char* name : {"ok", "failed", "never"}) {
            all.push_back(ReadRunStatus((dir / name).string()));
        }
        return all;
    }

    /// 5 December 2026, 09:31 local time: 7 hours after the last nightly runs.
    const std::time_t now = LogTime{2026, 12, 5, 9, 31}.Seconds();
    test::TempDir dir;
};

TEST_F(StatusCommandTest, OneTableOfEveryDirectorysLastRun) {
    const std::vector<DirectoryStatus> all = ReadAll();
    const std::string ok = (dir / "ok").string(), failed = (dir / "failed").string(),
                      never = (dir / "never").string();
    // Columns as wide as their longest cell, two blanks apart; the outcome last.
    auto row = [&](std::string d, std::string run, std::string file, std::string good,
                   const std::string& outcome) {
        d.append(failed.size() + 2 - d.size(), ' ');
        run.append(18 - run.size(), ' ');
        file.append(20 - file.size(), ' ');
        good.append(48 - good.size(), ' ');
        return d + run + file + good + outcome + "\n";
    };
    const std::string expected =
        row("DIRECTORY", "LAST RUN", "COMMAND FILE", "LAST GOOD RUN", "OUTCOME") +
        row(ok, "2026-12-05 02:31", "night.cmd, tax.cmd",
            "night.cmd 7 h 0 min ago, tax.cmd 7 h 1 min ago", "ok") +
        row(failed, "2026-12-05 02:31", "Night.CMD", "Night.CMD 2 d 7 h ago",
            "failed at /10-00/: error 38, place 2: Pokladna se nehlasi") +
        row(never, "-", "-", "night.cmd never", "never run");
    EXPECT_EQ(StatusTable(all, now), expected);
    EXPECT_EQ(StatusExitCode(all), 1);
    EXPECT_EQ(StatusExitCode(std::span(all).first(1)), 0);
    EXPECT_EQ(StatusExitCode(std::span(all).last(1)), 1);  // never run is no success
}

TEST_F(StatusCommandTest, JsonForAMonitoringSystem) {
    const std::vector<DirectoryStatus> all = ReadAll();
    const nlohmann::json expected = {
        {"all_succeeded", false},
        {"directories",
         {
             {{"directory", (dir / "ok").string()},
              {"outcome", "ok"},
              {"outcome_text", "ok"},
              {"last_run",
               {{"time", "2026-12-05T02:31"},
                {"log", "era.log"},
                {"command_files", {"night.cmd", "tax.cmd"}},
                {"terminal", "000001"},
                {"command", "/10-00/"},
                {"error_code", 0},
                {"error_place", 0},
                {"error_text", ""}}},
              {"command_files",
               {{{"name", "night.cmd"},
                 {"log", "era.log"},
                 {"last_good_run", "2026-12-05T02:31"},
                 {"last_good_run_age_seconds", 7 * 3600}},
                {{"name", "tax.cmd"},
                 {"log", "era.log"},
                 {"last_good_run", "2026-12-05T02:30"},
                 {"last_good_run_age_seconds", 7 * 3600 + 60}}}}},
             {{"directory", (dir / "failed").string()},
              {"outcome", "register_silent"},
              {"outcome_text", "failed at /10-00/: error 38, place 2: Pokladna se nehlasi"},
              {"last_run",
               {{"time", "2026-12-05T02:31"},
                {"log", "shop.log"},
                {"command_files", {"Night.CMD"}},
                {"terminal", "000001"},
                {"command", "/10-00/"},
                {"error_code", 38},
                {"error_place", 2},
                {"error_text", "Pokladna se nehlasi"}}},
              {"command_files",
               {{{"name", "Night.CMD"},
                 {"log", "shop.log"},
                 {"last_good_run", "2026-12-03T02:31"},
                 {"last_good_run_age_seconds", 2 * 86400 + 7 * 3600}}}}},
             {{"directory", (dir / "never").string()},
              {"outcome", "never_run"},
              {"outcome_text", "never run"},
              {"last_run", nullptr},
              {"command_files",
               {{{"name", "night.cmd"},
                 {"log", "era.log"},
                 {"last_good_run", nullptr},
                 {"last_good_run_age_seconds", nullptr}}}}},
         }},
    };
    const std::string text = StatusJson(all, now);
    EXPECT_TRUE(text.ends_with("}\n"));
    EXPECT_EQ(nlohmann::json::parse(text), expected) << text;
}

TEST_F(StatusCommandTest, ReadsWithoutWritingOrLocking) {
    const auto before = std::filesystem::last_write_time(dir / "ok");
    ReadAll();
    EXPECT_FALSE(std::filesystem::exists(dir / "ok" / "kaskom.lock"));
    EXPECT_EQ(std::filesystem::last_write_time(dir / "ok"), before);
    // A directory that cannot be read is a failed row, not the end of the table.
    const DirectoryStatus missing = ReadRunStatus((dir / "no-such").string());
    EXPECT_EQ(missing.outcome, RunOutcome::Unreadable);
    EXPECT_EQ(StatusExitCode(std::span(&missing, 1)), 1);
}

TEST(LogLines, OverlongLinesArePassedOverAndLinesAcrossReadsKept) {
    // Lines too long for a log line of ours are skipped, even when they would parse (a later
    // time than every good line); the line after them straddles the reader's 64 KiB
    // chunks; the last one is still being written.
    const std::string longLine = "05-12-2026,03:00,00,000001,/10-00/" + std::string(100000, 'x');
    const std::string goodLine = "05-12-2026,02:31,38,000001,/10-00/;1,0002\r\n";
    std::string log = longLine + ";1,0000\r\n";
    log += std::string(131072 - 10 - log.size() - 1, 'y') + "\n";
    ASSERT_EQ(log.size(), 131072u - 10);
    log += goodLine + "06-12-2026,02:31,00,000001,/10-00/;1,0";
    test::TempDir dir;
    test::WriteFile(dir / "era.log", log);
    test::WriteFile(dir / "err", "1");
    const DirectoryStatus status = ReadRunStatus(dir.Prefix());
    ASSERT_TRUE(status.lastRun);
    EXPECT_EQ(status.lastRun->when, (LogTime{2026, 12, 5, 2, 31}));
    EXPECT_EQ(status.lastRun->command, "/10-00/");
    EXPECT_EQ(status.lastRun->errorCode, 38u);
    EXPECT_EQ(status.outcome, RunOutcome::Failed);
}

TEST(LogLines, AreReadAsTheLogWritesThem) {
    const auto line = ParseLogLine("05-12-2026,09:53,38,000001,/20-00/D6/;C,0002");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->when, (LogTime{2026, 12, 5, 9, 53}));
    EXPECT_EQ(line->errorCode, 38u);
    EXPECT_EQ(line->terminal, "000001");
    EXPECT_EQ(line->command, "/20-00/D6/");
    EXPECT_EQ(line->link, "C,0002");
    EXPECT_EQ(line->errorPlace, 2u);
    for (const char* broken :
         {"", "05-12-2026,09:53", "05-12-2026,09:53,00,1,/10-00/",
          "5-12-2026,09:53,00,1,/10-00/;1,0000", "05-12-2026,09:53,x0,1,/10-00/;1,0000"}) {
        EXPECT_FALSE(ParseLogLine(broken)) << broken;
    }
    EXPECT_EQ(AgeText(59), "0 min");
    EXPECT_EQ(AgeText(3 * 3600 + 20 * 60), "3 h 20 min");
    EXPECT_EQ(AgeText(2 * 86400 + 7 * 3600 + 59), "2 d 7 h");
}

}  // namespace
}  // namespace kaskom
