// SerialPort's network ports: connecting and closing "rfc2217://" and "tcp://" ports.
#include <cerrno>
#include <chrono>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "core/text_format.h"
#include "serial/network_address.h"
#include "serial/network_port.h"
#include "serial/serial_port.h"

namespace kaskom {
namespace {

/// Name lookup and connection together.
constexpr auto kConnectTime = std::chrono::milliseconds(5000);
/// The server's answers to the Telnet negotiation and the purge.
constexpr auto kNegotiationTime = std::chrono::milliseconds(3000);
/// How long closing waits for the server to confirm the last bytes.
constexpr auto kCloseTime = std::chrono::milliseconds(3000);
/// Error 9's place when the server did not confirm the last bytes (1 to 3: ACK, NAK, other).
constexpr std::uint32_t kUnconfirmedClosePlace = 4;

/// The descriptor of the job's stop request that every network wait polls beside its
/// socket: a wait that sees it readable returns at once (NetworkConnection::Stopped() then
/// tells), and the caller raises the stop, so the job leaves within its 100 ms.
int JobStopFd(const Session& session) {
    return session.transfer.runner.Stop().Fd();
}

}  // namespace

bool SerialPort::ConnectNetwork(const std::string& url) {
    if (session_.settings.ModemUse != 0) {
        openProblem_ = "a network port has no modem: komunikace_modem works on a local port only";
        errno = 0;
        return false;
    }
    const auto address = ParseNetworkAddress(url, openProblem_);
    if (!address) {
        errno = 0;
        return false;
    }
    auto connection = std::make_unique<NetworkConnection>(
        *address, JobStopFd(session_),
        [this](std::string_view note) { PrintStatusIfDebug(session_, note, true); });
    if (!connection->Open(std::chrono::steady_clock::now() + kConnectTime, kNegotiationTime)) {
        const int error = errno;
        if (connection->Stopped()) Stop().Raise();  // the job is leaving: no failure of its own
        openProblem_ = connection->Problem();
        connection.reset();
        errno = error;
        return false;
    }
    network_ = std::move(connection);
    return true;
}

bool SerialPort::EndConnection() noexcept {
    if (!session_.settings.NoDtr) ClearDtr();
    return network_->Close(std::chrono::steady_clock::now() + kCloseTime);
}

void SerialPort::CloseNetwork() {
    const bool confirmed = EndConnection();
    const bool stopped = network_->Stopped();
    const std::string subject = Sprintf("COM%u %s: %s", session_.settings.PortNumber,
                                        devicePath_.c_str(), network_->Problem().c_str());
    Release(Ending::Abrupt);  // the socket is closed already
    if (stopped) Stop().Raise();
    if (!confirmed) RaiseError(kErrSendByte, kUnconfirmedClosePlace, subject);
}

}  // namespace kaskom
