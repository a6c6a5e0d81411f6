// ModemLine: an OpenableLine for modem tests, with modem lines that follow a virtual clock
// and a record of everything done to it.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "serial/line_wait.h"
#include "serial/openable_line.h"

namespace kaskom::test {

class ModemLine : public OpenableLine {
  public:
    // What the line did, in order: "open", "close", "dtr+", "dtr-", "wait 1000",
    // "write <bytes>".
    std::vector<std::string> events;
    std::string written;  ///< every byte written, in order
    /// Modem status; nothing makes the status read fail.
    std::optional<std::uint32_t> status = 0;
    /// Carrier comes up once the virtual clock reaches this time.
    std::optional<std::chrono::milliseconds> carrierAt;
    /// Writes fail from the n-th on (1-based); 0 never.
    int failWritesFrom = 0;
    bool openResult = true;
    std::deque<std::uint8_t> incoming;  ///< bytes the far side sends
    std::chrono::milliseconds clock{0};

    LineWait Wait() {
        return [this](std::chrono::milliseconds ms) {
            clock += ms;
            events.push_back("wait " + std::to_string(ms.count()));
        };
    }

    bool OpenPort() override {
        events.push_back("open");
        open_ = openResult;
        return openResult;
    }
    void ClosePort() override {
        events.push_back("close");
        open_ = false;
    }
    bool PortOpen() const override { return open_; }
    bool ApplyLineSettings() override { return true; }
    void SetStopBits(int count) override { events.push_back("stop " + std::to_string(count)); }
    void SetReadTimeout(std::uint32_t) override {}
    bool WriteBytes(std::span<const std::uint8_t> bytes) override {
        ++writes_;
        const std::string text(bytes.begin(), bytes.end());
        events.push_back("write " + text);
        if (failWritesFrom != 0 && writes_ >= failWritesFrom) return false;
        written += text;
        return true;
    }
    bool WriteTimedOut() const override { return false; }
    std::optional<std::uint8_t> ReadByte() override {
        if (incoming.empty()) return std::nullopt;
        const std::uint8_t byte = incoming.front();
        incoming.pop_front();
        return byte;
    }
    void FlushInput() override { incoming.clear(); }
    void SetDtr() override { events.push_back("dtr+"); }
    void ClearDtr() override { events.push_back("dtr-"); }
    std::optional<std::uint32_t> ModemStatus() override {
        if (!status) return std::nullopt;
        std::uint32_t bits = *status;
        if (carrierAt && clock >= *carrierAt) bits |= kModemRlsd;
        return bits;
    }

  private:
    bool open_ = false;
    int writes_ = 0;
};

}  // namespace kaskom::test
