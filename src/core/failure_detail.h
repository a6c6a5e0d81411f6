// FailureDetail: the line that tells a person at a terminal what failed.
//
// The message of the error end ("Chyba 92, 1, LastError 13. Chyba otevreni COMu") is what
// callers have always seen and stays as it is. For a person at a terminal (or with /d) the
// error end adds one line that names the failing file or device with its path, the system's
// reason, the code and place and the table's text, and what to do: the raise site's own
// advice, or for a port that did not open (92: a missing device, a refused or unreachable
// network address) and a register that did not answer (38) the usual remedies:
//
//   COM1 /dev/ttyUSB0: Permission denied (error 92, place 1: Chyba otevreni COMu); ...
//
// The system's reason is only given with a subject: without one, errno may belong to an
// earlier, harmless call.
#pragma once

#include <string>
#include <string_view>

namespace kaskom {

class Failure;

/// The detail line of a failure, without the "kaskom: " prefix. Never raises.
std::string FailureDetail(const Failure& failure);

/// The same inside a run: `link` ("COM1 /dev/ttyUSB0", empty when no port is open) stands
/// in for a missing subject, and `command` ("/20-00/D6/;P_TAX of tax.cmd", empty outside a
/// command) is named at the end: "...; command /20-00/D6/;P_TAX of tax.cmd".
std::string FailureDetail(const Failure& failure, std::string_view link, std::string_view command);

/// `path` as a person should see it in a failure line: a relative path (the program
/// directory is the current one) gets the current directory in front.
std::string ShownPath(std::string_view path);

}  // namespace kaskom
