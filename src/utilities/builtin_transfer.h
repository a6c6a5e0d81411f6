// The built-in transfers of the register utilities.
//
// Each utility runs one of the built-in command files ("timd.cmx", "glog1.cmx" ...) on the
// serial link through RunBuiltInCommandFile (jobs/transfer.h) and blocks until it ends or
// its time-out passes. The table below fixes, per command file, the time-out, whether the
// job only counts as completed when JobsDone moved (JobsDone is set to 0 before the start),
// and whether RunCommandFile is switched off while it runs, so that a single-action mode's
// worker does not end the process after a read. A failure inside the job runs the error
// end (log line, status files, exit requested); the utility then stops quietly.
//
//   switch (RunUtilityTransfer(context, "timd.cmx")) { case TransferOutcome::Completed: ... }
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace kaskom {

struct UtilityContext;

struct BuiltInTransfer {
    std::string_view commandFile;
    std::chrono::milliseconds timeout;
    bool checkJobsDone;      ///< completed only when JobsDone is not 0 afterwards
    bool runCommandFileOff;  ///< RunCommandFile off while the job runs
};

/// The table of the utilities' built-in transfers.
inline constexpr BuiltInTransfer kBuiltInTransfers[] = {
    {"glog1.cmx", std::chrono::seconds(60), false, false},
    {"glog2.cmx", std::chrono::seconds(60), false, false},
    {"timd.cmx", std::chrono::seconds(10), true, false},
    {"trntxtu.cmx", std::chrono::seconds(30), true, true},
    {"taxu.cmx", std::chrono::seconds(30), true, true},
    {"keyatbu.cmx", std::chrono::seconds(30), true, true},
    {"taxd.cmx", std::chrono::seconds(10), true, false},
    {"trntxtd.cmx", std::chrono::seconds(10), true, false},
    {"fdsu.cmx", std::chrono::seconds(30), false, true},
};

/// The row of `commandFile`, or nothing when it is not in the table.
std::optional<BuiltInTransfer> FindBuiltInTransfer(std::string_view commandFile);

enum class TransferOutcome {
    Completed,     ///< the job ended (and JobsDone moved where the table checks it)
    NotCompleted,  ///< the job ended, but JobsDone did not move
    TimedOut,      ///< the wait ran out; the switches stay as set for the job
    Failed,        ///< the job failed: its error end ran and the exit is requested
};

/// Runs the built-in command file `commandFile` (a row of the table) and waits for it.
/// Raises 100/901 when `commandFile` is not in the table (a fault of the program); whatever
/// StartTransfer raises on this thread (the command file is missing: 30/1 ...) passes
/// through.
TransferOutcome RunUtilityTransfer(UtilityContext& context, std::string_view commandFile);

/// For the reads of the utilities: as RunUtilityTransfer, but a time-out raises 109/2.
TransferOutcome RunUtilityRead(UtilityContext& context, std::string_view commandFile);

}  // namespace kaskom
