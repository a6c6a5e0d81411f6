/*
 * Holds one TCP connection to a serial device server, either as raw bytes or as Telnet with the
 * RFC 2217 COM-PORT-OPTION. Failures set errno and often problem_. Open connects and, for RFC
 * 2217, negotiates the option and purges the server's buffers; ApplyLineSettings sends the line
 * settings and waits for the baud rate to come back; Write, Read and Close follow. Every incoming
 * chunk passes through Receive, which decodes it and dispatches option replies and server answers
 * whichever call is waiting. The flags stopped_, dead_, serverEnded_ and flooded_ carry over
 * between calls, and the stop descriptor ends every wait.
 */
#include "serial/network_port.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "core/settings.h"
#include "core/text_format.h"
#include "serial/host_lookup.h"
#include "serial/wait_ready.h"

namespace kaskom {
namespace {

// Each recv reads at most this many bytes into a stack buffer.
constexpr std::size_t kReceiveChunk = 4096;
/// Flow-control bits of Settings::FlowControl.
constexpr std::uint8_t kFlowRtsCts = 0x02;
constexpr std::uint8_t kFlowXonXoff = 0x04;
/// SET-BAUDRATE with the value 0 asks the server for the speed it runs at.
constexpr std::array<std::uint8_t, 4> kBaudRateQuery = {0, 0, 0, 0};

// Used only to word the notes about control answers.
const char* ControlName(std::uint8_t value) {
    switch (value) {
        case com_control::kDtrOn:
            return "DTR on";
        case com_control::kDtrOff:
            return "DTR off";
        case com_control::kRtsOn:
            return "RTS on";
        case com_control::kRtsOff:
            return "RTS off";
        default:
            return "a control setting";
    }
}

/// DTR values (7 to 9) and RTS values (10 to 12) each form a group; an answer in the group
/// answers the request.
int ControlGroup(std::uint8_t value) {
    // Worked out: 7, 8 and 9 all give 2; 10 and 12 both give 3. So an answer of "DTR off" matches
    // a pending "DTR on".
    return (value - 1) / 3;
}

/// RFC 2217 parity values: none 1, odd 2, even 3, mark 4, space 5.
std::uint8_t ParityValue(std::uint8_t parity) {
    return static_cast<std::uint8_t>(parity + 1);
}

/// RFC 2217 stop sizes: one 1, two 2, one and a half 3.
std::uint8_t StopSizeValue(std::uint8_t stopBits) {
    // Settings code 0 (one stop bit) gives 1, code 1 (one and a half) gives 3, and code 2 gives 2.
    return stopBits == 0 ? 1 : stopBits == 1 ? 3 : 2;
}

// When both bits are set, as in 0x06, hardware flow control wins.
std::uint8_t FlowValue(std::uint8_t flowControl) {
    if (flowControl & kFlowRtsCts) return com_control::kHardwareFlowControl;
    if (flowControl & kFlowXonXoff) return com_control::kXonXoffFlowControl;
    return com_control::kNoFlowControl;
}

}  // namespace

NetworkConnection::NetworkConnection(NetworkAddress address, int stopFd, Note note)
    : address_(std::move(address)), stopFd_(stopFd), note_(std::move(note)) {}

// The saved errno is put back, so destroying a failed connection keeps the error the caller is
// about to read.
NetworkConnection::~NetworkConnection() {
    if (fd_ < 0) return;
    const int error = errno;
    ::close(fd_);
    errno = error;
}

std::string NetworkConnection::Url() const {
    const bool v6 = address_.host.find(':') != std::string::npos;
    return Sprintf("%s://%s%s%s:%u", std::string(SchemeName(address_.scheme)).c_str(),
                   v6 ? "[" : "", address_.host.c_str(), v6 ? "]" : "", address_.port);
}

// Once a stop is seen, stopped_ stays set, and every later wait returns Stopped without polling.
NetworkConnection::Wait NetworkConnection::WaitFor(short events, Clock::time_point deadline) {
    if (stopped_) return Wait::Stopped;
    switch (WaitReady(fd_, events, stopFd_, deadline)) {
        case WaitOutcome::Ready:
            return Wait::Ready;
        case WaitOutcome::TimedOut:
            return Wait::TimedOut;
        case WaitOutcome::Stopped:
            stopped_ = true;
            return Wait::Stopped;
        case WaitOutcome::Failed:
            break;
    }
    return Wait::Failed;
}

// The phase becomes Negotiating first, so data arriving during negotiation is bounded by
// BoundData. The answer time counts from the end of the connect.
bool NetworkConnection::Open(Clock::time_point connectDeadline,
                             std::chrono::milliseconds answerTime) {
    problem_.clear();
    phase_ = Phase::Negotiating;
    if (!Connect(connectDeadline)) return false;
    if (address_.scheme == NetworkScheme::RawTcp) {
        phase_ = Phase::Open;
        return true;
    }
    return Negotiate(Clock::now() + answerTime);
}

// On failure errno tells the cause: ECANCELED for a stop, ETIMEDOUT for the deadline, 0 with
// problem_ set for an unknown host. All addresses share one deadline.
bool NetworkConnection::Connect(Clock::time_point deadline) {
    const AddressList addresses = LookUpHost(address_.host, address_.port, deadline, stopFd_);
    if (addresses.status == EAI_SYSTEM) {
        errno = addresses.systemError;
        if (errno == ECANCELED) stopped_ = true;
        if (errno == ETIMEDOUT) problem_ = "looking the host up took too long";
        return false;
    }
    if (addresses.status != 0) {
        problem_ = Sprintf("host \"%s\" not found: %s", address_.host.c_str(),
                           ::gai_strerror(addresses.status));
        errno = 0;
        return false;
    }
    // Each failed address overwrites this value, so errno ends with the last failure seen.
    int error = ECONNREFUSED;
    for (const addrinfo* a = addresses.first.get(); a != nullptr; a = a->ai_next) {
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ < 0) {
            error = errno;
            continue;
        }
        // A non-blocking connect rarely completes at once; when it does, this socket is kept as it
        // is.
        if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) break;
        error = errno;
        // The connect is still in progress. Once the socket turns writable, SO_ERROR gives its
        // outcome, and 0 means connected.
        if (error == EINPROGRESS) {
            const Wait wait = WaitFor(POLLOUT, deadline);
            socklen_t size = sizeof error;
            if (wait == Wait::Ready &&
                ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
                break;
            }
            if (wait == Wait::TimedOut) error = ETIMEDOUT;
            if (wait == Wait::Stopped) error = ECANCELED;
        }
        ::close(fd_);
        fd_ = -1;
        // A time-out or a stop ends the whole search, since the deadline is common. A refused or
        // failed address moves on to the next one.
        if (error == ETIMEDOUT || error == ECANCELED) break;
    }
    if (fd_ < 0) {
        errno = error;
        return false;
    }
    // Every byte of the block protocol goes out at once: a lone ACK must not wait for the
    // acknowledgement of the previous segment.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

