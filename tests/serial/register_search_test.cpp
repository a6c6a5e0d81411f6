/*
 * Tests the register searches against SearchedPorts, a fake set of ports. Each test sets which
 * ports are present, which port answers, and at what speed and terminal; it can also set refused
 * speeds, a failing port and the answer byte. wait records each pause instead of sleeping, so
 * pauses are checked without time passing. The fixture moves into a temporary directory, where the
 * searches write sts.dat, find and rewritten command files. The tests fix the order of speeds and
 * ports, the number of enquiries per try, which files change, and what the user is asked and told.
 */
#include "serial/register_search.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/recording_output.h"
#include "core/session.h"
#include "jobs/command_file_rewrite.h"
#include "search_fakes.h"
#include "support/current_directory.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using test::CurrentDirectory;

constexpr const char* kSerial = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";
constexpr const char* kNetwork = "192.168.1.10,192.168.1.20,era\r\n/20-00/D6/;P_TAX\r\n";
constexpr const char* kSdCard = "SDCARD,,,,era\r\n/20-00/D6/;P_TAX\r\n";
// sts.dat as every found register in these tests leaves it.
constexpr const char* kStatusLine =
    "0001,00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11\r\n";

class RegisterSearchTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so session exists before ports takes it and dir
    // exists before cwd enters it.
    RegisterSearchTest() : session(output), ports(session), cwd(dir.Path()) {
        session.settings.ProgramDir = dir.Prefix();
        session.transfer.writeFoundValues = RewriteFoundValues;
        // The lambda records each pause instead of sleeping.
        wait = [this](std::chrono::milliseconds pause) { waits.push_back(pause); };
    }

    // Sorted because directory_iterator gives no fixed order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    RecordingOutput output;
    Session session;
    test::SearchedPorts ports;
    CurrentDirectory cwd;
    std::vector<std::chrono::milliseconds> waits;
    LineWait wait;
};

TEST_F(RegisterSearchTest, FindsTheRegisterAtTheFifthSpeedOfItsPort) {
    ports.present = {1, 3, 4};
    ports.registerPort = 3;
    ports.registerBaud = 57600;

    EXPECT_TRUE(FindRegister(session, ports, wait));

    // Port 1: five speeds, two enquiries each; port 3: four silent speeds, then 57600.
    std::vector<test::Enquiry> expected;
    std::vector<SearchAttempt> attempts;
    for (const std::uint32_t baud : {19200u, 38400u, 9600u, 4800u, 57600u}) {
        expected.push_back({1, baud, "000001"});
        expected.push_back({1, baud, "000001"});
        attempts.push_back({1, baud, std::nullopt});
    }
    for (const std::uint32_t baud : {19200u, 38400u, 9600u, 4800u}) {
        expected.push_back({3, baud, "000001"});
        expected.push_back({3, baud, "000001"});
        attempts.push_back({3, baud, std::nullopt});
    }
    expected.push_back({3, 57600, "000001"});
    attempts.push_back({3, 57600, std::nullopt});
    EXPECT_EQ(ports.enquiries, expected);
    // Each speed tried is named before its enquiries (the window's job bar shows it).
    EXPECT_EQ(output.SearchAttempts(), attempts);
    // Port 2 is opened even though it is absent, yet no enquiry reaches it. Port 4 is never
    // opened, because the search stops at port 3.
    EXPECT_EQ(ports.opens, (std::vector<std::uint32_t>{1, 2, 3}));
    // Ten speeds are tried, five on each of ports 1 and 3, each with a DTR set; there is one clear
    // fewer than there are sets.
    EXPECT_EQ(ports.dtrSets, 10);
    EXPECT_EQ(ports.dtrClears, 9);
    // Each of the ten tries pauses once, for 150 ms.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(10, std::chrono::milliseconds(150)));
    EXPECT_FALSE(ports.PortOpen());

    // The found port, speed and terminal are kept in the settings.
    EXPECT_EQ(session.settings.PortNumber, 3u);
    EXPECT_EQ(session.settings.BaudRate, 57600u);
    EXPECT_EQ(session.settings.TerminalText, "000001");
    EXPECT_EQ(dir.Read("sts.dat"), kStatusLine);
    // The status read starts with the command packet: the enquiry was answered already.
    EXPECT_EQ(ports.writes[ports.writes.size() - 4].substr(0, 9),
              "\x02"
              "0/99-00/");
    EXPECT_EQ(session.commandFile.LogFileName, "era.log");
    EXPECT_NE(output.Status().find("Nalezl jsem pokladnu na portu 3, \rkomunikuje rychlosti "
                                   "57600, \ra ma cislo terminalu 000001. \r\a"),
              std::string::npos);
    EXPECT_EQ(output.Questions(),
              std::vector<std::string>{"Mám nalezené hodnoty zapsat do prikazovych souborů?"});
}

