// RunErrorEnd: how a run ends after a failure.
//
// The top of each thread (the program's start-up, a transfer worker, a single-action mode)
// catches the Failure that RaiseError threw and calls RunErrorEnd. It stores the code, place
// and OS error in Settings, shows "Chyba code, place, LastError os. \n<text>" when a window,
// Debug or ReportResult asks for it, hands the output the detail line of the failure
// (failure_detail.h; the headless output prints it on a terminal or with Debug), removes the
// progress icon, appends the log line and writes the status files, keeps "work01.tmp" as
// "wlasterr.tmp", forgets the command file and requests the process exit with the ErrorCode (an
// interrupt, ErrorCode 67: 128 + the signal; the window's "Zrušit": no exit and no box). A job
// still running on another thread is stopped and has left before any of this. Links
// close their own resources before (see LinkOperations::Abort). It never throws and never recurses:
// a failure while writing the status files is swallowed, and a second error end (another thread)
// only requests the exit.
#pragma once

#include <cstdint>
#include <exception>

namespace kaskom {

struct Session;
class Failure;

void RunErrorEnd(Session& session, const Failure& failure) noexcept;

/// The error end of a failure that ends no run: a command file the person at the window
/// chose wrongly, before anything was sent. Stores code and place, writes the log line and
/// the status files, shows the message and forgets the command file, as RunErrorEnd does;
/// the process goes on (no exit is requested, and a later failure runs its error end again).
void RunErrorEndKeepingRun(Session& session, const Failure& failure) noexcept;

/// For exceptions that are not a Failure (out of memory, a thread that cannot start):
/// the error end with ErrorCode 100 ("Interni chyba - chyba interni funkce"), place 900.
void RunErrorEnd(Session& session, const std::exception& unexpected) noexcept;

/// Place of the error end of an exception that is not a Failure.
inline constexpr std::uint32_t kUnexpectedFailurePlace = 900;

}  // namespace kaskom
