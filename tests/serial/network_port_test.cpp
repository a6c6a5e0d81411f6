// A network port against scripted servers on 127.0.0.1: the COM-PORT-OPTION exchange, 0xFF in
// the data both ways, a refused connection, the stop request, a server that goes away, one
// that floods the negotiation, and the graceful close.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "core/settings.h"
#include "serial/network_port.h"
#include "serial/serial_port.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

/// A descriptor closed on destruction.
struct Fd {
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

/// A listening socket on 127.0.0.1 at a port the system chose.
struct Listener {
    Fd socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::uint16_t port = 0;

    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(socket.fd, 4) != 0 ||
            ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "no listening socket: " << std::strerror(errno);
        }
        port = ntohs(address.sin_port);
    }
};

/// Reads from `fd` until what arrived holds `marker`; false after 10 s or when
/// the peer closes. `seen` keeps everything read.
bool ReadUntil(int fd, const Bytes& marker, Bytes& seen) {
    const auto deadline = Clock::now() + 10s;
    while (std::search(seen.begin(), seen.end(), marker.begin(), marker.end()) == seen.end()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return false;
        std::uint8_t buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.insert(seen.end(), buffer, buffer + n);
    }
    return true;
}

void Send(int fd, const Bytes& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

/// Runs `script` on the first connection to `listener` on a thread of its own.
class ScriptedServer {
  public:
    ScriptedServer(Listener& listener, std::function<void(int)> script)
        : thread_([&listener, script = std::move(script)] {
              const Fd client(::accept4(listener.socket.fd, nullptr, nullptr, SOCK_CLOEXEC));
              if (client.fd >= 0) script(client.fd);
          }) {}
    ~ScriptedServer() { thread_.join(); }

  private:
    std::thread thread_;
};

NetworkAddress Local(NetworkScheme scheme, std::uint16_t port) {
    return {scheme, "127.0.0.1", port};
}

Settings LineAt(std::uint32_t baud) {
    Settings settings;
    settings.BaudRate = baud;
    return settings;
}

const Bytes kClientWillComPort = {255, 251, 44};
const Bytes kPurgeRequest = {255, 250, 44, 12, 3, 255, 240};
const Bytes kPurgeAnswer = {255, 250, 44, 112, 3, 255, 240};

TEST(NetworkPort, Rfc2217SetsTheLineAndEscapesIacBothWays) {
    Listener listener;
    Bytes fromClient;
    {
        ScriptedServer server(listener, [&](int fd) {
            Bytes seen;
            ASSERT_TRUE(ReadUntil(fd, kClientWillComPort, seen));
            Send(fd, {255, 253, 44, 255, 251, 0, 255, 253, 0, 255, 251, 1});
            // Stale bytes before the purge's answer must not reach the reader.
            Send(fd, {'o', 'l', 'd'});
            ASSERT_TRUE(ReadUntil(fd, kPurgeRequest, seen));
            Send(fd, kPurgeAnswer);
            // 9600 baud, 7 data bits, odd parity (2), one stop bit, hardware flow control (3).
            ASSERT_TRUE(ReadUntil(fd, {255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}, seen));
            ASSERT_TRUE(ReadUntil(fd, {255, 250, 44, 2, 7, 255, 240, 255, 250, 44, 3, 2, 255, 240,
                                       255, 250, 44, 4, 1, 255, 240, 255, 250, 44, 5, 3, 255, 240},
                                  seen));
            Send(fd, {255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240});
            // Data with 0xFF (IAC IAC), a NOP amid it and a late answer.
            Send(fd, {0x02, 255, 255, 'A', 255, 241, 255, 250, 44, 102, 7, 255, 240, 0x03});
            ASSERT_TRUE(ReadUntil(fd, {0x10, 0xFF, 0xFF, 0x20}, seen));
            fromClient = seen;
        });
        NetworkConnection connection(Local(NetworkScheme::Rfc2217, listener.port), -1, {});
        ASSERT_TRUE(connection.Open(Clock::now() + 10s, 10s)) << connection.Problem();
        ASSERT_TRUE(connection.ApplyLineSettings(LineAt(9600), Clock::now() + 10s))
            << connection.Problem();
        std::uint8_t buffer[16];
        Bytes data;
        while (data.size() < 4) {
            const std::size_t n = connection.Read(buffer, Clock::now() + 10s);
            ASSERT_GT(n, 0u);
            data.insert(data.end(), buffer, buffer + n);
        }
        EXPECT_EQ(data, (Bytes{0x02, 0xFF, 'A', 0x03}));
        bool timedOut = false;
        EXPECT_TRUE(connection.Write(Bytes{0x10, 0xFF, 0x20}, Clock::now() + 10s, timedOut));
    }
    // The server's echo offer was refused.
    const Bytes dontEcho = {255, 254, 1};
    EXPECT_NE(std::search(fromClient.begin(), fromClient.end(), dontEcho.begin(), dontEcho.end()),
              fromClient.end());
}

TEST(NetworkPort, ASpeedTheServerDoesNotTakeFailsTheSettings) {
    Listener listener;
    ScriptedServer server(listener, [&](int fd) {
        Bytes seen;
        ASSERT_TRUE(ReadUntil(fd, kClientWillComPort, seen));
        Send(fd, {255, 253, 44});
        ASSERT_TRUE(ReadUntil(fd, kPurgeRequest, seen));
        Send(fd, kPurgeAnswer);
        ASSERT_TRUE(ReadUntil(fd, {255, 250, 44, 1, 0, 1, 0xF4, 0x00, 255, 240}, seen));
        Send(fd, {255, 250, 44, 101, 0, 0, 0x96, 0x00, 255, 240});  // 38400 instead
        ReadUntil(fd, {0xEE}, seen);                                // until the client closes
    });
    NetworkConnection connection(Local(NetworkScheme::Rfc2217, listener.port), -1, {});
    ASSERT_TRUE(connection.Open(Clock::now() + 10s, 10s)) << connection.Problem();
    EXPECT_FALSE(connection.ApplyLineSettings(LineAt(128000), Clock::now() + 10s));
    EXPECT_EQ(connection.Problem(), "the server runs at 38400 baud instead of 128000");
}

TEST(NetworkPort, ServerWithoutComPortOptionIsRefused) {
    Listener listener;
    ScriptedServer server(listener, [&](int fd) {
        Bytes seen;
        ASSERT_TRUE(ReadUntil(fd, kClientWillComPort, seen));
        Send(fd, {255, 254, 44});
        ReadUntil(fd, {0xEE}, seen);
    });
    NetworkConnection connection(Local(NetworkScheme::Rfc2217, listener.port), -1, {});
    EXPECT_FALSE(connection.Open(Clock::now() + 10s, 10s));
    EXPECT_NE(connection.Problem().find("COM-PORT-OPTION"), std::string::npos)
        << connection.Problem();
}

TEST(NetworkPort, ARefusedConnectionFailsWithTheSystemsReason) {
    std::uint16_t closedPort = 0;
    {
        Listener gone;  // the port is free again once it closes
        closedPort = gone.port;
    }
    NetworkConnection connection(Local(NetworkScheme::RawTcp, closedPort), -1, {});
    EXPECT_FALSE(connection.Open(Clock::now() + 10s, 10s));
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(NetworkPort, TheStopRequestEndsTheWaitForTheServer) {
    Listener listener;
    const Fd stop(::eventfd(0, EFD_CLOEXEC));
    ScriptedServer server(listener, [&](int fd) {
        Bytes seen;
        // The client now waits for the negotiation, which never comes: stop it.
        ASSERT_TRUE(ReadUntil(fd, kClientWillComPort, seen));
        const std::uint64_t one = 1;
        ASSERT_EQ(::write(stop.fd, &one, sizeof one), 8);
        ReadUntil(fd, {0xEE}, seen);
    });
    NetworkConnection connection(Local(NetworkScheme::Rfc2217, listener.port), stop.fd, {});
    const auto start = Clock::now();
    EXPECT_FALSE(connection.Open(Clock::now() + 60s, 60s));
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_LT(Clock::now() - start, 30s);
    std::uint8_t byte = 0;
    EXPECT_EQ(connection.Read({&byte, 1}, Clock::now() + 60s), 0u);  // at once
    EXPECT_LT(Clock::now() - start, 30s);
}

TEST(NetworkPort, AServerThatGoesAwayLeavesADeadLine) {
    Listener listener;
    {
        ScriptedServer server(listener, [&](int fd) { Send(fd, {'A', 'B'}); });
        NetworkConnection connection(Local(NetworkScheme::RawTcp, listener.port), -1, {});
        ASSERT_TRUE(connection.Open(Clock::now() + 10s, 10s));
        Bytes data;
        std::uint8_t buffer[8];
        while (data.size() < 2) {
            const std::size_t n = connection.Read(buffer, Clock::now() + 10s);
            ASSERT_GT(n, 0u);
            data.insert(data.end(), buffer, buffer + n);
        }
        EXPECT_EQ(data, (Bytes{'A', 'B'}));
        // Silence until the deadline, as on a line whose far end is gone.
        const auto start = Clock::now();
        EXPECT_EQ(connection.Read(buffer, start + 300ms), 0u);
        EXPECT_GE(Clock::now() - start, 300ms);
        bool timedOut = false;
        EXPECT_FALSE(connection.Write(Bytes{0x06}, Clock::now() + 1s, timedOut));
        EXPECT_FALSE(timedOut);
    }
}

/// The server's side of a negotiation that goes well: COM-PORT-OPTION agreed, purge answered.
void AgreeAndPurge(int fd, Bytes& seen) {
    ASSERT_TRUE(ReadUntil(fd, kClientWillComPort, seen));
    Send(fd, {255, 253, 44});
    ASSERT_TRUE(ReadUntil(fd, kPurgeRequest, seen));
    Send(fd, kPurgeAnswer);
}

/// Sends `chunk` over and over for at most 20 s (so that a client that never looks at its
/// clock fails the test instead of hanging it), until the client goes.
void Flood(int fd, const Bytes& chunk) {
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end) {
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, 100) <= 0) continue;
        if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
            errno != EAGAIN) {
            return;
        }
    }
}