// Both steps share one deadline. The refusal check comes before the agreement check, so a server
// that declines the option gets its own message even though the wait also counts as done.
bool NetworkConnection::Negotiate(Clock::time_point deadline) {
    SendNow(options_.OpeningRequests());
    const bool agreed = ReceiveUntil(
        [this] { return options_.ComPortAgreed() || options_.ComPortRefused(); }, deadline);
    if (options_.ComPortRefused()) {
        problem_ = "the server refuses the COM-PORT-OPTION (it is no RFC 2217 server)";
        errno = 0;
        return false;
    }
    if (!agreed) {
        NegotiationFailed("the RFC 2217 negotiation");
        return false;
    }
    // The purge answer handler throws away everything received so far and sets purgeConfirmed_;
    // this wait ends on that flag.
    SendRequest(ComPortCommand::PurgeData, std::array{kPurgeBothBuffers});
    if (!ReceiveUntil([this] { return purgeConfirmed_; }, deadline)) {
        NegotiationFailed("the purge of its buffers");
        return false;
    }
    return true;
}

// A stop leaves errno at ECANCELED and problem_ unchanged. Otherwise errno is 0, and the text
// names the first cause found: flooding, then a lost connection, then silence.
void NetworkConnection::NegotiationFailed(const char* answer) {
    errno = stopped_ ? ECANCELED : 0;
    if (stopped_) return;
    if (flooded_) {
        problem_ = Sprintf(
            "the server sends data instead of answering %s (more than %zu bytes): is it a "
            "raw TCP port (tcp://)?",
            answer, kNegotiationDataLimit);
    } else if (dead_) {
        problem_ = serverEnded_
                       ? "the server closed the connection (is another client on the port?)"
                       : "the server reset the connection";
    } else {
        problem_ = Sprintf("the server did not answer %s in time", answer);
    }
}

