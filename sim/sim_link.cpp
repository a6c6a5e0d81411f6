/*
 * Implements the register's serial end on Linux: a pty master or a real device, both opened
 * non-blocking, plus an eventfd that Stop() makes readable. Every ppoll below also watches that
 * eventfd, so each wait ends as soon as the link stops. ReadByte hands out bytes from a buffer
 * refilled one chunk of up to 512 bytes at a time, and on a pty each chunk is first checked
 * against the line speed. An inotify watch on the slave path reports the PC's closes, which
 * HandleSlaveEvents answers by clearing exclusive use and flushing input. Write can pace its bytes
 * through Pause, which waits on the stop descriptor alone.
 */
#include "sim/sim_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kaskom::sim {
namespace {

// Reads errno at the call, so it must be built right after the failing call.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

/// ppoll time-out for a deadline; nullptr waits without end.
struct Timeout {
    timespec remaining{};
    bool endless = false;

    // A deadline already past gives a zero time-out, so ppoll only checks without waiting;
    // time_point::max() means no time-out at all.
    explicit Timeout(Clock::time_point deadline) {
        if (deadline == Clock::time_point::max()) {
            endless = true;
            return;
        }
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        remaining.tv_sec = static_cast<time_t>(ns / 1000000000);
        remaining.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    const timespec* get() const { return endless ? nullptr : &remaining; }
};

struct SpeedEntry {
    std::uint32_t rate;
    speed_t constant;
};

constexpr std::array<SpeedEntry, 12> kSpeeds = {{{300, B300},
                                                 {600, B600},
                                                 {1200, B1200},
                                                 {2400, B2400},
                                                 {4800, B4800},
                                                 {9600, B9600},
                                                 {19200, B19200},
                                                 {38400, B38400},
                                                 {57600, B57600},
                                                 {115200, B115200},
                                                 {230400, B230400},
                                                 {460800, B460800}}};

// Throws for any rate missing from kSpeeds, e.g. 14400.
speed_t SpeedConstant(std::uint32_t speed) {
    for (const SpeedEntry& e : kSpeeds) {
        if (e.rate == speed) return e.constant;
    }
    throw std::runtime_error("unsupported line speed " + std::to_string(speed));
}

/// The baud rate of a termios speed, 0 for one that is not in the table.
std::uint32_t RateOf(speed_t constant) {
    for (const SpeedEntry& e : kSpeeds) {
        if (e.constant == constant) return e.rate;
    }
    return 0;
}

// Raw mode, with the receiver on and modem control lines ignored, so bytes pass unchanged.
void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) throw SystemError("tcgetattr");
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) throw SystemError("tcsetattr");
}

}  // namespace

bool IsLineSpeed(std::uint32_t speed) {
    return std::any_of(kSpeeds.begin(), kSpeeds.end(),
                       [speed](const SpeedEntry& e) { return e.rate == speed; });
}

SimLink SimLink::OnPty(std::uint32_t lineSpeed) {
    SimLink link;
    SpeedConstant(lineSpeed);  // refuses a speed no PC could set
    link.lineSpeed_ = lineSpeed;
    // Stop() adds to this counter and nothing ever reads it back, so it stays readable from the
    // first Stop() on.
    link.stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (link.stopFd_ < 0) throw SystemError("eventfd");
    // Non-blocking, so read returns EAGAIN instead of waiting; every wait goes through ppoll.
    link.fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (link.fd_ < 0 || grantpt(link.fd_) != 0 || unlockpt(link.fd_) != 0) {
        throw SystemError("pseudo-terminal");
    }
    char name[128];
    if (ptsname_r(link.fd_, name, sizeof name) != 0) throw SystemError("ptsname");
    link.slavePath_ = name;
    // The simulator's own slave descriptor keeps the line open while the PC has the port closed.
    link.slaveFd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (link.slaveFd_ < 0) throw SystemError("open " + link.slavePath_);
    MakeRaw(link.slaveFd_);
    // Our own open came first, so only the PC's closes are reported.
    link.watchFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (link.watchFd_ < 0 ||
        inotify_add_watch(link.watchFd_, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        throw SystemError("inotify " + link.slavePath_);
    }
    return link;
}

SimLink SimLink::OnPort(const std::string& device, const PortFraming& framing) {
    SimLink link;
    link.stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (link.stopFd_ < 0) throw SystemError("eventfd");
    // No inotify watch and no speed check here: watchFd_ stays -1 and lineSpeed_ 0, so
    // WaitReadable polls two descriptors and SentAtLineSpeed accepts every chunk.
    link.fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (link.fd_ < 0) throw SystemError("open " + device);
    link.slavePath_ = device;
    termios tio{};
    if (tcgetattr(link.fd_, &tio) != 0) throw SystemError("tcgetattr " + device);
    cfmakeraw(&tio);
    // Clears size, parity, stop and hardware flow control bits first; a data-bit count other than
    // 7 means 8, a parity other than 'O' or 'E' means none, and a stop count other than 2 means 1.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | (framing.dataBits == 7 ? CS7 : CS8);
    if (framing.parity == 'O') tio.c_cflag |= PARENB | PARODD;
    if (framing.parity == 'E') tio.c_cflag |= PARENB;
    if (framing.stopBits == 2) tio.c_cflag |= CSTOPB;
    const speed_t speed = SpeedConstant(framing.speed);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(link.fd_, TCSANOW, &tio) != 0) throw SystemError("tcsetattr " + device);
    // Drops whatever was queued on the device before the simulator took it.
    tcflush(link.fd_, TCIOFLUSH);
    return link;
}

