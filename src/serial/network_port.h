// NetworkConnection: the socket of a network port (a serial device server) and the Telnet
// COM-PORT-OPTION spoken over it.
//
// Principles of operation: SerialPort keeps everything a port does (time-outs, the byte
// trace, the block protocol's view of it) and hands the device work to this class when the
// port names "rfc2217://HOST:PORT" or "tcp://HOST:PORT". Open resolves the host, connects and,
// with RFC 2217, agrees the COM-PORT-OPTION with the server and purges its buffers, all before
// one deadline. ApplyLineSettings sends speed, data size, parity, stop size and flow control
// and waits for the server to confirm the speed (a local port checks the speed it runs at the
// same way). Control lines (DTR, RTS) are sent without waiting: a server that does not
// confirm one within kControlAnswerTime is only noted (a pseudo-terminal behind a server
// cannot set DTR), and the job goes on. Reads and writes move the line's bytes with IAC
// escaping undone and done; raw TCP moves them as they are.
//
// Every wait blocks on its deadline and on the stop descriptor given at construction (-1:
// none) together: once that descriptor is readable, waits return at once, Open fails with
// ECANCELED, reads return nothing and writes fail. A connection the server closed or reset
// behaves as a dead line: reads take their whole time-out and return nothing, writes fail.
//
// Failures are reported by result with errno set; Problem() adds a text where errno cannot
// say it (an unknown host, a server that refuses RFC 2217). Nothing here raises.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "serial/network_address.h"
#include "serial/rfc2217.h"

namespace kaskom {

struct Settings;

class NetworkConnection {
  public:
    using Clock = std::chrono::steady_clock;
    /// Receives the notes a person sees with /d (an unconfirmed control line).
    using Note = std::function<void(std::string_view)>;

    static constexpr auto kControlAnswerTime = std::chrono::milliseconds(1000);

    NetworkConnection(NetworkAddress address, int stopFd, Note note);
    ~NetworkConnection();
    NetworkConnection(const NetworkConnection&) = delete;
    NetworkConnection& operator=(const NetworkConnection&) = delete;

    /// Resolves and connects by `connectDeadline`, then (RFC 2217) negotiates and purges by
    /// `answerDeadline` counted from the connection. False with errno and Problem() set.
    bool Open(Clock::time_point connectDeadline, std::chrono::milliseconds answerTime);
    /// Sends the line settings (and RTS on, as a local port raises it, unless hardware flow
    /// control drives it); true when the server confirmed the speed before `deadline`.
    /// Raw TCP: true, the server is set up already. False (errno EINVAL) for settings the
    /// protocol cannot express.
    bool ApplyLineSettings(const Settings& settings, Clock::time_point deadline);
    /// One stop bit for 1, two otherwise; not waited for.
    void SetStopBits(int count);
    /// A SetControl value (com_control::kDtrOn ...); not waited for.
    void SetControl(std::uint8_t value);
    /// Writes all of `bytes` by `deadline`. False on failure; `timedOut` tells whether the
    /// deadline passed first.
    bool Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline, bool& timedOut);
    /// Up to out.size() bytes of the line; 0 when none came by `deadline`.
    std::size_t Read(std::span<std::uint8_t> out, Clock::time_point deadline);

    const std::string& Problem() const { return problem_; }
    /// True once a wait saw the stop descriptor readable.
    bool Stopped() const { return stopped_; }

  private:
    enum class Wait { Ready, TimedOut, Stopped, Failed };

    struct PendingControl {
        std::uint8_t value;
        Clock::time_point deadline;
    };

    bool Connect(Clock::time_point deadline);
    bool Negotiate(Clock::time_point deadline);
    /// Reads and decodes once, waiting until `deadline`. False when nothing came.
    bool Receive(Clock::time_point deadline);
    /// Receives until `done()` holds or the deadline passes; false then.
    bool ReceiveUntil(const std::function<bool()>& done, Clock::time_point deadline);
    void HandleEvents();
    void HandleAnswer(std::uint8_t command, std::span<const std::uint8_t> value);
    void CheckControls(Clock::time_point now);
    /// Sends protocol bytes at once (best effort; a failing socket shows on the next read).
    void SendNow(std::span<const std::uint8_t> bytes);
    void SendRequest(ComPortCommand command, std::span<const std::uint8_t> value);
    Wait WaitFor(short events, Clock::time_point deadline);
    std::string Url() const;

    NetworkAddress address_;
    int stopFd_;
    Note note_;
    int fd_ = -1;
    bool dead_ = false;
    bool stopped_ = false;
    std::string problem_;
    TelnetDecoder decoder_;
    TelnetOptions options_;
    std::vector<std::uint8_t> data_;  ///< line bytes received and not yet read
    std::size_t dataPos_ = 0;
    std::vector<TelnetEvent> events_;
    std::vector<PendingControl> pending_;
    std::uint32_t confirmedBaud_ = 0;
    bool purgeConfirmed_ = false;
};

}  // namespace kaskom
