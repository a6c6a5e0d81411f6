// What a person at a terminal sees beyond the messages: the detail line of a failure and
// the progress line of a transfer. Neither may reach a file.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>

#include "core/error.h"
#include "core/failure_detail.h"
#include "core/headless_output.h"
#include "core/progress_line.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;

TEST(FailureDetail, NamesSubjectReasonCodePlaceTextAndAdvice) {
    struct Case {
        Failure failure;
        std::string line;
    };
    const Case cases[] = {
        {Failure(92, 1, EACCES, "COM1 /dev/ttyUSB0", "join dialout"),
         "COM1 /dev/ttyUSB0: Permission denied (error 92, place 1: Chyba otevreni COMu); "
         "join dialout"},
        {Failure(30, 1, ENOENT, "/srv/kaskom/P_TAX.dat"),
         "/srv/kaskom/P_TAX.dat: No such file or directory (error 30, place 1: Chyba otevreni "
         "souboru)"},
        // Without a subject errno may be stale: no system reason. Trailing blanks of the
        // table text go.
        {Failure(38, 2, ENOENT),
         "error 38, place 2: Pokladna se nehlasi; the register did not answer: check that it "
         "is switched on and not in a menu, that the cable or device server reaches it, and "
         "that the command file's speed and terminal number are the register's"},
        // A port that did not open: what to do about its device or address.
        {Failure(92, 1, ENOENT, "COM1 /dev/ttyUSB7"),
         "COM1 /dev/ttyUSB7: No such file or directory (error 92, place 1: Chyba otevreni "
         "COMu); the device is not there: plug the adapter in, or name the right device in "
         "KASKOM_COMn or in the comN line of KASKOM.INI (kaskom --ports lists the ports)"},
        {Failure(92, 1, ECONNREFUSED, "COM2 rfc2217://till:2217"),
         "COM2 rfc2217://till:2217: Connection refused (error 92, place 1: Chyba otevreni "
         "COMu); nothing accepts connections at that address: start the serial device server "
         "(ser2net) or correct the address"},
        {Failure(9, 3, 0), "error 9, place 3: Send byte error"},
        {Failure(26, 4, 0, "/x"), "/x: error 26, place 4: Chyba pri zapisu do souboru"},
        {Failure(75, 1, 0), "error 75, place 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureDetail(c.failure), c.line);
}

TEST(FailureDetail, RaiseErrorCarriesTheSubjectAndOnlyTheSystemsOwnErrno) {
    errno = EBUSY;
    try {
        RaiseSystemError(92, 4, "COM2 /dev/ttyACM0", "advice");
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Code(), 92u);
        EXPECT_EQ(failure.Place(), 4u);
        EXPECT_EQ(failure.OsError(), static_cast<std::uint32_t>(EBUSY));
        EXPECT_EQ(failure.Subject(), "COM2 /dev/ttyACM0");
        EXPECT_EQ(failure.Advice(), "advice");
    }
    // A failure no system call reported does not take up an errno left from before.
    for (const auto& raise : {std::function<void()>([] { RaiseError(50, 3); }),
                              std::function<void()>([] { RaiseError(30, 1, "/x"); })}) {
        errno = ENOENT;
        try {
            raise();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.OsError(), 0u);
        }
    }
}

TEST(ProgressLine, ShowsCountersRateTimeAndABarWhenTheTotalIsKnown) {
    const TransferProgress download{"/20-00/11/", 12, 11571, 0};
    EXPECT_EQ(FormatProgressLine(download, 6500ms, 80),
              "/20-00/11/  12 blocks  11.3 KiB  1.7 KiB/s  0:06");
    const TransferProgress upload{"/10-00/", 1, 700, 2000};
    EXPECT_EQ(FormatProgressLine(upload, 0ms, 80),
              "/10-00/  1 block  700 B  0:00  [#######.............]  35%");
    const TransferProgress half{"/10-00/", 2, 500, 2000};  // 500 B in 10 s: 30 s to go
    EXPECT_EQ(FormatProgressLine(half, 10s, 80),
              "/10-00/  2 blocks  500 B  50 B/s  0:10  [#####...............]  25%  0:30 left");
    const TransferProgress done{"/10-00/", 3, 2000, 2000};
    EXPECT_NE(FormatProgressLine(done, 61s, 80).find("1:01  [####################] 100%"),
              std::string::npos);
}

