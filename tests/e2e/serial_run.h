// SerialRun: one end-to-end run of the kaskom program against the register simulator.
//
// The fixture makes a program directory holding a link to build/kaskom (so that the program
// finds its files there), starts build/kaskom-sim on a pseudo-terminal published as "com1"
// and runs command files with KASKOM_COM1 pointing at it. Tests are skipped when the
// programs have not been built (KASKOM_BUILD_DIR names the build directory).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/temp_dir.h"

namespace kaskom::test {

/// The part of a log line after date and time: "code,terminal,command;link,place".
inline std::string Outcome(const std::string& logLine) {
    const std::size_t first = logLine.find(',');
    const std::size_t second = logLine.find(',', first + 1);
    return second == std::string::npos ? logLine : logLine.substr(second + 1);
}

class SerialRun : public ::testing::Test {
  protected:
    void SetUp() override;

    /// Starts the simulator with the given extra options (faults, pacing).
    void StartRegister(const std::vector<std::string>& options = {});
    /// Stops it (the port then has no far side).
    void StopRegister() { simulator_.reset(); }

    /// Writes "t.cmd" with header_ (COM1 at 38400 baud and the log "era"),
    /// followed by `commands` (one a line), and runs it. `deadline` bounds the run.
    ProcessResult Run(const std::vector<std::string>& commands,
                      std::chrono::milliseconds deadline = std::chrono::seconds(60),
                      const std::vector<std::string>& options = {});

    /// A file of the program directory ("" when missing).
    std::string File(std::string_view name) const;
    bool Exists(std::string_view name) const { return program_.Exists(name); }
    void Write(std::string_view name, std::string_view bytes) const { program_.Write(name, bytes); }
    /// The lines of the log "era.log".
    std::vector<std::string> LogLines() const;
    /// Replaces the register's PLU file (in its memory, while it is stopped) by `items`
    /// items made from its first record.
    void FillPluFile(int items) const;
    /// How many lines of the simulator's log contain `text`.
    std::size_t SimulatorLines(std::string_view text) const;
    /// The register's memory directory.
    std::filesystem::path Memory() const { return work_ / "memory"; }
    std::string ComPath() const { return (work_ / "com1").string(); }
    std::string SimulatorLog() const;

    /// What KASKOM_COM1 names (empty: the simulator's pseudo-terminal) and the header line
    /// of "t.cmd".
    std::string com1_;
    std::string header_ = "000001,1,7,1,era";

    TempDir program_;
    TempDir work_;
    std::filesystem::path build_;
    std::unique_ptr<BackgroundProcess> simulator_;
};

}  // namespace kaskom::test