// Members start at -1 and empty, so the assignment's CloseAll closes nothing here.
SimLink::SimLink(SimLink&& other) noexcept {
    *this = std::move(other);
}

SimLink& SimLink::operator=(SimLink&& other) noexcept {
    if (this != &other) {
        // Closes this link's own descriptors first; the moved-from link is left with -1s, so its
        // destructor closes nothing.
        CloseAll();
        fd_ = std::exchange(other.fd_, -1);
        slaveFd_ = std::exchange(other.slaveFd_, -1);
        watchFd_ = std::exchange(other.watchFd_, -1);
        stopFd_ = std::exchange(other.stopFd_, -1);
        slavePath_ = std::move(other.slavePath_);
        buffer_ = std::move(other.buffer_);
        bufferPos_ = std::exchange(other.bufferPos_, 0);
        lineSpeed_ = std::exchange(other.lineSpeed_, 0);
        noiseListener_ = std::move(other.noiseListener_);
    }
    return *this;
}

SimLink::~SimLink() {
    CloseAll();
}

void SimLink::CloseAll() {
    for (int* fd : {&fd_, &slaveFd_, &watchFd_, &stopFd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

// Only writes to the eventfd, so it can run while another thread waits on the link.
void SimLink::Stop() {
    const std::uint64_t one = 1;
    if (stopFd_ >= 0) [[maybe_unused]]
        auto written = write(stopFd_, &one, sizeof one);
}

// Checks without waiting; true from the first Stop() on, because the counter is never read back.
bool SimLink::Stopped() const {
    pollfd p{stopFd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

void SimLink::HandleSlaveEvents() {
    alignas(inotify_event) char events[4096];
    bool closed = false;
    while (read(watchFd_, events, sizeof events) > 0) closed = true;
    if (!closed) return;
    // The PC let go of the port: a later open must not find it locked, nor find answers
    // meant for the session that ended.
    ioctl(slaveFd_, TIOCNXCL);
    tcflush(slaveFd_, TCIFLUSH);
}

// On a port, lineSpeed_ is 0 and every chunk passes; on a pty the PC's output speed is read from
// the slave termios through the master.
bool SimLink::SentAtLineSpeed(std::size_t bytes) {
    if (lineSpeed_ == 0) return true;
    termios pc{};
    // Nothing to compare with: better to hear the bytes than to drop them unexplained.
    if (tcgetattr(fd_, &pc) != 0) return true;
    // A speed missing from kSpeeds maps to 0 and never matches the line speed.
    const std::uint32_t pcSpeed = RateOf(cfgetospeed(&pc));
    if (pcSpeed == lineSpeed_) return true;
    if (noiseListener_) noiseListener_(pcSpeed, bytes);
    return false;
}

// The stop descriptor is checked first, so a stop wins over data that is ready at the same moment.
bool SimLink::WaitReadable(Clock::time_point deadline) {
    for (;;) {
        std::array<pollfd, 3> fds = {
            {{stopFd_, POLLIN, 0}, {fd_, POLLIN, 0}, {watchFd_, POLLIN, 0}}};
        const nfds_t count = watchFd_ >= 0 ? 3 : 2;
        const Timeout timeout(deadline);
        // The time-out is rebuilt every round, so a wait cut short by EINTR resumes with only the
        // time left.
        const int ready = ppoll(fds.data(), count, timeout.get(), nullptr);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        if (fds[0].revents != 0) return false;
        // Slave events are handled before returning, so the PC's close is noticed even while data
        // waits.
        if (count == 3 && fds[2].revents != 0) HandleSlaveEvents();
        if (fds[1].revents & POLLIN) return true;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // A device that went away: nothing will arrive before the deadline.
            Pause(deadline);
            return false;
        }
    }
}

// Unlike WaitReadable, a hung-up device returns false at once rather than waiting out the
// deadline.
bool SimLink::WaitWritable(Clock::time_point deadline) {
    for (;;) {
        std::array<pollfd, 2> fds = {{{stopFd_, POLLIN, 0}, {fd_, POLLOUT, 0}}};
        const Timeout timeout(deadline);
        const int ready = ppoll(fds.data(), 2, timeout.get(), nullptr);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || fds[0].revents != 0) return false;
        if (fds[1].revents & POLLOUT) return true;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
    }
}

// Returns on the stop, the deadline or any ppoll error other than EINTR; it never reads data.
void SimLink::Pause(Clock::time_point deadline) {
    for (;;) {
        pollfd p{stopFd_, POLLIN, 0};
        const Timeout timeout(deadline);
        const int ready = ppoll(&p, 1, timeout.get(), nullptr);
        if (ready < 0 && errno == EINTR) continue;
        return;
    }
}

std::optional<std::uint8_t> SimLink::ReadByte(Clock::time_point deadline) {
    // Refills only once every buffered byte is handed out, replacing the buffer with the newest
    // chunk.
    while (bufferPos_ >= buffer_.size()) {
        if (!WaitReadable(deadline)) return std::nullopt;
        char chunk[512];
        const ssize_t got = read(fd_, chunk, sizeof chunk);
        if (got > 0) {
            // A chunk sent at another speed is dropped whole, and the wait goes on toward the same
            // deadline.
            if (!SentAtLineSpeed(static_cast<std::size_t>(got))) continue;
            buffer_.assign(chunk, static_cast<std::size_t>(got));
            bufferPos_ = 0;
        } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            // A read that returns 0 or fails is taken as a dead device: the deadline is waited
            // out.
            Pause(deadline);
            return std::nullopt;
        }
    }
    return static_cast<std::uint8_t>(buffer_[bufferPos_++]);
}

bool SimLink::Write(std::string_view bytes, std::uint32_t paceBaud) {
    // Ten bit times per character: start bit, seven data bits, parity, stop bit.
    const auto byteTime = paceBaud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / paceBaud)
                                       : std::chrono::nanoseconds::zero();
    const Clock::time_point start = Clock::now();
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        std::size_t due = bytes.size();
        if (paceBaud > 0) {
            const auto elapsed = Clock::now() - start;
            // A byte is due once its start time has come: after elapsed time e, e / byteTime + 1
            // bytes; e.g. at 9600 baud a byte takes 1041666 ns, so after 5 ms five bytes are due.
            due = std::min<std::size_t>(bytes.size(),
                                        static_cast<std::size_t>(elapsed / byteTime) + 1);
            if (due <= sent) {
                // Waking once a millisecond at most: the bytes due by then go out together.
                Pause(std::max(start + byteTime * static_cast<std::int64_t>(sent),
                               Clock::now() + std::chrono::milliseconds(1)));
                // Pause returns on a stop without saying so, hence this check.
                if (Stopped()) return false;
                continue;
            }
        }
        // Each write waits up to 10 s for room; a device that stays full that long ends the write
        // with false.
        if (!WaitWritable(Clock::now() + std::chrono::seconds(10))) return false;
        // A partial write is fine: `sent` moves by what went out and the loop goes on.
        const ssize_t n = write(fd_, bytes.data() + sent, due - sent);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    // The last character is on the line only after its own bit times.
    if (paceBaud > 0) Pause(start + byteTime * static_cast<std::int64_t>(bytes.size()));
    // False when a stop came during the write, even if every byte went out.
    return !Stopped();
}

void SimLink::DiscardInput() {
    buffer_.clear();
    bufferPos_ = 0;
    // The descriptor is non-blocking, so draining stops at EAGAIN and never waits; no speed check
    // applies to what is dropped.
    char chunk[512];
    while (read(fd_, chunk, sizeof chunk) > 0) {
    }
}

}  // namespace kaskom::sim