TEST(ProgressLine, KeepsTheCommandAndShortensTheRestFirst) {
    // Each width keeps the whole command; what gives way, in order: the bar narrows, the
    // bar goes, then the blocks, the rate, the elapsed time and the bytes.
    const TransferProgress p{"/20-00/D6/;P_TAX", 1234, 1258291, 3600000};
    const struct {
        std::size_t width;
        const char* line;
    } cases[] = {
        {120,
         "/20-00/D6/;P_TAX  1234 blocks  1.2 MiB  1.6 KiB/s  12:34  "
         "[######..............]  34%  23:23 left"},
        {90,
         "/20-00/D6/;P_TAX  1234 blocks  1.2 MiB  1.6 KiB/s  12:34  [###.......]  34%  "
         "23:23 left"},
        {80, "/20-00/D6/;P_TAX  1234 blocks  1.2 MiB  1.6 KiB/s  12:34  34%  23:23 left"},
        {70, "/20-00/D6/;P_TAX  1.2 MiB  1.6 KiB/s  12:34  34%  23:23 left"},
        {50, "/20-00/D6/;P_TAX  1.2 MiB  12:34  34%  23:23 left"},
        {45, "/20-00/D6/;P_TAX  1.2 MiB  34%  23:23 left"},
        {40, "/20-00/D6/;P_TAX  34%  23:23 left"},
        {20, "/20-00/D6/;P_TAX  3"},  // too narrow even for that: cut at the end
        {1, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatProgressLine(p, 754s, c.width), c.line) << c.width;
        EXPECT_LE(std::string(c.line).size(), c.width > 0 ? c.width - 1 : 0);
    }
    // A download (no total) fits 80 columns with a long command and large counters.
    const TransferProgress download{"/20-00/A0/;EJOURNAL", 65432, 987654321, 0};
    EXPECT_EQ(FormatProgressLine(download, 3599s, 80),
              "/20-00/A0/;EJOURNAL  65432 blocks  941.9 MiB  268.0 KiB/s  59:59");
}

