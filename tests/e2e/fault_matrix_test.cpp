// The fault matrix: every fault the simulator can make, at every step of a read, a send and
// a command-only session, run end to end through kaskom and kaskom-sim on a pty.
//
// Each row names its session, the simulator's fault options and the outcome the protocol
// prescribes: identical data, or the error code and place in the log line, "err" and
// "error.txt", wlasterr.tmp for a read (the session had created work01.tmp), the process's
// exit code, and a run that ends within the time the retries and time-outs allow. In every
// row the data file of an earlier successful run stays as it was. The rows are separate
// tests, so that they run in parallel; btout = 100 keeps the block waits short.
#include <sstream>

#include "serial_run.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

enum class Kind { Read, Send, Command };

struct Row {
    const char* name;
    Kind kind;
    std::vector<std::string> faults;
    int code;           ///< 0: the session succeeds with identical data
    const char* place;  ///< the log line's place, "*" for the OS error number of code 20
    const char* err;    ///< what "err" holds
    std::chrono::milliseconds waits;  ///< the least time the protocol's waits take
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

const char* CommandOf(Kind kind) {
    switch (kind) {
        case Kind::Read:
            return "/20-00/D6/;P_TAX";
        case Kind::Send:
            return "/10-00/;P_TAX";
        case Kind::Command:
            return "/30-00/";
    }
    return "";
}

std::string LogCommandOf(Kind kind) {
    const std::string command = CommandOf(kind);
    return command.substr(0, command.find(';'));
}

using Faults = std::vector<std::string>;

// Places from the protocol: reading sessions raise 38/1, 6/1; sending and command-only
// sessions 38/2, 6/2; a wrong answer byte 20 with the OS error number as place.
const Row kRows[] = {
    // Read: enquiry, command packet, turnaround, the header block (0), a data block (1).
    {"read_enquiry_nak_once", Kind::Read, {"--enquiry-fault", "nak"}, 0, "", "0", 0ms},
    {"read_enquiry_nak_always",
     Kind::Read,
     {"--enquiry-fault", "nak:always"},
     38,
     "0001",
     "2",
     0ms},
    {"read_enquiry_silence_once", Kind::Read, {"--enquiry-fault", "silence"}, 0, "", "0", 1000ms},
    {"read_enquiry_silence_always",
     Kind::Read,
     {"--enquiry-fault", "silence:always"},
     38,
     "0001",
     "2",
     3000ms},
    {"read_enquiry_wrong", Kind::Read, {"--enquiry-fault", "wrong=31"}, 20, "*", "1", 0ms},
    {"read_command_nak_once", Kind::Read, {"--command-fault", "nak"}, 0, "", "0", 0ms},
    {"read_command_nak_always", Kind::Read, {"--command-fault", "nak:always"}, 6, "0001", "1", 0ms},
    {"read_command_silence_once", Kind::Read, {"--command-fault", "silence"}, 0, "", "0", 4000ms},
    {"read_command_wrong", Kind::Read, {"--command-fault", "wrong"}, 20, "*", "1", 0ms},
    {"read_turnaround_nak_once", Kind::Read, {"--turnaround-fault", "nak"}, 0, "", "0", 0ms},
    {"read_turnaround_nak_always",
     Kind::Read,
     {"--turnaround-fault", "nak:always"},
     7,
     "0001",
     "1",
     0ms},
    {"read_turnaround_wrong_twice", Kind::Read, {"--turnaround-fault", "wrong:2"}, 0, "", "0", 0ms},
    {"read_turnaround_silence",
     Kind::Read,
     {"--turnaround-fault", "silence"},
     21,
     "0001",
     "1",
     4000ms},
    {"read_header_bad_checksum_once",
     Kind::Read,
     {"--block", "0", "--bad-checksum", "1"},
     0,
     "",
     "0",
     0ms},
    {"read_header_bad_checksum_twice",
     Kind::Read,
     {"--block", "0", "--bad-checksum", "2"},
     40,
     "0001",
     "1",
     0ms},
    {"read_data_bad_checksum_once",
     Kind::Read,
     {"--block", "1", "--bad-checksum", "1"},
     0,
     "",
     "0",
     0ms},
    {"read_data_bad_checksum_twice",
     Kind::Read,
     {"--block", "1", "--bad-checksum", "2"},
     40,
     "0001",
     "1",
     0ms},
    {"read_header_silent_once",
     Kind::Read,
     {"--block", "0", "--silent-block", "1"},
     0,
     "",
     "0",
     700ms},
    {"read_data_silent_twice",
     Kind::Read,
     {"--block", "1", "--silent-block", "2"},
     40,
     "0001",
     "1",
     1400ms},
    {"read_header_garbage_once", Kind::Read, {"--block", "0", "--garbage", "1"}, 0, "", "0", 0ms},
    {"read_data_garbage_twice",
     Kind::Read,
     {"--block", "1", "--garbage", "2"},
     40,
     "0001",
     "1",
     0ms},
    {"read_header_dead_line",
     Kind::Read,
     {"--block", "0", "--dead-after", "20"},
     40,
     "0001",
     "1",
     0ms},
    {"read_data_dead_line",
     Kind::Read,
     {"--block", "1", "--dead-after", "5"},
     40,
     "0001",
     "1",
     0ms},
    {"read_data_overlong_once", Kind::Read, {"--block", "1", "--overlong", "1"}, 0, "", "0", 0ms},
    {"read_data_overlong_always",
     Kind::Read,
     {"--block", "1", "--overlong", "always"},
     40,
     "0001",
     "1",
     0ms},
    {"read_other_terminal", Kind::Read, {"--terminal", "2"}, 38, "0001", "2", 3000ms},
    // Send: enquiry, command packet, the header block (0), a data block (1).
    {"send_enquiry_silence_always",
     Kind::Send,
     {"--enquiry-fault", "silence:always"},
     38,
     "0002",
     "2",
     3000ms},
    {"send_enquiry_wrong", Kind::Send, {"--enquiry-fault", "wrong"}, 20, "*", "1", 0ms},
    {"send_command_nak_once", Kind::Send, {"--command-fault", "nak"}, 0, "", "0", 0ms},
    {"send_command_nak_always", Kind::Send, {"--command-fault", "nak:always"}, 6, "0002", "1", 0ms},
    {"send_header_nak_once",
     Kind::Send,
     {"--block", "0", "--block-answer-fault", "nak"},
     0,
     "",
     "0",
     0ms},
    {"send_header_nak_always",
     Kind::Send,
     {"--block", "0", "--block-answer-fault", "nak:always"},
     42,
     "0001",
     "1",
     0ms},
    {"send_data_wrong",
     Kind::Send,
     {"--block", "1", "--block-answer-fault", "wrong"},
     20,
     "*",
     "1",
     0ms},
    {"send_data_silence_once",
     Kind::Send,
     {"--block", "1", "--block-answer-fault", "silence"},
     0,
     "",
     "0",
     5000ms},
    {"send_data_dead_line",
     Kind::Send,
     {"--block", "1", "--dead-after", "0"},
     42,
     "0001",
     "1",
     15000ms},
    {"send_other_terminal", Kind::Send, {"--terminal", "2"}, 38, "0002", "2", 3000ms},
    // Command only: enquiry and command packet.
    {"command_enquiry_nak_always",
     Kind::Command,
     {"--enquiry-fault", "nak:always"},
     38,
     "0002",
     "2",
     0ms},
    {"command_command_silence_once",
     Kind::Command,
     {"--command-fault", "silence"},
     0,
     "",
     "0",
     4000ms},
    {"command_command_nak_always",
     Kind::Command,
     {"--command-fault", "nak:always"},
     6,
     "0002",
     "1",
     0ms},
    {"command_command_wrong", Kind::Command, {"--command-fault", "wrong"}, 20, "*", "1", 0ms},
    {"command_other_terminal", Kind::Command, {"--terminal", "2"}, 38, "0002", "2", 3000ms},
};

class FaultMatrix : public SerialRun, public ::testing::WithParamInterface<Row> {
  protected:
    /// The part of the last log line after date and time.
    std::string LastOutcome() const {
        const std::vector<std::string> lines = LogLines();
        if (lines.empty()) return "";
        const std::string& line = lines.back();
        const std::size_t first = line.find(',');
        return line.substr(line.find(',', first + 1) + 1);
    }

