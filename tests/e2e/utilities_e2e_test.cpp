// The register utilities against the register simulator: in this process with the serial
// link on the simulator's pty (as the window runs them), and as the program's single
// actions /time and /firmware and its --verify-journal option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "core/builtin_command_files.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "serial/serial_link.h"
#include "serial_run.h"
#include "sim/register_memory.h"
#include "support/logo_bmp.h"
#include "support/scripted_dialogs.h"
#include "utilities/journal_check.h"
#include "utilities/logo_conversion.h"
#include "utilities/plu_analysis.h"
#include "utilities/plu_sales.h"
#include "utilities/utility_context.h"
#include "utilities/vat_rates.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;

// Runs the utilities in this process against the simulator, as the window does, and can also run
// the kaskom program as a child or through t.cmd, so that what a utility stored can be read back
// independently.
class UtilitiesEndToEnd : public test::SerialRun {
  protected:
    void SetUp() override {
        SerialRun::SetUp();
        // When the base SetUp fails (the programs are not built), the session is left unconfigured
        // and the test body is skipped by gtest.
        if (HasFatalFailure()) return;
        ::setenv("KASKOM_COM1", ComPath().c_str(), 1);
        s.ProgramDir = program_.Prefix();
        // This matches the zpozdeni=100 that the base SetUp writes for the program, so in-process
        // and child runs pause alike.
        s.CommandDelay = 100;
        session.transfer.links.serial = MakeSerialLink;
        // The search is a no-op because the register is known to be on COM1.
        context.findRegister = [](Session&) {};  // the register is on COM1
        WriteBuiltInCommandFiles(session);
    }

