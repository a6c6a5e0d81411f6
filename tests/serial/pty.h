// Pty: a pseudo-terminal whose far side a test plays, published as a COM port.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>

namespace kaskom::test {

class Pty {
  public:
    /// Opens a pseudo-terminal and points KASKOM_COM<portNumber> at its terminal side.
    explicit Pty(unsigned portNumber);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& Path() const { return path_; }
    /// Writes to the port's side.
    void Send(std::string_view bytes);
    /// Waits until the port's side holds at least `count` unread bytes (the kernel hands
    /// what Send wrote to that side a moment later); false when they did not arrive in `wait`.
    bool AwaitQueued(std::size_t count, std::chrono::milliseconds wait) const;
    /// Everything the port sent that arrives within `wait` (stops early once `want` bytes
    /// arrived).
    std::string Receive(std::size_t want, std::chrono::milliseconds wait);
    /// The line settings the port's side holds now.
    termios LineSettings() const;
    /// Closes the far side: the line goes dead.
    void CloseFarSide();

  private:
    int master_ = -1;
    unsigned portNumber_;
    std::string path_;
};

}  // namespace kaskom::test
