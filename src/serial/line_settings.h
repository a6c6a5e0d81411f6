// The line settings of Settings in terminal form (speed, character size, parity, stop bits,
// flow control), raw mode.
//
// SerialPort applies the result to its device; kept apart so that the mapping can be checked
// without a device (a pseudo-terminal ignores character size and parity).
#pragma once

#include <termios.h>

#include "core/settings.h"

namespace kaskom {

/// Turns `tio` into raw mode with the line settings of `settings`. False, leaving `tio`
/// unusable, when a setting has no terminal form: a speed without a constant (128000,
/// 256000), data bits outside 5 to 8, parity above 4, stop bits above 2.
bool LineTermios(const Settings& settings, termios& tio);

}  // namespace kaskom
