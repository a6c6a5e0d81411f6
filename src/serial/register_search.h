// The register search: which COM port, line speed and terminal number a register answers at.
//
// Every port from COM1 to COM99 that opens is tried at several speeds with a short enquiry;
// the first ACK wins. The search leaves PortNumber, BaudRate, TerminalNumber and
// TerminalText of Settings at the values found (or the last ones tried). On success
// ReportFound reads the register's status into "sts.dat", reports the values and writes them
// into the command files through session.transfer.writeFoundValues (when one is plugged in). The
// search always leaves the port closed.
//
// With /find (RunFindMode) nothing is asked or shown: the verdict goes into the file "find"
// ("ANO" or "NE" and CR LF) in the current directory, where the calling program looks for
// it, and the exit code is 99 (found) or 0.
#pragma once

#include <cstdint>

#include "serial/line_wait.h"

namespace kaskom {

struct Session;
class OpenableLine;

/// Terminal 1 on every port at 19200, 38400, 9600, 4800 and 57600 baud, two enquiries each
/// (400 and 500 ms for the answer), DTR raised before and dropped after a silent attempt.
/// `wait` makes the 150 ms pause for DTR to settle. Returns true when found.
bool FindRegister(Session& session, OpenableLine& port, const LineWait& wait);

/// The menu entry "Terminál 1": FindRegister, and a message box when nothing answered.
bool FindRegisterFromMenu(Session& session, OpenableLine& port, const LineWait& wait);

/// Terminals 1 to `highestTerminal` on every port, 57600 down to 4800 baud, one enquiry
/// each (250 ms). Asks first; any answer but Yes counts as not found. Returns true when found.
bool FindRegisterTerminals(Session& session, OpenableLine& port, std::uint32_t highestTerminal);

/// After a register answered: status into "sts.dat" (log "era.log"), the report line, and,
/// when the user agrees (always with /find), the values written into the command files.
void ReportFound(Session& session, OpenableLine& port);

/// The /find mode: deletes "find", searches (twice when the first search finds nothing) on
/// the machine's ports and returns the exit code: 99 found, 0 not found.
int RunFindMode(Session& session);

/// The same on a given port object (tests).
int RunFindModeOn(Session& session, OpenableLine& port, const LineWait& wait);

/// Name of the verdict file of /find, relative to the current directory.
inline constexpr const char* kFindVerdictFile = "find";

}  // namespace kaskom
