// End-to-end runs of kaskom against the register simulator on a pseudo-terminal.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <regex>

#include "serial_run.h"
#include "support/golden.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

class SerialEndToEnd : public SerialRun {
  protected:
    void ExpectSuccess(const ProcessResult& result) {
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput << SimulatorLog();
        EXPECT_EQ(File("err"), "0");
        EXPECT_EQ(File("error.txt"), "151\r\n");
        EXPECT_EQ(File("tk"), "1");
    }

    void ExpectFailure(const ProcessResult& result, int code, const std::string& lastOutcome,
                       const std::string& err) {
        EXPECT_EQ(result.exitCode, code) << result.errorOutput << SimulatorLog();
        ASSERT_FALSE(LogLines().empty());
        EXPECT_EQ(Outcome(LogLines().back()), lastOutcome);
        EXPECT_EQ(File("err"), err);
        EXPECT_EQ(File("error.txt"), "9\r\n");
    }
};

TEST_F(SerialEndToEnd, DownloadsRecordAndStreamFiles) {
    StartRegister();
    const auto result = Run({"/20-00/D6/;P_TAX", "/20-00/11/;P_PLU", "/20-00/D0/;CLOCK"});
    ExpectSuccess(result);
    const std::vector<std::string> expected = {"00,000001,/20-00/D6/;1,0000",
                                               "00,000001,/20-00/11/;1,0000",
                                               "00,000001,/20-00/D0/;1,0000"};
    std::vector<std::string> outcomes;
    for (const std::string& line : LogLines()) outcomes.push_back(Outcome(line));
    EXPECT_EQ(outcomes, expected);
    EXPECT_EQ(File("P_TAX.dat"), Golden("D6.dat"));
    EXPECT_EQ(File("P_TAX.fds"), Golden("D6.fds"));
    EXPECT_EQ(File("P_PLU.dat"), Golden("11.dat"));
    EXPECT_EQ(File("P_PLU.fds"), Golden("11.fds"));
    EXPECT_EQ(File("CLOCK.dat"), Golden("D0.dat"));
    EXPECT_EQ(File("CLOCK.fds"), Golden("D0.fds"));
    EXPECT_FALSE(Exists("work01.tmp"));  // deleted after each conversion without Debug
}

TEST_F(SerialEndToEnd, DownloadsTheJournal) {
    StartRegister();
    ExpectSuccess(Run({"/20-00/A0/;JOURNAL"}));
    const std::string journal = File("JOURNAL.txt");
    EXPECT_TRUE(journal.starts_with("\r\n\x02P")) << journal.substr(0, 40);
    EXPECT_EQ(JournalLines(journal), Golden("A0.txt"));
    EXPECT_TRUE(std::regex_search(journal, std::regex("\x02Signature:\r\n[0-9a-f]{40}\r\n$")));
}

TEST_F(SerialEndToEnd, UploadedPriceIsReadBack) {
    StartRegister();
    ExpectSuccess(Run({"/20-00/11/;P_PLU"}));
    std::string plu = File("P_PLU.dat");
    ASSERT_EQ(plu, Golden("11.dat"));
    const std::size_t at = plu.find("00001990,00002990,\"ROHLIK");
    ASSERT_NE(at, std::string::npos) << plu.substr(0, 300);
    plu.replace(at, 17, "00002490,00002590");
    Write("P_PLU.dat", plu);
    ExpectSuccess(Run({"/10-00/;P_PLU", "/20-00/11/;P_PLU2"}));
    EXPECT_EQ(File("P_PLU2.dat"), plu);
    EXPECT_EQ(File("P_PLU2.fds"), Golden("11.fds"));
    EXPECT_FALSE(Exists("work02.tmp"));
}

TEST_F(SerialEndToEnd, ClockAndLogoGoBackToTheRegister) {
    StartRegister();
    ExpectSuccess(Run({"/20-00/D0/;P_TIME", "/20-00/EE/;GLOGO1"}));
    EXPECT_EQ(File("P_TIME.dat"), Golden("D0.dat"));
    EXPECT_EQ(File("GLOGO1.dat"), Golden("EE.dat"));
    // Changed files go back, and the register holds the change.
    Write("P_TIME.dat", "270101,2359,00\r\n");
    Write("GLOGO1.dat", Golden("EF.dat"));
    ExpectSuccess(
        Run({"/10-00/;P_TIME", "/10-00/;GLOGO1", "/20-00/EE/;GLOGO1B", "/20-00/D0/;P_TIME2"}));
    EXPECT_EQ(File("GLOGO1B.dat"), Golden("EF.dat"));
    EXPECT_EQ(File("P_TIME2.dat"), "270101,2359,00\r\n");
    EXPECT_EQ(LogLines().size(), 6u);
}

TEST_F(SerialEndToEnd, RawReadThenRawSendOfTheSameBlocks) {
    StartRegister();
    ExpectSuccess(Run({"/50-00/D6/;RAW", "/40-00/;RAW"}));
    const std::string raw = File("RAW.dat");
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.front(), '\x02');
    EXPECT_EQ(raw.back(), '\r');
    EXPECT_EQ(File("work01.tmp"), raw);  // raw transfers keep their work files
    EXPECT_EQ(File("work02.tmp"), raw);
    // The register now holds what it sent: reading it again gives the same blocks.
    ExpectSuccess(Run({"/50-00/D6/;RAW2"}));
    EXPECT_EQ(File("RAW2.dat"), raw);
}