    // Runs kaskom directly with `args` (a single action or option) rather than through t.cmd; the
    // 90 s deadline leaves room for the firmware reads.
    test::ProcessResult Kaskom(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {(program_ / "kaskom").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::RunProcess(argv, {{"KASKOM_COM1", ComPath()}}, 90s);
    }
    void ReadWithProgram(const std::vector<std::string>& commands) {
        const test::ProcessResult result = Run(commands);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput << SimulatorLog();
    }

    // Members are initialised in declaration order: output before session, which takes it, and
    // session and dialogs before context, which refers to both.
    RecordingOutput output;
    Session session{output};
    Settings& s = session.settings;
    test::ScriptedDialogs dialogs;
    UtilityContext context{session, dialogs};
};

TEST_F(UtilitiesEndToEnd, LogoAnsweredYesIsInTheRegister) {
    StartRegister();
    program_.Write("pic.bmp", test::LogoBmp().BlackRow(3).BlackRow(100).Bytes());
    dialogs.files.push_back((program_ / "pic.bmp").string());
    output.AnswerQuestionsWith(true);
    EXPECT_EQ(ConvertLogo(context, 1), 0);
    EXPECT_EQ(output.Messages(), std::vector<std::string>{"Logo je v pokladně."});
    ReadWithProgram({"/20-00/EE/;BACK"});
    const std::string logo = File("Glogo1.dat");
    // The logo file has 130 lines of 98 characters each: 96 hex digits plus CRLF.
    ASSERT_EQ(logo.size(), 130u * 98);
    EXPECT_EQ(logo.substr(126 * 98, 98), std::string(96, 'F') + "\r\n");
    // Reading set EE back with the program gives the converted data, so the yes answer stored it
    // in the register.
    EXPECT_EQ(File("BACK.dat"), logo);

    // No: only the data file of logo 2; the register keeps its logo 2.
    ReadWithProgram({"/20-00/EF/;BEFORE"});
    dialogs.files.push_back((program_ / "pic.bmp").string());
    output.AnswerQuestionsWith(false);
    EXPECT_EQ(ConvertLogo(context, 2), 0);
    EXPECT_EQ(File("Glogo2.dat"), logo);
    ReadWithProgram({"/20-00/EF/;AFTER"});
    EXPECT_EQ(File("AFTER.dat"), File("BEFORE.dat"));
}

TEST_F(UtilitiesEndToEnd, VatRatesChangeInTheRegister) {
    StartRegister();  // its tax table and texts hold 20 % and 14 %
    // The expected files show that 20 % becomes 21 % and 14 % becomes 15 %; the tax table order
    // puts 21 % first.
    EXPECT_EQ(ChangeVatRates(context, {14, 15, 20, 21}), 0);
    EXPECT_EQ(output.Messages(), std::vector<std::string>{"DPH v kase je upraveno na 15 a 21%."});
    ReadWithProgram({"/20-00/D6/;TAXB", "/20-00/A2/;TXTB"});
    EXPECT_EQ(File("TAXB.dat"),
              "01,01,00210000,0000,00000000,0000,000000\r\n"
              "02,01,00150000,0000,00000000,0000,000000\r\n"
              "03,01,00100000,0000,00000000,0000,000000\r\n"
              "04,01,00000000,0000,00000000,0000,000000\r\n"
              "05,01,00000000,0000,00000000,0000,000000\r\n"
              "06,01,00000000,0000,00000000,0000,000000\r\n");
    EXPECT_EQ(File("TXTB.dat"),
              "1001,\"HOTOVOST    \"\r\n"
              "2001,\"DPH A 21%   \"\r\n"
              "2002,\"DPH B 15%   \"\r\n"
              "2007,\"DPH G 20%   \"\r\n"  // kept: fourth character 7
              "2101,\"ZAKLAD 21%  \"\r\n"
              "2102,\"ZAKLAD 15%  \"\r\n"
              "F311,\"SAZBA 21%   \"\r\n"
              "F317,\"SAZBA 20%   \"\r\n"  // kept
              "3001,\"CELKEM      \"\r\n");

    // Rates already new: both files go back unchanged.
    EXPECT_EQ(ChangeVatRates(context, {14, 15, 20, 21}), 0);
    // A second change with the same rates must leave both sets exactly as the first change left
    // them.
    ReadWithProgram({"/20-00/D6/;TAXC", "/20-00/A2/;TXTC"});
    EXPECT_EQ(File("TAXC.dat"), File("TAXB.dat"));
    EXPECT_EQ(File("TXTC.dat"), File("TXTB.dat"));
}

TEST_F(UtilitiesEndToEnd, PluAnalysisReportsTheRegistersLayout) {
    for (const char* prices : {"2", "1"}) {
        SCOPED_TRACE(prices);
        StopRegister();
        // --reset-memory rebuilds the memory each time, so the second layout does not inherit the
        // first.
        StartRegister({"--reset-memory", "--plu-prices", prices});
        // Status text accumulates across calls, so the report is what was appended after `before`.
        const std::string before = output.Status();
        AnalysePlu(context);
        const std::string report = output.Status().substr(before.size());
        EXPECT_NE(report.find(prices == std::string("2") ? "Soubor PLU má 2 ceny."
                                                         : "Soubor PLU má 1 cenu."),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("Délka názvu je 16 znaků"), std::string::npos);
        EXPECT_NE(report.find("V paměti je místo pro 4000 PLU."), std::string::npos);
    }
}

/// A journal record: 30 characters of text as 60 hex digits.
std::string TextRecord(std::string text) {
    // Shorter text is padded with spaces and longer text is cut, so every record is 60 digits.
    // Each character gives two hex digits, high nibble first, e.g. 'A' (0x41) gives "41".
    text.resize(30, ' ');
    std::string digits;
    for (const char c : text) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        digits.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        digits.push_back(kHex[c & 0x0F]);
    }
    return digits;
}
/// A control record announcing `lines` text records.
std::string ControlRecord(unsigned receipt, unsigned lines) {
    char tail[16];
    // The line count written is lines + 1 in four hex digits, e.g. 7 lines gives "0008".
    std::snprintf(tail, sizeof tail, "0102%04X", lines + 1);
    char head[16];
    std::snprintf(head, sizeof head, "01%06u", receipt);
    // ControlRecord(1, 7) is "01000001", 44 zeros and "01020008": 60 characters, the same length
    // as a text record.
    return head + std::string(44, '0') + tail;
}