// The ranges are checked for both schemes. Raw TCP sends nothing, because its server is set up
// beforehand. Only the baud answer is awaited: answers to the other requests reach HandleAnswer's
// default case and are dropped.
bool NetworkConnection::ApplyLineSettings(const Settings& settings, Clock::time_point deadline) {
    if (settings.DataBits < 5 || settings.DataBits > 8 || settings.Parity > 4 ||
        settings.StopBits > 2 || settings.BaudRate == 0) {
        errno = EINVAL;
        return false;
    }
    if (address_.scheme == NetworkScheme::RawTcp) return true;
    const std::uint32_t baud = settings.BaudRate;
    // Cleared so that an answer left over from an earlier request cannot count as this
    // confirmation.
    confirmedBaud_ = 0;
    // The rate goes out as four bytes, high byte first: 9600 is 0x00002580, sent as 0, 0, 0x25,
    // 0x80.
    SendRequest(
        ComPortCommand::SetBaudRate,
        std::array{static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                   static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)});
    SendRequest(ComPortCommand::SetDataSize, std::array{settings.DataBits});
    SendRequest(ComPortCommand::SetParity, std::array{ParityValue(settings.Parity)});
    SendRequest(ComPortCommand::SetStopSize, std::array{StopSizeValue(settings.StopBits)});
    const std::uint8_t flow = FlowValue(settings.FlowControl);
    SendRequest(ComPortCommand::SetControl, std::array{flow});
    // A local port raises RTS when it opens; with hardware flow control the server drives it.
    if (flow != com_control::kHardwareFlowControl) SetControl(com_control::kRtsOn);
    // The line opens only when the server echoes exactly the requested rate. A server that answers
    // 115200 to a 9600 request is refused.
    if (ReceiveUntil([this] { return confirmedBaud_ != 0; }, deadline) && confirmedBaud_ == baud) {
        phase_ = Phase::Open;
        return true;
    }
    if (stopped_ || flooded_ || dead_) {
        NegotiationFailed("the line settings");
        return false;
    }
    // Zero means no baud answer arrived before the deadline; any other value is the rate the
    // server reported.
    problem_ = confirmedBaud_ == 0
                   ? Sprintf("the server did not confirm %u baud", baud)
                   : Sprintf("the server runs at %u baud instead of %u", confirmedBaud_, baud);
    errno = EINVAL;
    return false;
}

void NetworkConnection::SetStopBits(int count) {
    if (address_.scheme == NetworkScheme::RawTcp) return;
    // A count of 1 sends size 1 (one stop bit); any other count sends size 2 (two).
    SendRequest(ComPortCommand::SetStopSize, std::array{std::uint8_t(count == 1 ? 1 : 2)});
}

void NetworkConnection::SetControl(std::uint8_t value) {
    if (address_.scheme == NetworkScheme::RawTcp) return;
    // Only the newest request in a DTR or RTS group waits for an answer; an earlier one in the
    // same group is dropped without a note.
    std::erase_if(pending_, [value](const PendingControl& p) {
        return ControlGroup(p.value) == ControlGroup(value);
    });
    SendRequest(ComPortCommand::SetControl, std::array{value});
    pending_.push_back({value, Clock::now() + kControlAnswerTime});
}

// Late control answers are reported first. For RFC 2217 the bytes are Telnet-encoded, so the wire
// may be longer than `bytes`. The whole wire must go out before the deadline. On a failed wait,
// `timedOut` separates a deadline from a stop or error.
bool NetworkConnection::Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline,
                              bool& timedOut) {
    timedOut = false;
    CheckControls(Clock::now());
    if (stopped_ || dead_) {
        errno = stopped_ ? ECANCELED : EPIPE;
        return false;
    }
    std::vector<std::uint8_t> wire;
    if (address_.scheme == NetworkScheme::RawTcp) {
        wire.assign(bytes.begin(), bytes.end());
    } else {
        AppendTelnetData(bytes, options_.ClientBinary(), wire);
    }
    std::size_t done = 0;
    while (done < wire.size()) {
        const ssize_t n =
            ::send(fd_, wire.data() + done, wire.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            const Wait wait = WaitFor(POLLOUT, deadline);
            if (wait == Wait::Ready) continue;
            timedOut = wait == Wait::TimedOut;
            // For a failed wait, errno keeps the value the wait left.
            errno = wait == Wait::TimedOut ? ETIMEDOUT : wait == Wait::Stopped ? ECANCELED : errno;
            return false;
        }
        // A send that fails for any other reason marks the line dead for every later call.
        dead_ = true;  // EPIPE, ECONNRESET: the line is gone
        return false;
    }
    return true;
}