TEST(NetworkPort, AServerThatFloodsTheNegotiationFailsWithinItsTime) {
    Bytes nops;
    for (int i = 0; i < 2048; ++i) nops.insert(nops.end(), {255, 241});
    const struct {
        const char* name;
        Bytes chunk;
        const char* problem;
    } cases[] = {
        {"data", Bytes(4096, 'U'),
         "the server sends data instead of answering the RFC 2217 negotiation (more than 4096 "
         "bytes): is it a raw TCP port (tcp://)?"},
        {"commands", nops, "the server did not answer the RFC 2217 negotiation in time"},
    };
    for (const auto& flood : cases) {
        SCOPED_TRACE(flood.name);
        Listener listener;
        ScriptedServer server(listener, [&](int fd) { Flood(fd, flood.chunk); });
        NetworkConnection connection(Local(NetworkScheme::Rfc2217, listener.port), -1, {});
        const auto start = Clock::now();
        EXPECT_FALSE(connection.Open(Clock::now() + 10s, 500ms));
        EXPECT_LT(Clock::now() - start, 5s);
        EXPECT_EQ(connection.Problem(), flood.problem);
    }
}

TEST(NetworkPort, AServerThatHangsUpDuringTheNegotiationIsReportedAsSuch) {
    Listener listener;
    ScriptedServer server(listener, [&](int fd) {
        Bytes seen;
        ASSERT_TRUE(ReadUntil(fd, kClientWillComPort, seen));
        Send(fd, {255, 253, 44});
        ASSERT_TRUE(ReadUntil(fd, kPurgeRequest, seen));  // and goes without an answer
    });
    NetworkConnection connection(Local(NetworkScheme::Rfc2217, listener.port), -1, {});
    EXPECT_FALSE(connection.Open(Clock::now() + 10s, 10s));
    EXPECT_EQ(connection.Problem(),
              "the server closed the connection (is another client on the port?)");
}

