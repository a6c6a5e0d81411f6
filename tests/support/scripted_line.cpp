/*
 * Implements SerialLine over a queue of scripted arrivals and logs every call. A successful write
 * is logged, then may feed the next queued reply and call the responder, so any answer is already
 * in the input before the code under test reads again. ReadByte consumes that queue, and each
 * pause costs exactly one timed-out read.
 */
#include "support/scripted_line.h"

#include <algorithm>

namespace kaskom::test {

void ScriptedLine::Feed(std::string_view bytes) {
    // The cast through unsigned char turns byte 0xFF into 255, so no real byte can equal kPause
    // (-1).
    for (const char c : bytes) input_.push_back(static_cast<unsigned char>(c));
}

void ScriptedLine::FeedTimeout() {
    input_.push_back(kPause);
}

void ScriptedLine::QueueReplies(std::vector<std::string> replies) {
    // This replaces any earlier list, and counting starts at the next write. A failed write pops
    // no reply.
    replies_.assign(replies.begin(), replies.end());
    replying_ = true;
}

void ScriptedLine::FailWrites(int count, bool timedOut) {
    failingWrites_ = count;
    failTimedOut_ = timedOut;
}

std::size_t ScriptedLine::Pending() const {
    return static_cast<std::size_t>(
        std::count_if(input_.begin(), input_.end(), [](int b) { return b != kPause; }));
}

bool ScriptedLine::WriteBytes(std::span<const std::uint8_t> bytes) {
    // A failing write logs nothing and feeds no reply, so a retry gets the reply meant for the
    // first attempt.
    if (failingWrites_ > 0) {
        --failingWrites_;
        writeTimedOut_ = failTimedOut_;
        return false;
    }
    writeTimedOut_ = false;
    const std::string text(bytes.begin(), bytes.end());
    written_ += text;
    writes_.push_back(text);
    if (replying_ && !replies_.empty()) {
        Feed(replies_.front());
        replies_.pop_front();
    }
    if (responder_) responder_(text, *this);
    return true;
}

std::optional<std::uint8_t> ScriptedLine::ReadByte() {
    readTimeouts_.push_back(timeout_);
    if (input_.empty()) return std::nullopt;
    const int next = input_.front();
    input_.pop_front();
    if (next == kPause) return std::nullopt;
    return static_cast<std::uint8_t>(next);
}

void ScriptedLine::FlushInput() {
    ++flushes_;
    // Only what has arrived is discarded; a pause marks input still to come.
    while (!input_.empty() && input_.front() != kPause) input_.pop_front();
    timeout_ = 1000;
}

}  // namespace kaskom::test
