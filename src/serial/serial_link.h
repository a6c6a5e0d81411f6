// The serial link as the transfer worker sees it.
//
// MakeSerialLink gives the worker the LinkOperations of one serial command-file run. The
// object owns the SerialPort for the whole run, so that a command with KeepConnection
// ("/21-...") leaves it open for the next one; it creates "rsdata" at the start when RawDebug
// is on and closes it at the end, performs each command through PerformSerialCommand, and
// on a failure releases the port (hanging up when that was asked) without raising.
#pragma once

#include <memory>

#include "link/link_operations.h"
#include "serial/line_wait.h"

namespace kaskom {

struct Session;

std::unique_ptr<LinkOperations> MakeSerialLink(Session& session);

/// The same with the pauses going through `wait` (tests).
std::unique_ptr<LinkOperations> MakeSerialLinkWithWait(Session& session, LineWait wait);

}  // namespace kaskom
