// SerialLine: what the block protocol, the modem and the register search need of a port.
//
// Principles of operation: the line is opened and configured by its owner (SerialPort on a
// real device, a scripted line in tests). Reads take one byte at a time and wait at most the
// read time-out last set with SetReadTimeout (plus the per-byte allowance of the speed);
// writes send a whole string or fail. Operations report by their result and the caller
// decides which error that is, with two exceptions: a wait that sees the job's stop request
// raises the stop (the job leaves), and while a port traces its bytes to a file (RawDebug),
// WriteBytes and ReadByte raise 26/4 (26/5 when nothing was stored) when the trace cannot
// be written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kaskom {

/// Modem status bits.
inline constexpr std::uint32_t kModemCts = 0x10;
inline constexpr std::uint32_t kModemDsr = 0x20;
inline constexpr std::uint32_t kModemRi = 0x40;
inline constexpr std::uint32_t kModemRlsd = 0x80;

class SerialLine {
  public:
    virtual ~SerialLine() = default;

    /// Applies speed, data bits, parity, stop bits and flow control from Settings.
    /// Returns false when the device refuses them (for instance the speed).
    virtual bool ApplyLineSettings() = 0;
    /// 1: one stop bit; any other count: two.
    virtual void SetStopBits(int count) = 0;
    /// Read constant for the next reads, in milliseconds.
    virtual void SetReadTimeout(std::uint32_t ms) = 0;
    /// Writes the whole string. False on failure; WriteTimedOut() tells whether the write
    /// could not finish within its deadline.
    virtual bool WriteBytes(std::span<const std::uint8_t> bytes) = 0;
    virtual bool WriteTimedOut() const = 0;
    /// One byte, or nothing when none arrived within the read time-out.
    virtual std::optional<std::uint8_t> ReadByte() = 0;
    /// Discards whatever has already arrived.
    virtual void FlushInput() = 0;
    virtual void SetDtr() = 0;
    virtual void ClearDtr() = 0;
    /// The modem status bits, or nothing when the device has no modem lines.
    virtual std::optional<std::uint32_t> ModemStatus() = 0;
};

}  // namespace kaskom
