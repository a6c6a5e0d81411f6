/*
 * Implements the scripted register behind SearchedPorts. Every open attempt is recorded, and only
 * ports in present succeed. Each write is recorded and handed to Answer, which queues the
 * register's reply bytes in input_, and ReadByte returns them one at a time. Replies depend on
 * state kept across writes: addressed_ is set by the answer to an enquiry, and statusSent_ chooses
 * between the status block and the closing EOT.
 */
#include "search_fakes.h"

#include "blocks/block_framing.h"
#include "core/error.h"
#include "serial/enquiry.h"

namespace kaskom::test {

bool SearchedPorts::OpenPort() {
    opens.push_back(settings_.PortNumber);
    if (present.count(settings_.PortNumber) == 0) return false;
    // The attempt is already in opens when the dial failure is raised.
    if (settings_.PortNumber == dialFailPort) RaiseError(93, 1);
    open_ = true;
    port_ = settings_.PortNumber;
    baud_ = settings_.BaudRate;
    // Reply bytes left over from an earlier open are dropped.
    input_.clear();
    return true;
}

bool SearchedPorts::ApplyLineSettings() {
    if (refusedBauds.count(settings_.BaudRate) != 0) return false;
    baud_ = settings_.BaudRate;
    return true;
}

bool SearchedPorts::RegisterHere() const {
    return open_ && port_ == registerPort && baud_ == registerBaud;
}

bool SearchedPorts::WriteBytes(std::span<const std::uint8_t> bytes) {
    if (!open_) return false;
    const std::string written(bytes.begin(), bytes.end());
    writes.push_back(written);
    Answer(written);
    return true;
}

void SearchedPorts::Answer(std::string_view written) {
    const auto reply = [this](std::string_view bytes) {
        input_.insert(input_.end(), bytes.begin(), bytes.end());
    };
    // An enquiry is recognised by its size and its first and last bytes, and the terminal number
    // is taken as the six bytes from offset 3.
    if (written.size() == kEnquirySize && written.front() == kEot && written.back() == kEnq) {
        const std::string terminal(written.substr(3, 6));
        enquiries.push_back({port_, baud_, terminal});
        if (RegisterHere() && terminal == registerTerminal) {
            // Any answer other than ACK leaves the register unaddressed, so later writes on this
            // port get no reply.
            addressed_ = answer == kAck;
            reply(std::string(1, answer));
        }
        return;
    }
    if (!RegisterHere() || !addressed_) return;
    if (written.front() == kStx) {
        statusSent_ = false;
        reply(std::string(1, kAck));
    } else if (written == std::string(1, kEot)) {
        reply(std::string(1, kEnq));
    } else if (written == std::string(1, kAck)) {
        // The first ACK after a command gets the framed status block and every later one gets EOT,
        // until an STX command resets statusSent_.
        reply(statusSent_ ? std::string(1, kEot) : FramePacket('0', statusPayload));
        statusSent_ = true;
    }
}

std::optional<std::uint8_t> SearchedPorts::ReadByte() {
    if (input_.empty()) return std::nullopt;
    const std::uint8_t byte = input_.front();
    input_.pop_front();
    return byte;
}

}  // namespace kaskom::test