    /// Reads the tax table with a register that makes no fault.
    void ReadCleanly(const std::string& dataName) {
        StartRegister();
        const ProcessResult clean = Run({"/20-00/D6/;" + dataName});
        ASSERT_EQ(clean.exitCode, 0) << clean.errorOutput << SimulatorLog();
        StopRegister();
    }
};

TEST_P(FaultMatrix, EndsAsTheProtocolPrescribes) {
    const Row& row = GetParam();
    Write("KASKOM.INI", "zpozdeni=100\r\nbtout=100\r\n");

    // An earlier successful run: its data file must survive whatever follows.
    ReadCleanly("P_TAX");
    const std::string earlier = File("P_TAX.dat");
    const std::string earlierHeader = File("P_TAX.fds");
    ASSERT_FALSE(earlier.empty());

    StartRegister(row.faults);
    const ProcessResult result = Run({CommandOf(row.kind)}, 40s);
    StopRegister();
    // The retries and time-outs took place, and nothing waited much longer than they do
    // (the margin allows for a loaded test machine).
    EXPECT_GE(result.elapsed, row.waits);
    EXPECT_LE(result.elapsed, row.waits + 12s);
    EXPECT_EQ(result.exitCode, row.code) << result.errorOutput << SimulatorLog();
    EXPECT_EQ(File("P_TAX.fds"), earlierHeader);

    if (row.code == 0) {
        EXPECT_EQ(LastOutcome(), "00,000001," + LogCommandOf(row.kind) + ";1,0000");
        EXPECT_EQ(File("err"), "0");
        EXPECT_EQ(File("error.txt"), "151\r\n");
        EXPECT_EQ(File("P_TAX.dat"), earlier);  // a read gives identical data
        if (row.kind == Kind::Send) {
            // What the register took is what was sent: reading it back gives the same file.
            ReadCleanly("BACK");
            EXPECT_EQ(File("BACK.dat"), earlier);
        }
        return;
    }
    const std::string outcome = LastOutcome();
    const std::string expected = (row.code < 10 ? "0" : "") + std::to_string(row.code) +
                                 ",000001," + LogCommandOf(row.kind) + ";1,";
    EXPECT_EQ(outcome.substr(0, expected.size()), expected) << outcome;
    if (std::string_view(row.place) == "*") {
        EXPECT_EQ(outcome.size(), expected.size() + 4) << outcome;  // the OS error number
    } else {
        EXPECT_EQ(outcome.substr(expected.size()), row.place) << outcome;
    }
    EXPECT_EQ(File("err"), row.err);
    EXPECT_EQ(File("error.txt"), "9\r\n");
    EXPECT_EQ(Exists("wlasterr.tmp"), row.kind == Kind::Read);
    EXPECT_FALSE(Exists("work01.tmp"));
    EXPECT_EQ(File("P_TAX.dat"), earlier);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace kaskom::test
