/*
 * Runs the helper servers for end-to-end tests: a ser2net process set up from a YAML file written
 * here, a Python RFC 2217 server, and two in-process threads, one flooding each client it accepts
 * and one relaying a single connection while counting the server's bytes. Loopback ports come from
 * Listen, which lets the kernel pick them. Each thread blocks in poll on its sockets plus a quit
 * eventfd. Each destructor writes that eventfd, joins the thread, and only then closes the
 * descriptors, so the thread never polls a closed descriptor. The process-backed servers report
 * readiness through a pid file or a printed line.
 */
#include "ser2net_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "child_process.h"

#include "directory_wait.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

// The address has sin_port 0, so bind picks a free port and getsockname reads it back; on any
// failure the socket is closed, -1 is returned and `port` is left unchanged.
int Listen(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int ConnectLocal(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace

// The port is released at once, so another process may take it before the caller binds; 0 comes
// back when Listen fails.
std::uint16_t FreeTcpPort() {
    std::uint16_t port = 0;
    const int fd = Listen(port);
    if (fd >= 0) ::close(fd);
    return port;
}

std::filesystem::path FindSer2net() {
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // Appended so /usr/sbin and /sbin are searched after PATH, even when PATH is unset and the
    // string starts as empty.
    path += ":/usr/sbin:/sbin";
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / "ser2net";
        // Empty entries, as in "a::b" or a leading ':' from an empty PATH, are skipped rather than
        // tried as the current directory.
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

Ser2net::Ser2net(const std::filesystem::path& dir, const std::string& device) : dir_(dir) {
    const std::filesystem::path program = FindSer2net();
    // Without ser2net the ports stay 0 and listening_ stays false.
    if (program.empty()) return;
    // Two ports held at once, so that they differ.
    const int first = Listen(rfc2217_);
    const int second = Listen(tcp_);
    // Both listeners stay open until the second port is chosen, so the two ports cannot be the
    // same; once closed, nothing reserves them before ser2net binds.
    if (first >= 0) ::close(first);
    if (second >= 0) ::close(second);
    std::ofstream(dir / "ser2net.yaml")
        << "%YAML 1.1\n---\n"
        << "connection: &rfc2217\n"
        << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfc2217_ << "\n"
        << "  connector: serialdev," << device << ",38400o71,local\n"
        << "  options:\n    chardelay: false\n"
        << "connection: &raw\n"
        << "  accepter: tcp,127.0.0.1," << tcp_ << "\n"
        << "  connector: serialdev," << device << ",38400o71,local\n"
        << "  options:\n    chardelay: false\n";
    // A pid file left by an earlier run in the same directory would make the wait below succeed at
    // once.
    std::filesystem::remove(dir / "ser2net.pid");
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{program.string(), "-n", "-u", "-c",
                                 (dir / "ser2net.yaml").string(), "-P",
                                 (dir / "ser2net.pid").string()},
        (dir / "ser2net.log").string());
    // ser2net writes its pid file once it listens.
    listening_ = AwaitInDirectory(
        dir,
        [&] {
            std::error_code error;
            // file_size reports failure as (uintmax_t)-1, which is greater than 0, so a missing
            // file would pass without the !error check.
            return std::filesystem::file_size(dir / "ser2net.pid", error) > 0 && !error;
        },
        10s);
}

Ser2net::~Ser2net() = default;

// Returns the whole log, or an empty string when the file cannot be opened.
std::string Ser2net::Log() const {
    std::ifstream in(dir_ / "ser2net.log");
    return {std::istreambuf_iterator<char>(in), {}};
}

/// This folder of the source tree, where the Python server lives (the e2e tests define it;
/// the network benchmark, which builds this file too, never starts the server).
std::filesystem::path SourceDir() {
#ifdef KASKOM_E2E_SOURCE_DIR
    return KASKOM_E2E_SOURCE_DIR;
#else
    // __FILE__ may be relative, so it is resolved against the current directory.
    return std::filesystem::absolute(__FILE__).parent_path();
#endif
}

std::filesystem::path FindPyserial() {
    const std::filesystem::path python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0) return {};
    const ProcessResult probe =
        RunProcess({python.string(), "-c", "import serial.rfc2217"}, {}, 30s);
    // Returns python3 only when importing pyserial's RFC 2217 module exits with code 0.
    return probe.exitCode == 0 ? python : std::filesystem::path();
}

PortManagerServer::PortManagerServer(const std::filesystem::path& dir, const std::string& device)
    : dir_(dir) {
    const std::filesystem::path python = FindPyserial();
    if (python.empty()) return;
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{python.string(), (SourceDir() / "rfc2217_pty_server.py").string(),
                                 device},
        (dir / "portmanager.log").string());
    // It prints "listening PORT" once it accepts connections.
    const auto line = process_->ReadLine(30s);
    // For "listening 5000", substr(10) gives "5000"; any other first line, or no line, leaves
    // port_ at 0, so Listening() is false.
    if (line && line->starts_with("listening ")) {
        port_ = static_cast<std::uint16_t>(std::stoul(line->substr(10)));
    }
}

