/*
 * Implements the SerialRun fixture's steps and readers. SetUp checks that both built programs
 * exist, links kaskom into the program directory and writes a KASKOM.INI with short pauses.
 * StartRegister launches kaskom-sim with its memory and the com1 path under the work directory,
 * and returns once the simulator prints its ready line. Run writes t.cmd from header_ and the
 * commands, then runs kaskom with KASKOM_COM1 set to com1_ or, when that is empty, the simulator's
 * path. The other members read back what runs left behind, and FillPluFile rewrites the
 * simulator's PLU set file.
 */
#include "serial_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/text_format.h"

namespace kaskom::test {

using namespace std::chrono_literals;

void SerialRun::SetUp() {
    const char* dir = std::getenv("KASKOM_BUILD_DIR");
    // An unset variable falls back to "build", which is resolved against the test's working
    // directory.
    build_ = dir != nullptr ? dir : "build";
    if (!std::filesystem::exists(build_ / "kaskom") ||
        !std::filesystem::exists(build_ / "kaskom-sim")) {
        // GTEST_FAIL returns from SetUp at once, so no link and no KASKOM.INI are made; derived
        // fixtures check HasFatalFailure before going on.
        GTEST_FAIL() << "build/kaskom and build/kaskom-sim are needed";
    }
    // The target is made absolute because a relative target would be resolved against the link's
    // own directory, program_.
    std::filesystem::create_symlink(std::filesystem::absolute(build_ / "kaskom"),
                                    program_ / "kaskom");
    // Short pauses between commands keep the runs quick; the pause test sets its own.
    program_.Write("KASKOM.INI", "zpozdeni=100\r\n");
}

void SerialRun::StartRegister(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {(build_ / "kaskom-sim").string(),
                                     "--memory",
                                     Memory().string(),
                                     "--link",
                                     ComPath(),
                                     "--verbose"};
    // Caller options come after the defaults, e.g. {"--pace", "38400"} follows "--verbose".
    argv.insert(argv.end(), options.begin(), options.end());
    simulator_ = std::make_unique<BackgroundProcess>(argv, (work_ / "sim.log").string());
    // The simulator prints its device once it is ready for the first enquiry.
    const auto line = simulator_->ReadLine(5s);
    ASSERT_TRUE(line.has_value()) << "the simulator did not start: " << SimulatorLog();
    // The ready line has to name the pseudo-terminal path, so a simulator listening elsewhere
    // fails here.
    ASSERT_NE(line->find(ComPath()), std::string::npos) << *line;
}

ProcessResult SerialRun::Run(const std::vector<std::string>& commands,
                             std::chrono::milliseconds deadline,
                             const std::vector<std::string>& options) {
    std::string text = header_ + "\r\n";
    for (const std::string& command : commands) text += command + "\r\n";
    program_.Write("t.cmd", text);
    std::vector<std::string> argv = {(program_ / "kaskom").string(), "t.cmd"};
    argv.insert(argv.end(), options.begin(), options.end());
    return RunProcess(argv, {{"KASKOM_COM1", com1_.empty() ? ComPath() : com1_}}, deadline);
}

std::string SerialRun::File(std::string_view name) const {
    return program_.Exists(name) ? program_.Read(name) : std::string();
}

std::vector<std::string> SerialRun::LogLines() const {
    std::vector<std::string> lines;
    std::istringstream log(File("era.log"));
    for (std::string line; std::getline(log, line);) {
        // Command files and logs use CRLF endings; getline leaves the '\r', so it is dropped here
        // to compare whole lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void SerialRun::FillPluFile(int items) const {
    std::ifstream in(Memory() / "11.set");
    std::string header, record, line;
    while (std::getline(in, line)) {
        // Only the last "H " line and the first "R " record (without its "R " prefix) are kept;
        // all other lines are dropped from the rewritten file.
        if (line.rfind("H ", 0) == 0) header = line;
        if (line.rfind("R ", 0) == 0 && record.empty()) record = line.substr(2);
    }
    ASSERT_FALSE(header.empty());
    ASSERT_GE(record.size(), 16u);
    std::ofstream out(Memory() / "11.set", std::ios::trunc);
    out << header << "\n";
    for (int item = 1; item <= items; ++item) {
        // The first 16 characters of the record are replaced by the item number, e.g. item 7 gives
        // "R 0000000000000007" followed by the rest of the first record.
        out << "R " << Sprintf("%016d", item) << record.substr(16) << "\n";
    }
}

std::size_t SerialRun::SimulatorLines(std::string_view text) const {
    std::istringstream log(SimulatorLog());
    std::size_t count = 0;
    // Each line counts once, however often `text` occurs in it.
    for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
    return count;
}

std::string SerialRun::SimulatorLog() const {
    return work_.Exists("sim.log") ? work_.Read("sim.log") : std::string();
}

}  // namespace kaskom::test
