// TransferState: what the session keeps about the transfer worker of the current job.
//
// The links (serial, SD card) are plugged in as factories of LinkOperations
// (link/link_operations.h), and the register search's rewrite of the command files as a
// FoundValuesWriter: the program sets them at start-up, tests set fakes. The job runner
// (core/job_runner.h: the worker thread and its stop request) and the done events live here
// so that StartTransfer can refuse a second job while one runs, a time-out or an error end
// can stop the job, and the session can join the worker before it goes away.
#pragma once

#include <functional>
#include <memory>

#include "core/event.h"
#include "core/job_runner.h"

namespace kaskom {

struct Session;
class LinkOperations;

/// Makes the operations of one link for one command-file run; empty: the link is missing.
using LinkFactory = std::function<std::unique_ptr<LinkOperations>(Session&)>;

/// Writes the values a register search found (PortNumber, BaudRate, TerminalNumber of
/// Settings) into the command files. The program plugs in the command-file rewrite
/// (jobs/command_file_rewrite.h); empty: the values are only reported.
using FoundValuesWriter = std::function<void(Session&)>;

struct LinkFactories {
    LinkFactory serial;  ///< header "000001,1,7,1,era"
    LinkFactory sdCard;  ///< header "SDCARD,,,,era"
};

struct TransferState {
    TransferState() = default;
    TransferState(const TransferState&) = delete;
    TransferState& operator=(const TransferState&) = delete;

    LinkFactories links;
    FoundValuesWriter writeFoundValues;
    /// Set by the serial worker when its command file is finished; reset when a serial job
    /// starts. RunBuiltInCommandFile waits for it. In Simulation the end of the command file
    /// leaves it unset, and a read command sets it once it has copied its data file.
    ManualResetEvent WorkerDoneEvent;
    /// The worker thread and its stop request; last, so that the job has left before the
    /// rest goes away.
    JobRunner runner;
};

}  // namespace kaskom
