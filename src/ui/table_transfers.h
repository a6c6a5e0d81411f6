// Table transfers: the table window's "Načíst z pokladny" and "Odeslat do pokladny".
//
// Both are ordinary transfers of a command file, run as a job of the window: the job writes
// a small command file of its own into the program directory ("tabread.cmx" reads a register
// file by its code, "tabsend.cmx" sends a data file) and runs it as the utilities run theirs,
// so the transfer has its log line, its status files and the job bar's "Zrušit" as any job.
// The command file's header line (terminal, port, speed, log) is the one of "fdsu.cmx", the
// utilities' own command file that "Nastav číslo portu" keeps up to date: the window's port.
// Data files of command files live in the program directory, so only a table there can
// travel; TableTransferName says whether one can and under which name.
//
//   const std::string name = TableTransferName(programDir, "/dir/P_PLU.dat");  // "P_PLU"
//   // on the job's thread:
//   ReadTableFromRegister(session, name, "11");
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kaskom {

struct Session;

/// The command files the table writes.
inline constexpr std::string_view kTableReadCommandFile = "tabread.cmx";
inline constexpr std::string_view kTableSendCommandFile = "tabsend.cmx";
/// How long a table transfer may take (a full PLU file at 9600 Bd takes about an hour).
inline constexpr std::chrono::milliseconds kTableTransferTimeout = std::chrono::hours(3);

/// The data name a command file gives `path` (its name without ".dat"), or empty when a
/// command file cannot name it: it is not in `programDir`, its name has no ".dat" extension
/// or holds a further "." or "xxxx", or it is longer than a command's data name may be.
std::string TableTransferName(std::string_view programDir, std::string_view path);

/// The header line of the table's command files: the first line of "fdsu.cmx" in the
/// program directory, or the built-in one when that file is missing or has no line end.
std::string TableCommandHeader(Session& session);

/// The outcome of a table transfer, as RunBuiltInCommandFile gives it.
enum class TableTransferOutcome { Done, Stopped, Failed };

/// Reads the register's file `fileCode` ("11") into `name`.dat and `name`.fds (job thread,
/// under the directory's lock). Raises what writing the command file raises (89, 30).
TableTransferOutcome ReadTableFromRegister(Session& session, std::string_view name,
                                           std::string_view fileCode);
/// Sends `name`.dat with its `name`.fds to the register (job thread, under the lock).
TableTransferOutcome SendTableToRegister(Session& session, std::string_view name);

}  // namespace kaskom
