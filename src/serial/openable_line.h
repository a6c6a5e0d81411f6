// OpenableLine: a SerialLine that its user opens and closes itself.
//
// The transfer operations open the port lazily before a session and close it afterwards
// unless the command keeps the connection; the modem's hang-up command opens it without
// dialling. SerialPort is the real device; tests put a scripted line in its place.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "serial/serial_line.h"

namespace kaskom {

class OpenableLine : public SerialLine {
  public:
    /// Opens and configures the line (dialling first when a modem is in use). False when
    /// the device is absent, busy or refuses the line settings; raises 93/1 when the line
    /// opened but dialling the modem failed.
    virtual bool OpenPort() = 0;
    /// Closes the line (hanging the modem up first when that was requested: a hang-up
    /// sequence that cannot be sent raises 93/2 or 93/3). A network port raises 9/4 when its
    /// server does not confirm the last bytes, and the job's stop when it is stopped.
    virtual void ClosePort() = 0;
    /// True between a successful OpenPort and ClosePort.
    virtual bool PortOpen() const = 0;
    /// The ports a register search tries, in order. This default: COM1 to COM99.
    virtual std::vector<std::uint32_t> SearchedPortNumbers() {
        std::vector<std::uint32_t> numbers(99);
        std::iota(numbers.begin(), numbers.end(), 1u);
        return numbers;
    }
    /// The device the last OpenPort tried to open, for a person reading an error; empty when
    /// unknown or when the port names no device.
    virtual std::string DevicePath() const { return {}; }
    /// Why the last OpenPort failed where errno cannot say it (a network port's unknown
    /// host, a refused modem); empty otherwise.
    virtual std::string OpenProblem() const { return {}; }
    /// Why the last OpenPort had no device: "KASKOM_COM1=" when an empty value switched the
    /// port off; empty when nothing named one (and none is present).
    virtual std::string SwitchedOffBy() const { return {}; }
};

}  // namespace kaskom
