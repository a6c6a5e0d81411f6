// SerialPort: one RS232 port (COM1 to COM99) on a Linux terminal device.
//
// Principles of operation: COMn is the device that port_names.h resolves (KASKOM_COMn, a
// "comN" line of KASKOM.INI, else the n-th present port). OpenPort opens it exclusively (TIOCEXCL
// and flock: a port held by another process counts as busy and the open fails at once), puts it in
// raw mode with the line settings of Settings, raises DTR and, with a modem configured, dials.
// Reads hand out one byte at a time and block on one deadline each: the read constant of
// SetReadTimeout plus the per-byte allowance 19200 / BaudRate. Every wait (reads, writes,
// pauses) also watches the stop request of the session's job and raises when it is set. Writes are
// non-blocking underneath and fail when the whole string cannot be handed to the device before the
// write deadline (WriteTimedOut then tells so). With RawDebug every byte sent or received
// is copied to "rsdata" while the trace is started. The descriptor is owned: destroying an
// open SerialPort closes it the way ClosePort does, without raising.
//
// Modem-line calls fail on a pseudo-terminal: DTR changes are then no-ops and ModemStatus
// returns nothing, as on a port without those lines.
//
// A port named "rfc2217://HOST:PORT" or "tcp://HOST:PORT" is a network port: the same
// time-outs, trace and protocol run over a NetworkConnection (network_port.h) instead of a
// device. It has no modem lines and no line-error counts; a modem is refused on it. Closing
// it waits (3 s at most, or until the job's stop) until the server has taken every byte
// written, as a local port's device sends out what it holds after the close; ClosePort
// raises 9, place 4, naming the port, when the server does not confirm them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/file_system.h"
#include "core/program_file.h"
#include "serial/line_wait.h"
#include "serial/openable_line.h"

namespace kaskom {

struct Session;
class StopRequest;
class NetworkConnection;

/// The five time-out values of a port, in milliseconds.
struct PortTimeouts {
    std::uint32_t ReadInterval = 0;
    std::uint32_t ReadMultiplier = 0;  ///< per byte read
    std::uint32_t ReadConstant = 0;
    std::uint32_t WriteMultiplier = 0;  ///< per byte written
    std::uint32_t WriteConstant = 0;

    bool operator==(const PortTimeouts&) const = default;
};

/// The time-outs set while a port is being opened.
PortTimeouts OpeningTimeouts(std::uint32_t baudRate);
/// The time-outs set by SetReadTimeout(ms).
PortTimeouts ReadTimeouts(std::uint32_t ms, std::uint32_t baudRate);

/// Line-error bits reported after a failed write ("<CE-%u>").
inline constexpr std::uint32_t kLineErrorRxOverflow = 0x01;
inline constexpr std::uint32_t kLineErrorOverrun = 0x02;
inline constexpr std::uint32_t kLineErrorParity = 0x04;
inline constexpr std::uint32_t kLineErrorFrame = 0x08;
inline constexpr std::uint32_t kLineErrorBreak = 0x10;

class SerialPort final : public OpenableLine {
  public:
    /// `wait`: the line's pauses; empty: they sleep unless the session's job is stopped
    /// (the modem's hang-up on closing sleeps its pauses out even then).
    explicit SerialPort(Session& session, LineWait wait = {});
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool OpenPort() override;
    void ClosePort() override;
    bool PortOpen() const override { return device_ || network_ != nullptr; }
    /// The ports that name a device (KnownPorts), each device tried once.
    std::vector<std::uint32_t> SearchedPortNumbers() override;
    std::string DevicePath() const override { return devicePath_; }
    std::string OpenProblem() const override { return openProblem_; }
    std::string SwitchedOffBy() const override { return switchedOffBy_; }

    bool ApplyLineSettings() override;
    void SetStopBits(int count) override;
    void SetReadTimeout(std::uint32_t ms) override;
    bool WriteBytes(std::span<const std::uint8_t> bytes) override;
    bool WriteTimedOut() const override { return writeTimedOut_; }
    std::optional<std::uint8_t> ReadByte() override;
    void FlushInput() override;
    void SetDtr() override;
    void ClearDtr() override;
    std::optional<std::uint32_t> ModemStatus() override;

    /// Creates "rsdata" (replacing an old one) and copies the traffic to it while RawDebug
    /// is on, until StopRawTrace.
    void StartRawTrace();
    void StopRawTrace();
    /// Stops the trace after a failure: what was traced is kept, nothing raises.
    void AbandonRawTrace() noexcept;
    /// ClosePort for the error end: hangs up when that was asked, ignores every failure.
    void CloseQuietly() noexcept;

    const PortTimeouts& Timeouts() const { return timeouts_; }

  private:
    /// How Release leaves a network port.
    enum class Ending {
        Graceful,  ///< waits until the server took every byte (bounded, stop-aware)
        Abrupt,    ///< closes the socket at once (a server that did not take the settings)
    };

    /// Opens the terminal device `path` exclusively into device_. False with errno set.
    bool OpenDevice(const std::string& path);
    /// Connects the network port `url` (serial_port_network.cpp). False with errno set and
    /// openProblem_ saying why where errno cannot.
    bool ConnectNetwork(const std::string& url);
    /// ClosePort of a network port (serial_port_network.cpp): the graceful end, raising the
    /// stop when the job is stopped and 9/4 when the server did not confirm the last bytes.
    void CloseNetwork();
    /// Drops DTR (unless NoDtr) and ends the connection gracefully; true when the server
    /// confirmed every byte.
    bool EndConnection() noexcept;
    /// Closes the port without raising: DTR dropped unless NoDtr, unread input discarded.
    void Release(Ending ending = Ending::Graceful) noexcept;
    int Fd() const { return device_.Get(); }
    /// Line errors counted since the last query, as line-error bits; 0 when unknown.
    std::uint32_t TakeLineErrors();
    bool FillInput();
    /// The stop request of the session's job, which every wait of the port observes.
    const StopRequest& Stop() const;
    void Trace(std::span<const std::uint8_t> bytes);

    Session& session_;
    LineWait wait_;
    /// The hang-up's pauses when the port is given up: a stopped job still hangs the modem
    /// up, or the call would stay open.
    LineWait hangUpWait_;
    FileDescriptor device_;  ///< the terminal device while a local port is open
    std::unique_ptr<NetworkConnection> network_;  ///< set while a network port is open
    std::string devicePath_;
    std::string openProblem_;
    std::string switchedOffBy_;
    bool markedExclusive_ = false;  ///< this process set the port's TIOCEXCL mark
    PortTimeouts timeouts_;
    bool writeTimedOut_ = false;
    std::array<std::uint8_t, 256> input_{};
    std::size_t inputPos_ = 0;
    std::size_t inputEnd_ = 0;
    std::array<std::uint32_t, 5> errorCounts_{};  ///< overflow, overrun, parity, frame, break
    ProgramFile rawTrace_;
};

}  // namespace kaskom
