// The start-up of kaskom: from argv to the exit code.
//
// Order: check the system (uname), parse the command line (--help, --version, --ports,
// --verify-journal and --status end here, as does windowed mode in a program without a
// window, before anything is written), take the program directory's
// lock (core/program_dir_lock.h; held to the end), set the run's defaults, read
// KASKOM.INI, print the settings when Debug asks for it, run a single-action mode (/time,
// /firmware, /find, /cardfind) when one was asked for, otherwise start the command file's
// transfer, write the missing built-in command files and wait for the run to end through
// session.exit. A failure on this thread ends through the error end like one on a worker.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace kaskom {

struct Session;
struct Settings;
class HeadlessOutput;

/// A single-action mode: returns the process exit code. Empty: not part of this build.
using SingleAction = std::function<int(Session&)>;

struct SingleActions {
    SingleAction time;      ///< /time: set the register's clock (exit 0)
    SingleAction firmware;  ///< /firmware: read the firmware version (exit 0, 1 on failure)
    SingleAction find;      ///< /find: search the serial ports (exit 99 found, 0 not)
    SingleAction cardFind;  ///< /cardfind, /hledejkartu: locate the SD card (drive number)
};

/// Called once the command line is parsed and before anything is written; may replace the
/// process (the hand-over to the window, app/handover.h). Empty: none.
using HandOver = std::function<void(Session&, std::span<const std::string>)>;

/// Runs the program; returns its exit code. `headless` (may be null) gets the status echo
/// switched on when Debug or RawDebug is set.
int RunProgram(Session& session, std::span<const std::string> args, const SingleActions& actions,
               HeadlessOutput* headless, const HandOver& handOver = {});

// The steps shared with the window's start-up.

/// False when the operating system cannot be identified (uname fails).
bool SystemKnown();
/// The defaults of a fresh run before the INI file is read.
void SetRunDefaults(Settings& s);
/// The run's defaults, then KASKOM.INI over them. Raises what reading the INI file raises.
void ReadRunSettings(Session& session);
/// Runs the start of a run (`start`, which sets `transferReached` once the command file's
/// transfer is started). When it raises, runs the error end and then, when the transfer was
/// reached, writes the missing built-in command files (the utilities need them on the next
/// start). True when `start` returned normally.
bool StartOrEndWithError(Session& session, const std::function<void(bool& transferReached)>& start);
/// "Soubor .ini neexistuje." and the settings read, on the status screen when Debug is on.
void PrintSettingsIfDebug(Session& session);
/// Runs the single-action mode asked for and returns its exit code; -1 when none was asked
/// for. Raises what the action raises.
int RunSingleAction(Session& session, const SingleActions& actions);

}  // namespace kaskom
