// Ser2net: Debian's serial device server, run for one test between kaskom and the simulator.
//
// It serves one device (the simulator's pseudo-terminal) on two ports of 127.0.0.1 chosen
// free at run time: "telnet(rfc2217)" and raw "tcp", with the line set up as 38400o71 as a
// shop would set it for the register. The constructor returns once ser2net listens (it
// writes its pid file after its accepters are up); a missing ser2net fails the test.
// TcpTap sits between kaskom and a server and tells when the server's bytes are flowing.
// PortManagerServer is the second RFC 2217 server the tests use: pyserial's PortManager on
// the same pseudo-terminal (rfc2217_pty_server.py beside this file, run by Debian's python3
// with python3-serial). FloodingServer stands for a port that sends instead of negotiating.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace kaskom::test {

/// A TCP port of 127.0.0.1 that was free a moment ago.
std::uint16_t FreeTcpPort();

/// The ser2net program, or an empty path when it is not installed.
std::filesystem::path FindSer2net();

class Ser2net {
  public:
    /// Starts ser2net for `device`, with its files in `dir`. Check Listening() afterwards.
    Ser2net(const std::filesystem::path& dir, const std::string& device);
    ~Ser2net();

    bool Listening() const { return listening_; }
    std::uint16_t Rfc2217Port() const { return rfc2217_; }
    std::string Rfc2217Url() const { return "rfc2217://127.0.0.1:" + std::to_string(rfc2217_); }
    std::string TcpUrl() const { return "tcp://127.0.0.1:" + std::to_string(tcp_); }
    /// Ends ser2net (SIGTERM) and waits for it.
    void Stop() { process_.reset(); }
    std::string Log() const;

  private:
    std::filesystem::path dir_;
    std::uint16_t rfc2217_ = 0;
    std::uint16_t tcp_ = 0;
    std::unique_ptr<BackgroundProcess> process_;
    bool listening_ = false;
};

/// /usr/bin/python3 when it can import pyserial's RFC 2217 module; an empty path otherwise.
std::filesystem::path FindPyserial();

class PortManagerServer {
  public:
    /// Starts the server for `device`, its standard error going to `dir`. Check Listening().
    PortManagerServer(const std::filesystem::path& dir, const std::string& device);
    ~PortManagerServer();

    bool Listening() const { return port_ != 0; }
    std::string Rfc2217Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const;

  private:
    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<BackgroundProcess> process_;
};

/// Accepts connections one after another and sends `chunk` to each, over and over, without
/// reading, until the client goes; counts the bytes it got rid of.
class FloodingServer {
  public:
    explicit FloodingServer(std::vector<std::uint8_t> chunk);
    ~FloodingServer();

    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    /// Bytes sent so far (read after the client is gone).
    std::size_t Sent() const { return sent_; }
    /// When the last connection was accepted (read after the client is gone).
    std::chrono::steady_clock::time_point AcceptedAt() const { return acceptedAt_.load(); }

  private:
    void Serve();

    std::uint16_t port_ = 0;  ///< set by the listener's initialiser, so declared first
    int listener_ = -1;
    int quit_ = -1;  ///< eventfd
    std::vector<std::uint8_t> chunk_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<std::chrono::steady_clock::time_point> acceptedAt_{};
    std::thread thread_;
};

/// Forwards one connection from its own port to `serverPort`; WaitForServerBytes returns
/// once `threshold` bytes came from the server. When one side closes, the other is told.
class TcpTap {
  public:
    TcpTap(std::uint16_t serverPort, std::size_t threshold);
    ~TcpTap();

    std::string Url(std::string_view scheme) const;
    bool WaitForServerBytes(std::chrono::milliseconds wait);

  private:
    void Relay(std::uint16_t serverPort);

    std::uint16_t port_ = 0;  ///< set by the listener's initialiser, so declared first
    int listener_ = -1;
    int flowing_ = -1;  ///< eventfd
    int quit_ = -1;     ///< eventfd
    std::size_t threshold_;
    std::thread thread_;
};

}  // namespace kaskom::test
