// RegisterPort: an OpenableLine on a ScriptedLine whose far side plays a register.
//
// The register answers the enquiry and the command packet with ACK, the turnaround EOT with
// ENQ, then sends its blocks one per ACK and EOT after the last; blocks the PC sends are
// acknowledged and kept. Opening and closing are counted; OpenPort can be made to fail.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "blocks/block_framing.h"
#include "serial/enquiry.h"
#include "serial/openable_line.h"
#include "support/scripted_line.h"

namespace kaskom::test {

class RegisterPort : public OpenableLine {
  public:
    RegisterPort() {
        line.RespondWith([this](std::string_view written, ScriptedLine& l) { Answer(written, l); });
    }

    ScriptedLine line;
    bool openResult = true;
    int opens = 0;
    int closes = 0;
    std::vector<std::string> commands;     ///< command texts received
    std::vector<std::string> blocksSent;   ///< blocks the PC sent, STX to CR
    std::deque<std::string> blocksToSend;  ///< framed blocks the register sends
    bool silent = false;                   ///< answers nothing at all

    /// Queues a block with the given sequence digit and payload.
    void QueueBlock(char sequence, std::string_view payload) {
        blocksToSend.push_back(FramePacket(sequence, payload));
    }

    bool OpenPort() override {
        ++opens;
        open_ = openResult;
        return openResult;
    }
    void ClosePort() override {
        ++closes;
        open_ = false;
    }
    bool PortOpen() const override { return open_; }

    bool ApplyLineSettings() override { return line.ApplyLineSettings(); }
    void SetStopBits(int count) override { line.SetStopBits(count); }
    void SetReadTimeout(std::uint32_t ms) override { line.SetReadTimeout(ms); }
    bool WriteBytes(std::span<const std::uint8_t> bytes) override { return line.WriteBytes(bytes); }
    bool WriteTimedOut() const override { return line.WriteTimedOut(); }
    std::optional<std::uint8_t> ReadByte() override { return line.ReadByte(); }
    void FlushInput() override { line.FlushInput(); }
    void SetDtr() override { line.SetDtr(); }
    void ClearDtr() override { line.ClearDtr(); }
    std::optional<std::uint32_t> ModemStatus() override { return line.ModemStatus(); }

  private:
    void Answer(std::string_view written, ScriptedLine& l) {
        if (silent || written.empty()) return;
        const char first = written.front();
        if (written.size() == kEnquirySize && first == kEot) {
            afterCommand_ = false;  // a new session begins
            l.Feed(std::string(1, kAck));
        } else if (first == kStx && written.size() > 1 && written[1] == '0' && !afterCommand_) {
            commands.emplace_back(written.substr(2, written.size() - 5));
            afterCommand_ = true;
            l.Feed(std::string(1, kAck));
        } else if (first == kStx) {
            blocksSent.emplace_back(written);
            l.Feed(std::string(1, kAck));
        } else if (first == kEot && written.size() == 1) {
            l.Feed(std::string(1, kEnq));
        } else if (first == kAck && written.size() == 1) {
            if (blocksToSend.empty()) {
                l.Feed(std::string(1, kEot));
            } else {
                l.Feed(blocksToSend.front());
                blocksToSend.pop_front();
            }
        }
    }

    bool open_ = false;
    bool afterCommand_ = false;
};

}  // namespace kaskom::test