TEST_F(RegisterSearchTest, FoundValuesAreWrittenWhenTheUserAgrees) {
    dir.Write("job.cmd", kSerial);
    dir.Write("timd.cmx", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    ports.present = {2};
    ports.registerPort = 2;
    ports.registerBaud = 9600;

    ASSERT_TRUE(FindRegister(session, ports, wait));
    EXPECT_EQ(dir.Read("job.cmd"), kSerial);  // No is the default answer

    // With Yes as the answer, the second search rewrites the command files.
    output.AnswerQuestionsWith(true);
    ASSERT_TRUE(FindRegister(session, ports, wait));
    // Port 2 at 9600 writes 2 and 5 into the second and third fields.
    EXPECT_EQ(dir.Read("job.cmd"), "000001,2,5,1,era\r\n/20-00/D6/;P_TAX\r\n");
    // .cmx files are rewritten as well as .cmd files.
    EXPECT_EQ(dir.Read("timd.cmx"), "000001,2,5,1,era\r\n/10-00/;P_TIME\r\n");
    EXPECT_NE(output.Status().find("Příkazové soubory byly přepsány nalezenými hodnotami.\r"),
              std::string::npos);
    // Outside find mode no find file is written.
    EXPECT_FALSE(std::filesystem::exists(dir / "find"));
}

TEST_F(RegisterSearchTest, FindModeRewritesSilentlyAndSaysAno) {
    dir.Write("job.cmd", kSerial);
    dir.Write("net.cmd", kNetwork);
    dir.Write("card.cmd", kSdCard);
    dir.Write("timd.cmx", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    dir.Write("find", "NE\r\n");
    session.settings.FindMode = true;
    ports.present = {3};
    ports.registerPort = 3;

    // Find mode returns 99 when it finds a register.
    EXPECT_EQ(RunFindModeOn(session, ports, wait), 99);

    EXPECT_EQ(dir.Read("find"), "ANO\r\n");
    // The fake's default speed writes 8 into the third field.
    EXPECT_EQ(dir.Read("job.cmd"), "000001,3,8,1,era\r\n/20-00/D6/;P_TAX\r\n");
    EXPECT_EQ(dir.Read("timd.cmx"), "000001,3,8,1,era\r\n/10-00/;P_TIME\r\n");
    // Jobs that name network addresses or SDCARD are left as they are.
    EXPECT_EQ(dir.Read("net.cmd"), kNetwork);
    EXPECT_EQ(dir.Read("card.cmd"), kSdCard);
    EXPECT_EQ(dir.Read("sts.dat"), kStatusLine);
    EXPECT_TRUE(output.Questions().empty());
    EXPECT_TRUE(output.Messages().empty());
    EXPECT_EQ(output.Status().find("Nalezl"), std::string::npos);
    // The rewrite leaves the command extension at cmd.
    EXPECT_EQ(session.settings.CommandExtension, "cmd");
}

TEST_F(RegisterSearchTest, FindModeWithoutAnyPortSearchesTwiceAndTouchesOnlyFind) {
    dir.Write("job.cmd", kSerial);
    session.settings.FindMode = true;

    EXPECT_EQ(RunFindModeOn(session, ports, wait), 0);

    // All 99 ports are opened twice, giving 198 opens.
    EXPECT_EQ(ports.opens.size(), 198u);
    EXPECT_EQ(ports.opens[98], 99u);
    // The first pass ends at port 99 and the second starts again at port 1.
    EXPECT_EQ(ports.opens[99], 1u);
    EXPECT_EQ(dir.Read("find"), "NE\r\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"find", "job.cmd"}));
    EXPECT_EQ(dir.Read("job.cmd"), kSerial);
    EXPECT_TRUE(output.Messages().empty());
}

TEST_F(RegisterSearchTest, TerminalOneSearchDoesNotFindAnotherTerminal) {
    session.settings.FindMode = true;
    ports.present = {3};
    ports.registerPort = 3;
    ports.registerTerminal = "000007";
    // Find mode enquires only for terminal 000001, so a register set to 000007 is never found.
    EXPECT_EQ(RunFindModeOn(session, ports, wait), 0);
    EXPECT_EQ(dir.Read("find"), "NE\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "sts.dat"));
}

TEST_F(RegisterSearchTest, MenuSearchSaysWhenNothingAnswered) {
    ports.present = {1};
    EXPECT_FALSE(FindRegisterFromMenu(session, ports, wait));
    EXPECT_EQ(output.Messages(), std::vector<std::string>{
                                     "Nenalezl jsem zadnou pokladnu.\nZkuste hledání opakovat.\n"});
    EXPECT_FALSE(std::filesystem::exists(dir / "find"));
}

TEST_F(RegisterSearchTest, RegisterAnsweringNakCountsAsSilent) {
    ports.present = {1};
    ports.registerPort = 1;
    // Only an ACK counts as an answer, so port 1 still gets two enquiries at each of its five
    // speeds.
    ports.answer = 0x15;
    EXPECT_FALSE(FindRegister(session, ports, wait));
    EXPECT_EQ(ports.enquiries.size(), 10u);
}

TEST_F(RegisterSearchTest, FailureDuringEitherSearchLeavesTheIconOff) {
    const std::function<void()> searches[] = {
        [&] { FindRegister(session, ports, wait); },
        [&] { FindRegisterTerminals(session, ports, 3); },
    };
    output.AnswerQuestionsWith(true);
    ports.present = {1, 2};
    // Opening port 2 raises the failure expected below.
    ports.dialFailPort = 2;
    for (const auto& search : searches) {
        // Both searches raise the same failure, and neither leaves the icon shown.
        EXPECT_EQ(test::FailureOf(search), (test::Raised{93, 1}));
        EXPECT_FALSE(output.IconShown());
    }
}

TEST_F(RegisterSearchTest, RefusedSpeedEndsTheTriesOnThatPort) {
    ports.present = {1, 2};
    ports.refusedBauds = {38400};
    EXPECT_FALSE(FindRegister(session, ports, wait));
    // Port 1 gets 19200 twice, then its refusal of 38400 moves the search to port 2, which does
    // the same.
    ASSERT_EQ(ports.enquiries.size(), 4u);  // 19200 on each port, twice
    EXPECT_EQ(ports.enquiries[2], (test::Enquiry{2, 19200, "000001"}));
}

TEST_F(RegisterSearchTest, TerminalSearchStopsAtTheLowestAnsweringTerminal) {
    dir.Write("job.cmd", kSerial);
    output.AnswerQuestionsWith(true);
    ports.present = {2, 5};
    ports.registerPort = 5;
    ports.registerBaud = 38400;
    ports.registerTerminal = "000007";

    // The search tries terminals 1 to 10 on each port.
    EXPECT_TRUE(FindRegisterTerminals(session, ports, 10));

    // Port 2: ten terminals at five speeds; port 5: terminals 1 to 6, then 7 at 57600, 38400.
    ASSERT_EQ(ports.enquiries.size(), 50u + 30u + 2u);
    // The terminal search starts at 57600, while FindRegister starts at 19200.
    EXPECT_EQ(ports.enquiries.front(), (test::Enquiry{2, 57600, "000001"}));
    EXPECT_EQ(ports.enquiries[50], (test::Enquiry{5, 57600, "000001"}));
    EXPECT_EQ(ports.enquiries.back(), (test::Enquiry{5, 38400, "000007"}));
    const std::vector<SearchAttempt> attempts = output.SearchAttempts();
    ASSERT_EQ(attempts.size(), ports.enquiries.size());
    EXPECT_EQ(attempts.front(), (SearchAttempt{2, 57600, 1}));
    EXPECT_EQ(attempts.back(), (SearchAttempt{5, 38400, 7}));
    // The terminal search never sets DTR.
    EXPECT_EQ(ports.dtrSets, 0);
    EXPECT_EQ(session.settings.TerminalNumber, 7u);
    EXPECT_EQ(dir.Read("sts.dat"), kStatusLine);
    // The terminal field becomes 000007, and the port and speed fields change to match.
    EXPECT_EQ(dir.Read("job.cmd"), "000007,5,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    EXPECT_FALSE(ports.PortOpen());
}

TEST_F(RegisterSearchTest, TerminalSearchAsksFirstAndReportsNothingFound) {
    ports.present = {1};
    // With No as the default answer, the search stops before any port is opened.
    EXPECT_FALSE(FindRegisterTerminals(session, ports, 10));  // default answer: No
    EXPECT_TRUE(ports.opens.empty());
    ASSERT_EQ(output.Questions().size(), 1u);
    EXPECT_EQ(output.Questions()[0],
              "Pozor! Tato akce může trvat několik minut!\rMám spustit vyhledávání?");

    output.AnswerQuestionsWith(true);
    // With a limit of 2, port 1 gets one enquiry for each terminal at each speed: 2 × 5 = 10.
    EXPECT_FALSE(FindRegisterTerminals(session, ports, 2));
    EXPECT_EQ(ports.enquiries.size(), 10u);
    EXPECT_EQ(output.Messages(),
              std::vector<std::string>{"Nenalezl jsem zadnou pokladnu.\nZkuste hledání opakovat."});
}

}  // namespace
}  // namespace kaskom