// Buffered data is handed out first, up to out.size() bytes, and the buffer is reset once it is
// emptied. A zero return means a stop, a dead line, or the deadline passing with no data. When
// Receive fails by marking the line dead, the loop runs again and reaches the dead branch.
std::size_t NetworkConnection::Read(std::span<std::uint8_t> out, Clock::time_point deadline) {
    for (;;) {
        CheckControls(Clock::now());
        if (dataPos_ < data_.size()) {
            const std::size_t n = std::min(out.size(), data_.size() - dataPos_);
            std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(dataPos_), n, out.begin());
            dataPos_ += n;
            if (dataPos_ == data_.size()) {
                data_.clear();
                dataPos_ = 0;
            }
            return n;
        }
        if (stopped_) return 0;
        if (dead_) {
            // A dead line is silent: the read takes its time-out (the stop still ends it).
            WaitReady(-1, 0, stopFd_, deadline);
            return 0;
        }
        if (!Receive(deadline) && !dead_) return 0;
        // Only Telnet commands came: a stream of them must not hold the read past its deadline.
        if (dataPos_ >= data_.size() && Clock::now() >= deadline) return 0;
    }
}

// True when a chunk was taken in, even one holding only Telnet commands, or when recv was
// interrupted. False when nothing was ready in time or the server closed or reset the line. A
// zero-byte recv is an orderly close and sets serverEnded_.
bool NetworkConnection::Receive(Clock::time_point deadline) {
    if (dead_) return false;
    const Wait wait = WaitFor(POLLIN, deadline);
    if (wait != Wait::Ready) return false;
    std::array<std::uint8_t, kReceiveChunk> chunk{};
    const ssize_t n = ::recv(fd_, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        dead_ = true;
        serverEnded_ = n == 0;
        return false;
    }
    const std::span<const std::uint8_t> received(chunk.data(), static_cast<std::size_t>(n));
    if (address_.scheme == NetworkScheme::RawTcp) {
        data_.insert(data_.end(), received.begin(), received.end());
        return true;
    }
    // The decoder puts data bytes into data_ and collects negotiations and subnegotiations in
    // events_, which HandleEvents then clears.
    decoder_.Feed(received, data_, events_);
    HandleEvents();
    return true;
}

// After a failed receive, the result is whatever `done` says then. A condition on dead_ therefore
// succeeds when that very receive found the server gone.
bool NetworkConnection::ReceiveUntil(const std::function<bool()>& done,
                                     Clock::time_point deadline) {
    while (!done()) {
        if (!Receive(deadline)) return done();
        BoundData();
        if (flooded_) return false;
        if (!done() && Clock::now() >= deadline) return false;
    }
    return true;
}

// While closing, every arriving byte is thrown away. Otherwise more than kNegotiationDataLimit
// unread bytes marks the line flooded and empties the buffer.
void NetworkConnection::BoundData() {
    if (phase_ == Phase::Closing) {
        data_.clear();
        dataPos_ = 0;
    } else if (data_.size() - dataPos_ > kNegotiationDataLimit) {
        // Open: ApplyLineSettings may run again while the line is in use; the same bound holds.
        flooded_ = true;
        data_.clear();
        dataPos_ = 0;
    }
}

// False without a socket. For RFC 2217, a baud query is sent, and its answer shows that the server
// has read every earlier byte. With a deadline two seconds away, that answer gets up to one
// second. After a settling pause, the write side is shut down and the server's close is awaited;
// the socket is closed on every path.
bool NetworkConnection::Close(Clock::time_point deadline) {
    if (fd_ < 0) return false;
    phase_ = Phase::Closing;
    data_.clear();
    dataPos_ = 0;
    problem_.clear();
    bool confirmed = false;
    if (dead_) {
        problem_ = serverEnded_
                       ? "the server closed the connection before it confirmed the last bytes"
                       : "the server reset the connection before it confirmed the last bytes";
    } else if (!stopped_) {
        const bool rfc2217 = address_.scheme == NetworkScheme::Rfc2217;
        const auto answered = [this, rfc2217] { return rfc2217 && confirmedBaud_ != 0; };
        if (rfc2217) {
            // The server answers in the order the requests come: its answer to this query
            // says that it has read every byte written before it. Half the time is for the
            // answer, the rest for the server's end of the connection.
            confirmedBaud_ = 0;
            SendRequest(ComPortCommand::SetBaudRate, kBaudRateQuery);
            ReceiveUntil([&] { return dead_ || answered(); },
                         Clock::now() + (deadline - Clock::now()) / 2);
        }
        // A server that meets the end of the connection while the last bytes are still on
        // their way to its device may drop them (ser2net does): they get a moment first.
        ReceiveUntil([this] { return dead_; }, std::min(deadline, Clock::now() + kCloseSettle));
        ::shutdown(fd_, SHUT_WR);
        // Its end of the connection should follow; after an answer a server that keeps it
        // open is not held long.
        ReceiveUntil([this] { return dead_; },
                     answered() ? std::min(deadline, Clock::now() + kCloseLinger) : deadline);
        // Confirmed means the query was answered, or the server closed its end in order, or, for
        // raw TCP only, the kernel holds no unacknowledged bytes.
        confirmed = answered() || serverEnded_ || (!rfc2217 && AllAcknowledged());
        if (!confirmed && !stopped_) {
            problem_ = dead_ ? "the server reset the connection before it confirmed the last bytes"
                             : "the server did not confirm the last bytes in time";
        }
    }
    ::close(fd_);
    fd_ = -1;
    return confirmed && !stopped_;
}

