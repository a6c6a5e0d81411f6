// Session: the state of one run of KASKOM.
//
// Owns the records of the run (Settings, the command file and its current command), knows
// where output goes and how the process ends. Operations take the Session by reference;
// there are no globals, so a test can build as many sessions as it likes in one process.
//
// Which thread owns what. The records of the run (settings, commandFile, command,
// LastHeaderStreamMode, linkSubject) belong to the thread that runs the job: the job
// runner's worker while a job runs, the controlling thread (main, or the window's GUI
// thread) while none runs; the window touches them only between jobs (it refuses an action
// while a job runs) and learns of a job's end from a queued notice. `output` and `exit` are
// safe from any thread, the flags below are atomic, and `transfer` says its own rule: links
// and writer are plugged in before the first job, the runner is started and joined by the
// controlling thread and stopped from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/command_records.h"
#include "core/output.h"
#include "core/process_exit.h"
#include "core/settings.h"
#include "core/transfer_state.h"

namespace kaskom {

struct Session {
    explicit Session(Output& out) : output(out) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Settings settings;
    CommandFile commandFile;
    CommandEntry command;
    Output& output;
    ProcessExit exit;
    std::atomic<std::uint32_t> JobsDone{0};
    /// The mode of the last data-set header read in this run: a header that names no mode
    /// (neither file code "00") keeps it. A run starts in stream mode.
    bool LastHeaderStreamMode = true;
    /// Set once this run has created work01.tmp: the error end keeps only a work file of
    /// its own as wlasterr.tmp, never one another run left behind.
    std::atomic<bool> receivedWorkFileCreated{false};
    /// Set while the window of kaskom-gui is open: the error end shows its box also while a
    /// built-in transfer has switched WindowShown off, so that a failing utility never ends
    /// the program without a word.
    std::atomic<bool> windowOpen{false};
    /// "COM1 /dev/ttyUSB0" while a serial port is open: a failure line without a file or
    /// device of its own names it.
    std::string linkSubject;
    /// Set while the error end runs, so that a failure inside it cannot recurse.
    std::atomic<bool> inErrorEnd{false};
    /// The transfer worker; declared last so that its thread is joined before the rest of
    /// the session goes away.
    TransferState transfer;
};

/// `ProgramDir` followed by the name (the name alone when ProgramDir is empty).
std::string ProgramPath(const Session& session, std::string_view name);

/// Message box only when Debug is on.
void ShowMessageIfDebug(Session& session, std::string_view text);
/// Status-screen output gated by Debug / RawDebug.
void PrintStatusIfDebug(Session& session, std::string_view text, bool addCr);
void PrintStatusIfRawDebug(Session& session, std::string_view text, bool addCr);

}  // namespace kaskom
