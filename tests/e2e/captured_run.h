// CapturedRun: runs a program and keeps what it wrote, on pipes or on a pseudo-terminal.
//
// On pipes standard output and standard error are kept apart; on a terminal (forkpty) both
// are the terminal, as for a person typing the command, and arrive together (the terminal
// turns LF into CR LF). An environment entry whose value is nullopt is removed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kaskom::test {

using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Captured {
    int exitCode = -1;   ///< -1: killed at the deadline or ended by a signal
    std::string output;  ///< standard output; on a terminal everything
    std::string errors;  ///< standard error (pipes only)
};

Captured RunOnPipes(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                    std::chrono::milliseconds deadline = std::chrono::seconds(60));
Captured RunOnTerminal(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                       std::chrono::milliseconds deadline = std::chrono::seconds(60));

}  // namespace kaskom::test