PortManagerServer::~PortManagerServer() = default;

std::string PortManagerServer::Log() const {
    std::ifstream in(dir_ / "portmanager.log");
    return {std::istreambuf_iterator<char>(in), {}};
}

// thread_ is declared last, so every member Serve uses is set before the thread starts.
FloodingServer::FloodingServer(std::vector<std::uint8_t> chunk)
    : listener_(Listen(port_)),
      quit_(::eventfd(0, EFD_CLOEXEC)),
      chunk_(std::move(chunk)),
      thread_([this] { Serve(); }) {}

FloodingServer::~FloodingServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(quit_, &one, sizeof one);
    thread_.join();
    for (const int fd : {listener_, quit_}) {
        if (fd >= 0) ::close(fd);
    }
}

void FloodingServer::Serve() {
    for (;;) {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {quit_, POLLIN, 0}};
        // Any poll error, or a quit signal, ends the thread before another accept.
        if (::poll(waiting, 2, -1) <= 0 || waiting[1].revents != 0) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        acceptedAt_ = std::chrono::steady_clock::now();
        for (;;) {
            pollfd sending[2] = {{client, POLLOUT, 0}, {quit_, POLLIN, 0}};
            if (::poll(sending, 2, -1) <= 0 || sending[1].revents != 0) {
                ::close(client);
                return;
            }
            const ssize_t n =
                ::send(client, chunk_.data(), chunk_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN) continue;
            if (n <= 0) break;  // the client is gone
            // Partial sends count only the n bytes written, and the next send starts again at the
            // chunk's first byte.
            sent_ += static_cast<std::size_t>(n);
        }
        ::close(client);
    }
}

TcpTap::TcpTap(std::uint16_t serverPort, std::size_t threshold)
    : listener_(Listen(port_)),
      flowing_(::eventfd(0, EFD_CLOEXEC)),
      quit_(::eventfd(0, EFD_CLOEXEC)),
      threshold_(threshold),
      thread_([this, serverPort] { Relay(serverPort); }) {}

TcpTap::~TcpTap() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(quit_, &one, sizeof one);
    thread_.join();
    for (const int fd : {listener_, flowing_, quit_}) {
        if (fd >= 0) ::close(fd);
    }
}

std::string TcpTap::Url(std::string_view scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}

// flowing_ is never read, so once it is signalled every later call returns true at once.
bool TcpTap::WaitForServerBytes(std::chrono::milliseconds wait) {
    pollfd entry{flowing_, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(wait.count())) == 1;
}

void TcpTap::Relay(std::uint16_t serverPort) {
    pollfd first[2] = {{listener_, POLLIN, 0}, {quit_, POLLIN, 0}};
    // Only one connection is accepted; later clients are never served.
    if (::poll(first, 2, -1) <= 0 || first[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = ConnectLocal(serverPort);
    std::size_t fromServer = 0;
    bool clientOpen = client >= 0;
    bool serverOpen = server >= 0;
    // If the server cannot be reached, the client gets end-of-file at once.
    if (!serverOpen && clientOpen) ::shutdown(client, SHUT_WR);
    while (clientOpen || serverOpen) {
        // poll ignores a negative descriptor, so a side that has closed is no longer watched.
        pollfd fds[3] = {{clientOpen ? client : -1, POLLIN, 0},
                         {serverOpen ? server : -1, POLLIN, 0},
                         {quit_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || fds[2].revents != 0) break;
        std::array<char, 4096> buffer{};
        for (int side = 0; side < 2; ++side) {
            if (fds[side].revents == 0) continue;
            const int from = side == 0 ? client : server;
            const int to = side == 0 ? server : client;
            const ssize_t n = ::read(from, buffer.data(), buffer.size());
            // On end-of-file or an error, only the direction from that side is closed: its peer is
            // half-closed, and the other direction keeps relaying.
            if (n <= 0) {
                (side == 0 ? clientOpen : serverOpen) = false;
                if (to >= 0) ::shutdown(to, SHUT_WR);
                continue;
            }
            if (to >= 0) ::send(to, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL);
            // The short-circuit stops counting once the threshold is reached. With a threshold of
            // 100 and reads of 60 then 50, fromServer becomes 110 and the eventfd is written.
            // After that fromServer < threshold_ is false, so the eventfd is written only once.
            if (side == 1 && fromServer < threshold_ &&
                (fromServer += static_cast<std::size_t>(n)) >= threshold_) {
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t w = ::write(flowing_, &one, sizeof one);
            }
        }
    }
    // Both sockets are closed only after the loop ends; a single half-closed direction leaves them
    // open.
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
}

}  // namespace kaskom::test
