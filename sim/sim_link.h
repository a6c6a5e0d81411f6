// SimLink: the register's end of the serial line in the simulator.
//
// Either a pseudo-terminal that the simulator creates (the PC opens its slave side, whose
// path SlavePath() gives) or a real serial device. Reads wait on an exact deadline with
// poll(); writes can be paced at a baud rate so that bytes take the time they take on a real
// line. Stop() may be called from any thread (or a signal-handling thread): every wait of
// the link returns at once from then on. Nothing here busy-waits.
//
// On a pseudo-terminal the simulator keeps its own slave descriptor open, so that the line
// survives the PC closing and reopening the port; when the PC closes it, the link drops the
// exclusive-use flag the PC may have set and discards unread bytes, as a real port's last
// close would.
//
// A register hears only bytes sent at its own line speed. On a pseudo-terminal the link
// therefore looks, for every chunk it reads, at the speed the PC gave its side of the line
// (the pty master reports the termios of the slave); a chunk sent at another speed is line
// noise: it is dropped unread and reported to the noise listener. A real port needs no such
// check, its UART does it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kaskom::sim {

using Clock = std::chrono::steady_clock;

/// Line framing of a real port: data bits 7 or 8, parity 'N', 'O' or 'E', stop bits 1 or 2.
struct PortFraming {
    std::uint32_t speed = 38400;
    int dataBits = 7;
    char parity = 'O';
    int stopBits = 1;
};

/// True for the speeds a line can run at (300 to 460800 baud).
bool IsLineSpeed(std::uint32_t speed);

class SimLink {
  public:
    /// A new pseudo-terminal whose register runs at `lineSpeed` baud; throws
    /// std::runtime_error when none can be made or the speed is not a line speed.
    static SimLink OnPty(std::uint32_t lineSpeed);
    /// A real serial device, raw, with the given framing; throws std::runtime_error.
    static SimLink OnPort(const std::string& device, const PortFraming& framing);

    SimLink(SimLink&& other) noexcept;
    SimLink& operator=(SimLink&& other) noexcept;
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;
    ~SimLink();

    /// The device the PC opens: the pty slave, or the port itself.
    const std::string& SlavePath() const { return slavePath_; }

    /// One byte, or nothing when the deadline passed or the link was stopped.
    std::optional<std::uint8_t> ReadByte(Clock::time_point deadline);
    /// Waits for nothing but the stop, until the deadline (for pauses that must not spin).
    void Pause(Clock::time_point deadline);
    /// Writes all bytes; with `paceBaud` > 0 each byte takes 10 bit times. False when the
    /// link was stopped or the device failed.
    bool Write(std::string_view bytes, std::uint32_t paceBaud);
    /// Drops bytes that have arrived and not been read.
    void DiscardInput();

    /// Called on the reading thread with the PC's speed (0 when it is not a line speed) and
    /// the count of bytes dropped because they were not sent at the line speed.
    using NoiseListener = std::function<void(std::uint32_t pcSpeed, std::size_t bytes)>;
    void SetNoiseListener(NoiseListener listener) { noiseListener_ = std::move(listener); }

    void Stop();
    bool Stopped() const;

  private:
    SimLink() = default;
    /// Waits until the line is readable, the deadline passes or the link stops.
    bool WaitReadable(Clock::time_point deadline);
    bool WaitWritable(Clock::time_point deadline);
    void HandleSlaveEvents();
    /// False when the PC's side of a pty runs at another speed than the line.
    bool SentAtLineSpeed(std::size_t bytes);
    void CloseAll();

    int fd_ = -1;       ///< pty master or the port
    int slaveFd_ = -1;  ///< the simulator's own slave descriptor (pty only)
    int watchFd_ = -1;  ///< inotify on the slave device (pty only)
    int stopFd_ = -1;   ///< eventfd, readable once Stop() was called
    std::string slavePath_;
    std::string buffer_;  ///< bytes read from the line and not yet handed out
    std::size_t bufferPos_ = 0;
    std::uint32_t lineSpeed_ = 0;  ///< checked on a pty; 0 when the device checks itself
    NoiseListener noiseListener_;
};

}  // namespace kaskom::sim