/// How a scripted server ends the connection after the client's last bytes.
enum class ServerEnd {
    AnswersAndCloses,     ///< answers the closing query, then closes on the client's end
    ClosesWithoutAnswer,  ///< closes once the client's end comes
    AnswersAndStays,      ///< answers the query, keeps its end open
    Silent,               ///< neither answers nor closes
};

TEST(NetworkPort, ClosingWaitsUntilTheServerHasTakenTheLastBytes) {
    const Bytes kBaudQuery = {255, 250, 44, 1, 0, 0, 0, 0, 255, 240};
    const Bytes kLastBytes = {0x04, 'a', 't', 'h', '\r'};
    const struct {
        const char* name;
        NetworkScheme scheme;
        ServerEnd end;
        bool confirmed;
    } cases[] = {
        {"answer and end", NetworkScheme::Rfc2217, ServerEnd::AnswersAndCloses, true},
        {"end only", NetworkScheme::Rfc2217, ServerEnd::ClosesWithoutAnswer, true},
        {"answer only", NetworkScheme::Rfc2217, ServerEnd::AnswersAndStays, true},
        {"nothing", NetworkScheme::Rfc2217, ServerEnd::Silent, false},
        {"raw end", NetworkScheme::RawTcp, ServerEnd::ClosesWithoutAnswer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listener listener;
        Bytes seen;
        bool sawEnd = false;
        std::promise<void> closed;
        const std::shared_future<void> clientClosed = closed.get_future().share();
        {
            ScriptedServer server(listener, [&](int fd) {
                if (c.scheme == NetworkScheme::Rfc2217) AgreeAndPurge(fd, seen);
                ASSERT_TRUE(ReadUntil(fd, kLastBytes, seen));
                if (c.scheme == NetworkScheme::Rfc2217) {
                    ASSERT_TRUE(ReadUntil(fd, kBaudQuery, seen));
                }
                if (c.end == ServerEnd::AnswersAndCloses || c.end == ServerEnd::AnswersAndStays) {
                    Send(fd, {255, 250, 44, 101, 0, 0, 0x96, 0x00, 255, 240});
                }
                // ReadUntil fails at the client's end (or after 10 s).
                sawEnd = !ReadUntil(fd, {0xEE, 0xEE}, seen);
                if (c.end == ServerEnd::AnswersAndStays || c.end == ServerEnd::Silent) {
                    clientClosed.wait();  // its end stays open until the client is done
                }
            });
            // Lets the server go when this scope ends, however it ends.
            const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> release(
                &closed, [](std::promise<void>* p) { p->set_value(); });
            NetworkConnection connection(Local(c.scheme, listener.port), -1, {});
            ASSERT_TRUE(connection.Open(Clock::now() + 10s, 10s)) << connection.Problem();
            bool timedOut = false;
            ASSERT_TRUE(connection.Write(kLastBytes, Clock::now() + 10s, timedOut));
            const auto start = Clock::now();
            EXPECT_EQ(connection.Close(Clock::now() + 1500ms), c.confirmed);
            EXPECT_LT(Clock::now() - start, 5s);
            if (!c.confirmed) {
                EXPECT_EQ(connection.Problem(),
                          "the server did not confirm the last bytes in time");
            }
        }
        // The client shut its end for writing after its last bytes (the query first).
        EXPECT_TRUE(sawEnd);
        const auto last =
            std::search(seen.begin(), seen.end(), kLastBytes.begin(), kLastBytes.end());
        ASSERT_NE(last, seen.end());
        Bytes after(last + static_cast<std::ptrdiff_t>(kLastBytes.size()), seen.end());
        if (c.scheme == NetworkScheme::Rfc2217) {
            // Outside Telnet's binary mode a CR goes out followed by NUL.
            Bytes expected = {0};
            expected.insert(expected.end(), kBaudQuery.begin(), kBaudQuery.end());
            EXPECT_EQ(after, expected);
        } else {
            EXPECT_TRUE(after.empty());
        }
    }
}

TEST(NetworkPort, ClosingAfterTheServerWentIsNoConfirmation) {
    Listener listener;
    ScriptedServer server(listener, [&](int fd) {
        Bytes seen;
        AgreeAndPurge(fd, seen);
    });
    NetworkConnection connection(Local(NetworkScheme::Rfc2217, listener.port), -1, {});
    ASSERT_TRUE(connection.Open(Clock::now() + 10s, 10s)) << connection.Problem();
    std::uint8_t byte = 0;
    EXPECT_EQ(connection.Read({&byte, 1}, Clock::now() + 300ms), 0u);  // the server is gone
    EXPECT_FALSE(connection.Close(Clock::now() + 10s));
    EXPECT_EQ(connection.Problem(),
              "the server closed the connection before it confirmed the last bytes");
}

TEST(NetworkPort, APortWhoseServerDoesNotConfirmTheLastBytesRaises9) {
    Listener listener;
    std::promise<void> closed;
    const std::shared_future<void> clientClosed = closed.get_future().share();
    ScriptedServer server(listener, [&](int fd) {
        Bytes seen;
        AgreeAndPurge(fd, seen);
        // The speed is confirmed; from then on the server answers nothing and keeps its end.
        ASSERT_TRUE(ReadUntil(fd, {255, 250, 44, 1, 0, 0, 0x96, 0x00, 255, 240}, seen));
        Send(fd, {255, 250, 44, 101, 0, 0, 0x96, 0x00, 255, 240});
        ReadUntil(fd, {0xEE, 0xEE}, seen);  // until the client shuts its end
        clientClosed.wait();
    });
    const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> release(
        &closed, [](std::promise<void>* p) { p->set_value(); });
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(listener.port);
    ::setenv("KASKOM_COM9", url.c_str(), 1);
    RecordingOutput output;
    Session session(output);
    session.settings.PortNumber = 9;
    session.settings.BaudRate = 38400;
    session.settings.NoDtr = 1;
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort()) << port.OpenProblem();
    const std::uint8_t eot = 0x04;
    ASSERT_TRUE(port.WriteBytes({&eot, 1}));
    try {
        port.ClosePort();
        ADD_FAILURE() << "the close raised nothing";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Code(), 9u);
        EXPECT_EQ(failure.Place(), 4u);
        EXPECT_EQ(failure.Subject(),
                  "COM9 " + url + ": the server did not confirm the last bytes in time");
    }
    EXPECT_FALSE(port.PortOpen());
    ::unsetenv("KASKOM_COM9");
}

}  // namespace
}  // namespace kaskom
