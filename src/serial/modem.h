// The dial-up modem between the serial port and the register: dialling and hanging up.
//
// With ModemUse on, opening the port first makes sure a carrier is present (DialModem) and
// closing it hangs up when the command asked for it (HangUpModem); "/97-00/" hangs up on its
// own (HangUpCommand). The modem is spoken to in Hayes commands over the same line. All
// waits go through a LineWait so that tests can run them on a virtual clock.
#pragma once

#include <string_view>

#include "serial/line_wait.h"
#include "serial/openable_line.h"

namespace kaskom {

struct Session;

/// True when ModemNumber can go into the dial command as it is: printable ASCII without
/// ";" (which would return the modem to command mode for whatever follows).
bool IsSafeModemNumber(std::string_view number);

/// True when a carrier is present, already or after dialling ModemNumber and waiting up to
/// ModemWait seconds. A number that could carry further modem commands is not dialled.
bool DialModem(Session& session, SerialLine& line, const LineWait& wait);

/// "+++", a second of silence, "ath\r". Raises 93 (place 2 or 3) when a write fails.
void HangUpModem(SerialLine& line, const LineWait& wait);

/// The same sequence for the error end: failures are ignored.
void HangUpModemQuietly(SerialLine& line, const LineWait& wait) noexcept;

/// The special command "/97-00/": no dialling any more in this run, open the port (without
/// checking the result) and hang up. The port stays open.
void HangUpCommand(Session& session, OpenableLine& port, const LineWait& wait);

}  // namespace kaskom