TEST_F(SerialEndToEnd, FormatDescriptionsAndStatus) {
    StartRegister();
    ExpectSuccess(Run({"/90-00/;FDS", "/99-00/;STS"}));
    // One line per register file, in the order of the codes: the marker and the header.
    std::string formats;
    for (const char* code : {"01", "11", "33", "44", "61", "A0", "A2", "A6", "C3", "D0", "D6", "EE",
                             "EF", "F4", "F7"}) {
        formats += "/HDR1/" + Golden(std::string(code) + ".fds");
    }
    EXPECT_EQ(File("FDS.dat"), formats);
    EXPECT_EQ(File("STS.dat"), Golden("status.dat"));
}

TEST_F(SerialEndToEnd, ThreeCommandsTakeTwoPausesAndAKeptPortIsReused) {
    StartRegister();
    Write("KASKOM.INI", "");  // the default pause of 1600 ms
    const auto quick = Run({"/30-00/"});
    ExpectSuccess(quick);
    const auto three = Run({"/21-00/D6/;P_TAX", "/30-00/", "/20-00/11/;P_PLU"});
    ExpectSuccess(three);
    EXPECT_GE(three.elapsed, 3200ms);
    EXPECT_LT(three.elapsed, 3200ms + 3 * quick.elapsed + 3s);
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(SerialEndToEnd, NakToTheEnquiryCountsAsSilence) {
    StartRegister({"--enquiry-fault", "nak:2"});
    ExpectSuccess(Run({"/20-00/D6/;P_TAX"}));
}

TEST_F(SerialEndToEnd, OneBadChecksumIsRepairedTwoEndWith40) {
    StartRegister({"--block", "1", "--bad-checksum", "1"});
    ExpectSuccess(Run({"/20-00/11/;P_PLU"}));
    EXPECT_EQ(File("P_PLU.dat"), Golden("11.dat"));
    StopRegister();
    StartRegister({"--block", "1", "--bad-checksum", "2"});
    const auto result = Run({"/20-00/11/;P_PLU"});
    ExpectFailure(result, 40, "40,000001,/20-00/11/;1,0001", "1");
    EXPECT_TRUE(Exists("wlasterr.tmp"));
    EXPECT_FALSE(Exists("work01.tmp"));
}

TEST_F(SerialEndToEnd, FourUnansweredSendsEndWith42WithoutWaiting) {
    StartRegister();
    ExpectSuccess(Run({"/20-00/11/;P_PLU"}));
    StopRegister();
    // The second block of the upload is never answered: three sends wait 5 s each, the
    // fourth is followed by the error at once.
    StartRegister({"--block", "1", "--block-answer-fault", "silence:always"});
    const auto result = Run({"/10-00/;P_PLU"}, 30s);
    ExpectFailure(result, 42, "42,000001,/10-00/;1,0001", "1");
    std::size_t sends = 0;
    const std::string log = SimulatorLog();
    for (std::size_t at = log.find("block 1 answered"); at != std::string::npos;
         at = log.find("block 1 answered", at + 1)) {
        ++sends;
    }
    EXPECT_EQ(sends, 4u) << log;
    EXPECT_GE(result.elapsed, 15s);
    EXPECT_LT(result.elapsed, 20s);  // no fifth wait of 5 s; the margin is for a loaded machine
}

TEST_F(SerialEndToEnd, SilentRegisterEndsWith38AndErr2) {
    StartRegister({"--enquiry-fault", "silence:always"});
    const auto result = Run({"/20-00/D6/;P_TAX"}, 20s);
    ExpectFailure(result, 38, "38,000001,/20-00/D6/;1,0001", "2");
    EXPECT_TRUE(Exists("wlasterr.tmp"));  // the session had created work01.tmp
    EXPECT_FALSE(Exists("work01.tmp"));
    EXPECT_GE(result.elapsed, 3s);  // three enquiries of a second each
    EXPECT_LT(result.elapsed, 8s);  // not a fourth one or more; the margin is for a loaded machine
}

TEST_F(SerialEndToEnd, MissingOrBusyPortEndsWith92AtOnce) {
    const auto missing = Run({"/20-00/D6/;P_TAX"}, 10s);
    ExpectFailure(missing, 92, "92,000001,/20-00/D6/;1,0001", "1");
    EXPECT_LT(missing.elapsed, 3s);  // no enquiry waited for; the margin is for a loaded machine

    StartRegister();
    const int holder = ::open(ComPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);  // another program holds the port
    const auto busy = Run({"/30-00/"}, 10s);
    ::close(holder);
    ExpectFailure(busy, 92, "92,000001,/30-00/;1,0003", "1");
    EXPECT_LT(busy.elapsed, 3s);
}

}  // namespace
}  // namespace kaskom::test
