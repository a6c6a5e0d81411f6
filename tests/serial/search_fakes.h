// SearchedPorts: COM ports for tests of the register search, with at most one register.
//
// Ports listed as present open; the register sits on one of them at one speed and answers
// only there, and only to an enquiry for its terminal number. Once addressed it accepts the
// status command and sends one status block, as a register does for "/99-00/". Everything
// the search did is recorded: opens, the enquiries with port, speed and terminal, DTR changes.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "core/session.h"
#include "serial/openable_line.h"

namespace kaskom::test {

struct Enquiry {
    std::uint32_t port;
    std::uint32_t baud;
    std::string terminal;
    bool operator==(const Enquiry&) const = default;
};

class SearchedPorts : public OpenableLine {
  public:
    explicit SearchedPorts(Session& session) : settings_(session.settings) {}

    // Scripting.
    std::set<std::uint32_t> present;       ///< port numbers that open
    std::set<std::uint32_t> refusedBauds;  ///< speeds every port refuses
    std::uint32_t registerPort = 0;        ///< 0: no register anywhere
    std::uint32_t dialFailPort = 0;        ///< opening it raises 93/1, as a failed dial does
    std::uint32_t registerBaud = 57600;
    std::string registerTerminal = "000001";
    char answer = 0x06;  ///< what the register answers to its enquiry
    std::string statusPayload =
        "0001"
        "000102030405060708090A0B0C0D0E0F1011";

    // What happened.
    std::vector<std::uint32_t> opens;
    std::vector<Enquiry> enquiries;
    std::vector<std::string> writes;
    int dtrSets = 0;
    int dtrClears = 0;

    bool OpenPort() override;
    void ClosePort() override { open_ = false; }
    bool PortOpen() const override { return open_; }
    bool ApplyLineSettings() override;
    void SetStopBits(int) override {}
    void SetReadTimeout(std::uint32_t) override {}
    bool WriteBytes(std::span<const std::uint8_t> bytes) override;
    bool WriteTimedOut() const override { return false; }
    std::optional<std::uint8_t> ReadByte() override;
    void FlushInput() override { input_.clear(); }
    void SetDtr() override { ++dtrSets; }
    void ClearDtr() override { ++dtrClears; }
    std::optional<std::uint32_t> ModemStatus() override { return std::nullopt; }

  private:
    bool RegisterHere() const;
    void Answer(std::string_view written);

    Settings& settings_;
    bool open_ = false;
    std::uint32_t port_ = 0;
    std::uint32_t baud_ = 0;
    bool addressed_ = false;
    bool statusSent_ = false;
    std::deque<std::uint8_t> input_;
};

}  // namespace kaskom::test
