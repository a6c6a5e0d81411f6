/*
 * Plays a register on the far side of a Pty. A thread started by the constructor runs Serve, which
 * collects input in slices of at most 20 ms and moves through a four-state conversation: enquiry,
 * command, turnaround, status block. The destructor sets stop_ and joins that thread. enquiries_
 * and stop_ are the atomics that the test thread and the serving thread share.
 */
#include "pty_register.h"

#include <chrono>

#include "blocks/block_framing.h"
#include "serial/enquiry.h"

namespace kaskom::test {

PtyRegister::PtyRegister(unsigned portNumber, speed_t speed, std::string terminal,
                         std::string statusPayload)
    : pty_(portNumber),
      speed_(speed),
      terminal_(std::move(terminal)),
      statusPayload_(std::move(statusPayload)),
      thread_([this] { Serve(); }) {}

PtyRegister::~PtyRegister() {
    stop_ = true;
    // Serve checks stop_ after each Receive, which waits at most 20 ms, so the join waits about
    // that long.
    thread_.join();
}

void PtyRegister::Serve() {
    enum class State { Idle, Addressed, Turnaround, Sending };
    State state = State::Idle;
    bool blockSent = false;
    std::string pending;
    while (!stop_) {
        pending += pty_.Receive(1, std::chrono::milliseconds(20));
        // The search flushes its input before each enquiry, so leftovers of an unanswered
        // attempt never matter; an enquiry always starts a new conversation.
        const auto enquiry = pending.find(std::string(3, kEot));
        // An enquiry counts only once all of it has arrived; a partial one stays in pending until
        // the next read completes it.
        if (enquiry != std::string::npos && pending.size() >= enquiry + kEnquirySize) {
            const std::string address = pending.substr(enquiry + 3, kTerminalDigits);
            pending.erase(0, enquiry + kEnquirySize);
            ++enquiries_;
            const termios line = pty_.LineSettings();
            // A wrong speed or a wrong terminal leaves the register silent, which is how a real
            // register treats an enquiry it cannot hear.
            if (::cfgetospeed(&line) == speed_ && address == terminal_) {
                pty_.Send(std::string(1, kAck));
                state = State::Addressed;
            } else {
                state = State::Idle;
            }
            // The next pass reads again before it looks at the rest of pending.
            continue;
        }
        // The command packet ends at its first CR; its content is not checked.
        if (state == State::Addressed && pending.find(kCr) != std::string::npos) {
            pending.erase(0, pending.find(kCr) + 1);
            pty_.Send(std::string(1, kAck));
            state = State::Turnaround;
        } else if (state == State::Turnaround && !pending.empty() && pending[0] == kEot) {
            pending.erase(0, 1);
            pty_.Send(std::string(1, kEnq));
            state = State::Sending;
            blockSent = false;
        } else if (state == State::Sending && !pending.empty() && pending[0] == kAck) {
            pending.erase(0, 1);
            // In Sending, the first ACK gets the status block with sequence '0'; the second ACK
            // gets EOT and returns the register to Idle.
            pty_.Send(blockSent ? std::string(1, kEot) : FramePacket('0', statusPayload_));
            if (blockSent) state = State::Idle;
            blockSent = true;
        }
    }
}

}  // namespace kaskom::test
