// ProgramMain: the one start of both programs, kaskom and kaskom-gui.
//
// Prepares the process as shells and pipes expect: SIGPIPE is ignored, so that a message to
// a standard error whose reader has gone fails like any other write and the run still ends
// with its own exit code, log line and status files. Then it answers the table modes
// "--export", "--import" and "--plu-sales" (app/table_modes.h), runs the window when the
// program has one and the run opens it, and otherwise the headless program (app/startup.h),
// which also answers "--verify-journal", "--status", "--ports", "--help" and "--version".
// Signals inherited as ignored stay ignored (app/signal_watcher.h).
//
//   int main(int argc, char** argv) { return kaskom::ProgramMain(argc, argv, HandOverToWindow); }
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/startup.h"

namespace kaskom {

/// The window program's part: runs the window and returns the exit code, or nothing when
/// this run opens no window (no display, none asked for); the headless program runs then.
using WindowEntry =
    std::function<std::optional<int>(int argc, char** argv, std::span<const std::string> args)>;

/// Runs the program; returns the exit code for main. `handOver` as for RunProgram.
int ProgramMain(int argc, char** argv, const HandOver& handOver, const WindowEntry& window = {});

}  // namespace kaskom