TEST_F(UtilitiesEndToEnd, PluSalesFromTheSimulatorsJournal) {
    StartRegister();
    ReadWithProgram({"/20-00/A0/;JOURNAL", "/20-00/11/;P_PLU"});
    const std::string journal = (program_ / "JOURNAL.txt").string();
    // The downloaded journal has to pass the program's own check before the utility reads it.
    EXPECT_EQ(Kaskom({"--verify-journal", journal}).exitCode, 0);

    // A sale by name (2 x 25.00), one by its code line "3 #" with a discount, and one found
    // by name in P_PLU.DAT.
    dialogs.files = {journal};
    dialogs.periods = {{PeriodButton::WholeJournal, {}}};
    RegeneratePluSales(context);
    EXPECT_EQ(File("S_PLU.DAT"),
              "0000000000000001,+00000002500,+000000002\r\n"
              "0000000000000003,+00000003591,+000000001\r\n"
              "0000000000000003,+00000002490,+000000001\r\n");
    EXPECT_EQ(File("X_PLU.DAT"), "");
    // 8581 is the sum of the three amount fields: 2500 + 3591 + 2490.
    EXPECT_EQ(output.Messages(),
              std::vector<std::string>{"Byl vytvořen soubor S_PLU.DAT.\nSoučet částek je 8581."});

    // A period takes the receipts whose header time lies in it: #0001 at 9:07, #0002 at 10:15.
    struct Case {
        PeriodPickers period;
        const char* sales;
    };
    const Case cases[] = {
        {{"5.12.2026", "9:00", "5.12.2026", "9:07"},
         "0000000000000001,+00000002500,+000000002\r\n"
         "0000000000000003,+00000003591,+000000001\r\n"},
        {{"5.12.2026", "9:08", "5.12.2026", "10:15"},
         "0000000000000003,+00000002490,+000000001\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period.fromTime);
        // The file and the period are set anew for each call, so each regeneration uses only this
        // case's choice.
        dialogs.files = {journal};
        dialogs.periods = {{PeriodButton::Ok, c.period}};
        RegeneratePluSales(context);
        EXPECT_EQ(File("S_PLU.DAT"), c.sales);
    }
}

TEST_F(UtilitiesEndToEnd, PluSalesOfAPeriodFromADownloadedJournal) {
    StartRegister();
    {  // receipts with the date and time where the register prints them in the header

        // The block limits the memory object to the edit, which finishes before the program
        // downloads A0.
        sim::RegisterMemory memory(Memory());
        std::vector<sim::DataSet> sets = memory.Sets("A0");
        ASSERT_FALSE(sets.empty());
        const std::vector<std::string> first = {"#0001     05.12.2026    9:07",
                                                "2x                       25.00",
                                                "ROHLIK",
                                                "1x                        7.50",
                                                "      1234 #",
                                                "CHLEB",
                                                "CELKEM 57.50"};
        const std::vector<std::string> second = {"#0002     07.12.2026   08:00",
                                                 "1x                        1.00", "ROHLIK"};
        // Each receipt is a control record announcing its text lines, followed by those lines: 7
        // for #0001 and 3 for #0002.
        sets[0].Records = {ControlRecord(1, 7)};
        for (const std::string& line : first) sets[0].Records.push_back(TextRecord(line));
        sets[0].Records.push_back(ControlRecord(2, 3));
        for (const std::string& line : second) sets[0].Records.push_back(TextRecord(line));
        memory.Store("A0", sets);
    }
    ReadWithProgram({"/20-00/A0/;JOURNAL"});
    EXPECT_TRUE(CheckJournalFile((program_ / "JOURNAL.txt").string()).Intact());
    EXPECT_EQ(Kaskom({"--verify-journal", (program_ / "JOURNAL.txt").string()}).exitCode, 0);

    // Given this P_PLU.DAT, ROHLIK matches code 99. The "1234 #" line gives CHLEB the code 1234.
    // Receipt #0002, dated 7.12, falls outside the period, so the sum is 2500 + 750 = 3250.
    program_.Write("P_PLU.DAT", "0000000000000099,\"ROHLIK          \",+00001250\r\n");
    dialogs.files.push_back((program_ / "JOURNAL.txt").string());
    dialogs.periods.push_back({PeriodButton::Ok, {"5.12.2026", "0:00", "6.12.2026", "23:59"}});
    RegeneratePluSales(context);
    EXPECT_EQ(File("S_PLU.DAT"),
              "0000000000000099,+00000002500,+000000002\r\n"
              "0000000000001234,+00000000750,+000000001\r\n");
    EXPECT_EQ(File("X_PLU.DAT"), "");
    EXPECT_EQ(output.Messages(),
              std::vector<std::string>{"Byl vytvořen soubor S_PLU.DAT.\nSoučet částek je 3250."});
}

TEST_F(UtilitiesEndToEnd, TimeModeSetsTheRegistersClock) {
    StartRegister();
    const test::ProcessResult result = Kaskom({"/time"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput << SimulatorLog();
    const std::string line = File("p_time.dat");
    // The line is a six-digit date (yymmdd), a four-digit time and "00", ended by CRLF.
    ASSERT_TRUE(std::regex_match(line, std::regex("[0-9]{6},[0-9]{4},00\r\n"))) << line;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[8];
    std::strftime(today, sizeof today, "%y%m%d", &local);
    EXPECT_EQ(line.substr(0, 6), today);
    ReadWithProgram({"/20-00/D0/;CLOCK"});
    // Reading the clock back with the program gives the same line, so /time stored what it
    // reported.
    EXPECT_EQ(File("CLOCK.dat"), line);
}

TEST_F(UtilitiesEndToEnd, FirmwareModeTellsByItsExitCode) {
    StartRegister();
    EXPECT_EQ(Kaskom({"/firmware"}).exitCode, 30);  // keyatbu.cmx is not beside the program
    program_.Write("keyatbu.cmx", "000001,1,7,1,ERA\r\n/20-00/61/;P_KEYATB\r\n");
    for (const char* version : {"1.03", "1.52", "1.64"}) {
        SCOPED_TRACE(version);
        StopRegister();
        StartRegister({"--reset-memory", "--firmware", version});
        const test::ProcessResult result = Kaskom({"/firmware"});
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        // The expected digits are the version's characters without the dot, e.g. "1.52" gives
        // "152".
        const std::string digits = {version[0], version[2], version[3]};
        EXPECT_EQ(File("verze"), digits + "\r\n");
        // A recognised version writes no "Verz" message to standard error.
        EXPECT_EQ(result.errorOutput.find("Verz"), std::string::npos) << result.errorOutput;
    }
    // One more key attribute: the texts still match 1.64, the attributes no longer.
    StopRegister();
    {
        sim::RegisterMemory memory(Memory());
        std::vector<sim::DataSet> sets = memory.Sets("61");
        ASSERT_FALSE(sets.empty());
        // Duplicating the last record adds one key attribute, so the set no longer matches any
        // known version: exit 1 and "000".
        sets[0].Records.push_back(sets[0].Records.back());
        memory.Store("61", sets);
    }
    StartRegister();
    EXPECT_EQ(Kaskom({"/firmware"}).exitCode, 1);
    EXPECT_EQ(File("verze"), "000\r\n");
}

TEST_F(UtilitiesEndToEnd, SilentRegisterEndsTheClockWith38Place33) {
    // With every block left unanswered, /time ends with code 38, as in the log line checked below.
    StartRegister({"--block-answer-fault", "silence:always"});
    const test::ProcessResult result = Kaskom({"/time"});
    EXPECT_EQ(result.exitCode, 38) << result.errorOutput;
    ASSERT_FALSE(LogLines().empty());
    EXPECT_NE(LogLines().back().find(",38,000001,/10-00/;1,0033"), std::string::npos)
        << LogLines().back();
}

TEST_F(UtilitiesEndToEnd, SlowReadEndsTheFirmwareCheckWith109Place2) {
    // A register that never sends its second block: with a byte time-out of 3 s each of the
    // PC's two tries waits 21 s for it, so the read is still trying when its 30 seconds are
    // up. (A register sending slower than its line speed is a bad block instead.)
    StartRegister({"--block", "1", "--silent-block", "always"});
    // The lower-case kaskom.ini sets the byte time-out to 3000 ms for this run.
    program_.Write("kaskom.ini", "btout = 3000\r\n");
    program_.Write("keyatbu.cmx", "000001,1,7,1,ERA\r\n/20-00/61/;P_KEYATB\r\n");
    const test::ProcessResult result = Kaskom({"/firmware"});
    EXPECT_EQ(result.exitCode, 109) << result.errorOutput;
    // trntxtu.cmx names its log "ERA".
    EXPECT_NE(File("ERA.log").find(",109,000001,/20-00/A2/;1,0002\r\n"), std::string::npos)
        << File("ERA.log");
    // A read that ends in error leaves no version file.
    EXPECT_FALSE(Exists("verze"));
}

}  // namespace
}  // namespace kaskom
