// ScriptedLine: an in-memory SerialLine for tests of everything that talks to a port.
//
// Input is a queue of arrivals: bytes, and pauses that make one read time out. A test feeds
// input up front (Feed) or lets a responder answer each write as a register would
// (RespondWith); QueueReplies is the short form for "after write n, these bytes arrive".
// Everything the code under test did is recorded: the bytes written (whole and per write),
// the read time-out in force at each read, flushes, DTR changes and stop-bit switches.
//
//   ScriptedLine line;
//   line.QueueReplies({"\x06", "", "\x06"});   // ACK the first write, ignore the second, ...
//   ... run the code ...
//   EXPECT_EQ(line.Writes().size(), 3u);
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/serial_line.h"

namespace kaskom::test {

class ScriptedLine : public SerialLine {
  public:
    /// Called after every successful write with the bytes written; may Feed the answer.
    using Responder = std::function<void(std::string_view written, ScriptedLine& line)>;

    // Scripting.
    /// Bytes that have arrived and wait to be read.
    void Feed(std::string_view bytes);
    /// The next read times out (even if bytes follow in the queue).
    void FeedTimeout();
    void RespondWith(Responder responder) { responder_ = std::move(responder); }
    /// Reply i is fed after the i-th write; "" means no answer. Writes past the list get none.
    void QueueReplies(std::vector<std::string> replies);
    /// The next `count` writes fail; `timedOut` is what WriteTimedOut reports then.
    void FailWrites(int count, bool timedOut = false);
    void SetApplyResult(bool accepted) { applyResult_ = accepted; }
    void SetModemStatus(std::optional<std::uint32_t> bits) { modemStatus_ = bits; }

    // What happened.
    const std::string& Written() const { return written_; }
    const std::vector<std::string>& Writes() const { return writes_; }
    /// The read time-out in force at each ReadByte call, in order.
    const std::vector<std::uint32_t>& ReadTimeouts() const { return readTimeouts_; }
    int Flushes() const { return flushes_; }
    int DtrSets() const { return dtrSets_; }
    int DtrClears() const { return dtrClears_; }
    const std::vector<int>& StopBitSwitches() const { return stopBits_; }
    /// Bytes fed but never read.
    std::size_t Pending() const;

    // SerialLine.
    bool ApplyLineSettings() override { return applyResult_; }
    void SetStopBits(int count) override { stopBits_.push_back(count); }
    void SetReadTimeout(std::uint32_t ms) override { timeout_ = ms; }
    bool WriteBytes(std::span<const std::uint8_t> bytes) override;
    bool WriteTimedOut() const override { return writeTimedOut_; }
    std::optional<std::uint8_t> ReadByte() override;
    void FlushInput() override;
    void SetDtr() override { ++dtrSets_; }
    void ClearDtr() override { ++dtrClears_; }
    std::optional<std::uint32_t> ModemStatus() override { return modemStatus_; }

  private:
    static constexpr int kPause = -1;

    std::deque<int> input_;  ///< bytes, or kPause for one read that times out
    Responder responder_;
    std::deque<std::string> replies_;
    bool replying_ = false;
    int failingWrites_ = 0;
    bool failTimedOut_ = false;
    bool writeTimedOut_ = false;
    bool applyResult_ = true;
    std::optional<std::uint32_t> modemStatus_;
    std::uint32_t timeout_ = 0;

    std::string written_;
    std::vector<std::string> writes_;
    std::vector<std::uint32_t> readTimeouts_;
    int flushes_ = 0;
    int dtrSets_ = 0;
    int dtrClears_ = 0;
    std::vector<int> stopBits_;
};

}  // namespace kaskom::test
