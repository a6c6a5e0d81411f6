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
// ECANCELED, reads return nothing and writes fail. Every loop that reads looks at the clock
// after each read, so a server that never stops sending cannot hold a wait past its
// deadline. A connection the server closed or reset behaves as a dead line: reads take
// their whole time-out and return nothing, writes fail.
//
// While the connection is negotiated (Open, ApplyLineSettings) the line's bytes that arrive
// are kept up to kNegotiationDataLimit; a server that sends more is not negotiating (a raw
// port named as rfc2217://) and the open fails at once. Close ends the connection
// gracefully: it makes sure that the server has taken every byte written (with RFC 2217 the
// answer to a query sent behind them, or the server's end of the connection once ours is
// shut after a short settling time), reading and dropping what still arrives, and only then
// closes the socket, so that neither a reset nor the end of the connection overtaking them
// makes the server drop the last bytes (the closing EOT, a modem's "ath").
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
    /// Line bytes kept while negotiating; more means the server is not negotiating.
    static constexpr std::size_t kNegotiationDataLimit = 4096;
    /// How long Close lets the last bytes settle at the server before it ends its side of
    /// the connection.
    static constexpr auto kCloseSettle = std::chrono::milliseconds(20);
    /// How long Close still waits for the server's end of the connection once the server
    /// has answered the closing query.
    static constexpr auto kCloseLinger = std::chrono::milliseconds(500);

    NetworkConnection(NetworkAddress address, int stopFd, Note note);
    /// Closes the socket at once (Close first for a graceful end).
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

    /// Ends the connection gracefully (see above), by `deadline` or the stop. True when the
    /// server confirmed every byte written; false with Problem() saying why otherwise (a
    /// connection the server had closed or reset before, no confirmation by the deadline,
    /// the stop). The socket is closed either way.
    bool Close(Clock::time_point deadline);

    const std::string& Problem() const { return problem_; }
    /// True once a wait saw the stop descriptor readable.
    bool Stopped() const { return stopped_; }

  private:
    enum class Wait { Ready, TimedOut, Stopped, Failed };
    /// What becomes of the line's bytes that arrive: capped, kept for Read, dropped.
    enum class Phase { Negotiating, Open, Closing };

    struct PendingControl {
        std::uint8_t value;
        Clock::time_point deadline;
    };

    bool Connect(Clock::time_point deadline);
    bool Negotiate(Clock::time_point deadline);
    /// Reads and decodes once, waiting until `deadline`. False when nothing came.
    bool Receive(Clock::time_point deadline);
    /// Receives until `done()` holds or the deadline passes (looked at after every read);
    /// false then, and at once when the server floods the negotiation.
    bool ReceiveUntil(const std::function<bool()>& done, Clock::time_point deadline);
    /// Keeps, caps or drops the line bytes just received, by phase_.
    void BoundData();
    /// Why a negotiation step that waited for `answer` failed; errno set to match.
    void NegotiationFailed(const char* answer);
    /// Raw TCP's confirmation when the server keeps its end open: its system acknowledged
    /// every byte sent.
    bool AllAcknowledged() const;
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
    bool serverEnded_ = false;  ///< the server ended the connection in order (not a reset)
    bool stopped_ = false;
    bool flooded_ = false;  ///< more than kNegotiationDataLimit bytes came while negotiating
    Phase phase_ = Phase::Negotiating;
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