/// A pseudo-terminal whose terminal side is a stdio stream.
class TerminalStream {
  public:
    TerminalStream() {
        int terminal = -1;
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 25;
        EXPECT_EQ(::openpty(&master_, &terminal, nullptr, nullptr, &size), 0);
        stream_ = ::fdopen(terminal, "w");
    }
    ~TerminalStream() {
        std::fclose(stream_);
        ::close(master_);
    }
    std::FILE* Stream() const { return stream_; }
    /// What was written so far (the terminal turns LF into CR LF).
    std::string Written() const {
        std::string text;
        char chunk[4096];
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(master_, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
        return text;
    }

  private:
    int master_ = -1;
    std::FILE* stream_ = nullptr;
};

void RunTransfer(HeadlessOutput& output) {
    output.StartProgressIcon(ProgressKind::Transfer, 1);
    output.ShowTransferProgress({"/10-00/", 1, 500, 1000});
    output.ShowTransferProgress({"/10-00/", 2, 1000, 1000});
    output.StopProgressIcon(ProgressKind::Transfer);
}

TEST(HeadlessTerminal, ProgressLineIsRewrittenInPlaceAndEndedOnATerminal) {
    TerminalStream terminal;
    HeadlessOutput output(terminal.Stream(), false);
    RunTransfer(output);
    const std::string written = terminal.Written();
    const std::regex shape(
        "\r/10-00/  1 block  500 B .*  50%( +[0-9:]+ left)?\x1b\\[K"
        "\r/10-00/  2 blocks  1000 B .*100%\x1b\\[K\r\n");
    EXPECT_TRUE(std::regex_match(written, shape)) << written;
}

TEST(HeadlessTerminal, PlainTerminalGetsNoEscapeCodes) {
    TerminalStream terminal;
    HeadlessOutput output(terminal.Stream(), true);  // TERM=dumb
    output.StartProgressIcon(ProgressKind::Transfer, 1);
    // The first command is long enough that its line stays the longer one whatever the
    // elapsed time adds to the second (a rate appears once a millisecond has passed); the
    // command gives way when the line would pass the terminal's width.
    output.ShowTransferProgress({"/10-00/;A_MUCH_LONGER_DATA_FILE_NAME", 1, 500, 1000});
    output.ShowTransferProgress({"/10-00/", 2, 1000, 1000});
    output.ShowMessage("Chyba", MessageIcon::Exclamation);
    const std::string written = terminal.Written();
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
    // The shorter second line is padded over the first; the message clears it with blanks.
    const std::regex shape(
        "\r(/10-00/;A_MUCH[A-Z_]*  1 block .*  50%.*)"
        "\r/10-00/  2 blocks  1000 B .*100% +"
        "\r {10,}\rkaskom: Chyba\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(written, match, shape)) << written;
}

TEST(HeadlessTerminal, OtherOutputClearsTheProgressLineFirst) {
    TerminalStream terminal;
    HeadlessOutput output(terminal.Stream(), false);
    output.StartProgressIcon(ProgressKind::Transfer, 1);
    output.ShowTransferProgress({"/20-00/11/", 1, 100, 0});
    output.ShowMessage("Chyba 38, 2, LastError 0. \nPokladna se nehlasi", MessageIcon::Exclamation);
    output.ShowFailureDetail("error 38, place 2: Pokladna se nehlasi", false);
    output.StopProgressIcon(ProgressKind::Transfer);
    const std::string written = terminal.Written();
    EXPECT_NE(written.find("\x1b[K\r\x1b[Kkaskom: Chyba 38, 2, LastError 0. Pokladna se nehlasi\r\n"
                           "kaskom: error 38, place 2: Pokladna se nehlasi\r\n"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");  // nothing after the detail line
}

TEST(HeadlessTerminal, AFileGetsNoProgressAndTheDetailOnlyWithDebug) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        HeadlessOutput output(file);
        RunTransfer(output);
        output.ShowFailureDetail("error 38, place 2: Pokladna se nehlasi", false);
        output.ShowFailureDetail("/x: Permission denied (error 30, place 1)", true);
    }
    std::rewind(file);
    std::string text;
    char chunk[512];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file)) text.append(chunk, n);
    std::fclose(file);
    EXPECT_EQ(text, "kaskom: /x: Permission denied (error 30, place 1)\n");
}

/// What a stream written to a temporary file holds.
std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char chunk[512];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file)) text.append(chunk, n);
    return text;
}

TEST(HeadlessJournal, TheJournalGetsTheDetailAsAnError) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    struct stat st {};
    ASSERT_EQ(::fstat(::fileno(file), &st), 0);
    // systemd names the journal's stream by device and inode; another stream is not it.
    ::setenv("JOURNAL_STREAM", "1:2", 1);
    EXPECT_FALSE(StreamIsJournal(file));
    const std::string named = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    ::setenv("JOURNAL_STREAM", named.c_str(), 1);
    EXPECT_TRUE(StreamIsJournal(file));
    {
        HeadlessOutput output(file);
        RunTransfer(output);  // no progress line: the journal is no terminal
        output.ShowMessage("Chyba 38, 2, LastError 0. \nPokladna se nehlasi",
                           MessageIcon::Exclamation);
        output.ShowFailureDetail("COM1 /dev/ttyUSB0: error 38, place 2: Pokladna se nehlasi",
                                 false);
    }
    ::unsetenv("JOURNAL_STREAM");
    EXPECT_FALSE(StreamIsJournal(file));
    EXPECT_EQ(Contents(file),
              "kaskom: Chyba 38, 2, LastError 0. Pokladna se nehlasi\n"
              "<3>kaskom: COM1 /dev/ttyUSB0: error 38, place 2: Pokladna se nehlasi\n");
    std::fclose(file);
}

}  // namespace
}  // namespace kaskom