bool NetworkConnection::AllAcknowledged() const {
    // Raw TCP has no answers to wait for: a server that keeps its end open has taken the
    // bytes once its system acknowledged every one of them (our end of the connection too).
    int unacknowledged = -1;
    // SIOCOUTQ is the Linux count of bytes in the send queue that are not yet acknowledged; if the
    // call fails, the result is false.
    return !dead_ && !stopped_ && ::ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 &&
           unacknowledged == 0;
}

// Negotiations go to the option state. The decoder learns the server's binary mode at once,
// because that changes how the following bytes decode. Subnegotiations of the COM-PORT-OPTION with
// a first byte above the offset are server answers. Replies are gathered and sent once, after all
// events.
void NetworkConnection::HandleEvents() {
    std::vector<std::uint8_t> replies;
    for (const TelnetEvent& event : events_) {
        if (event.kind == TelnetEvent::Kind::Negotiation) {
            options_.Receive(event, replies);
            decoder_.SetServerBinary(options_.ServerBinary());
        } else if (event.option == telnet::kComPortOption && !event.payload.empty() &&
                   event.payload.front() > kServerAnswerOffset) {
            HandleAnswer(static_cast<std::uint8_t>(event.payload.front() - kServerAnswerOffset),
                         std::span(event.payload).subspan(1));
        }
    }
    events_.clear();
    if (!replies.empty()) SendNow(replies);
}

void NetworkConnection::HandleAnswer(std::uint8_t command, std::span<const std::uint8_t> value) {
    switch (static_cast<ComPortCommand>(command)) {
        case ComPortCommand::SetBaudRate:
            // A baud answer of any length other than four bytes is ignored, so confirmedBaud_
            // stays as it was.
            if (value.size() == 4) {
                confirmedBaud_ = std::uint32_t{value[0]} << 24 | std::uint32_t{value[1]} << 16 |
                                 std::uint32_t{value[2]} << 8 | value[3];
            }
            break;
        case ComPortCommand::PurgeData:
            // What arrived before the purge was in the server's buffers: it goes too.
            data_.clear();
            dataPos_ = 0;
            purgeConfirmed_ = true;
            break;
        case ComPortCommand::SetControl: {
            if (value.empty()) break;
            // Matching is by group, because a server may answer a DTR or RTS request with a
            // different value of the same group. Answers that no pending request matches are
            // ignored.
            const auto asked = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) {
                return ControlGroup(p.value) == ControlGroup(value[0]);
            });
            if (asked == pending_.end()) break;
            if (asked->value != value[0] && note_) {
                note_(Sprintf("%s: the server answered %s with %s", Url().c_str(),
                              ControlName(asked->value), ControlName(value[0])));
            }
            pending_.erase(asked);
            break;
        }
        default:
            break;
    }
}

// Requests past their answer time are dropped with a note; a missing answer never fails the line.
void NetworkConnection::CheckControls(Clock::time_point now) {
    std::erase_if(pending_, [&](const PendingControl& p) {
        if (p.deadline > now) return false;
        if (note_) {
            note_(Sprintf("%s: the server did not confirm %s within %lld ms; going on",
                          Url().c_str(), ControlName(p.value),
                          static_cast<long long>(kControlAnswerTime.count())));
        }
        return true;
    });
}

// A best-effort send that stops without a report on any error, when the socket is closed, or when
// the socket stays full past kControlAnswerTime. Part of the bytes may then be left unsent.
void NetworkConnection::SendNow(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && fd_ >= 0) {
        const ssize_t n =
            ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (WaitFor(POLLOUT, Clock::now() + kControlAnswerTime) != Wait::Ready) return;
        } else {
            return;
        }
    }
}

// ComPortRequest builds the request bytes, and SendNow sends them with no wait for an answer.
void NetworkConnection::SendRequest(ComPortCommand command, std::span<const std::uint8_t> value) {
    SendNow(ComPortRequest(command, value));
}

}  // namespace kaskom
