// Telnet with the COM-PORT-OPTION: the byte stream of a serial device server that lets its
// client set the line (speed, framing, control lines) over the same connection.
//
// Principles of operation: the client's data go out with every 0xFF byte doubled (IAC IAC)
// and every CR followed by NUL while the client does not send in binary mode. What arrives is
// split by TelnetDecoder into the line's data bytes and the Telnet commands between them:
// option negotiation (WILL, WONT, DO, DONT) and subnegotiations (IAC SB ... IAC SE, with
// their IAC IAC undone). TelnetOptions answers the negotiation as a client of a serial server
// does: it wants binary transmission both ways, suppress-go-ahead both ways and the
// COM-PORT-OPTION on its own side, and refuses everything else (the server's echo above all,
// which would send the register's bytes back). ComPortCommand builds one COM-PORT-OPTION
// subnegotiation; the server answers each with the command number plus 100 and the value
// it took.
//
//   TelnetDecoder decoder;
//   decoder.Feed(received, data, events);      // data: line bytes, events: commands
//   for (const TelnetEvent& e : events) options.Receive(e, replies);
//
// Nothing here raises or does I/O.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kaskom {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPortOption = 44;
}  // namespace telnet

/// Client commands of the COM-PORT-OPTION; the server's answer is the command plus 100.
enum class ComPortCommand : std::uint8_t {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    PurgeData = 12,
};
inline constexpr std::uint8_t kServerAnswerOffset = 100;

/// Values of SetControl.
namespace com_control {
inline constexpr std::uint8_t kNoFlowControl = 1;
inline constexpr std::uint8_t kXonXoffFlowControl = 2;
inline constexpr std::uint8_t kHardwareFlowControl = 3;
inline constexpr std::uint8_t kDtrOn = 8;
inline constexpr std::uint8_t kDtrOff = 9;
inline constexpr std::uint8_t kRtsOn = 11;
inline constexpr std::uint8_t kRtsOff = 12;
}  // namespace com_control

/// PurgeData value: the server's receive and transmit buffers.
inline constexpr std::uint8_t kPurgeBothBuffers = 3;

/// IAC SB COM-PORT-OPTION command value... IAC SE, with 0xFF in the value doubled.
std::vector<std::uint8_t> ComPortRequest(ComPortCommand command,
                                         std::span<const std::uint8_t> value);

/// Appends `data` as the client sends it: IAC doubled, CR followed by NUL unless `binary`.
void AppendTelnetData(std::span<const std::uint8_t> data, bool binary,
                      std::vector<std::uint8_t>& out);

/// One command found in the server's stream.
struct TelnetEvent {
    enum class Kind { Negotiation, Subnegotiation } kind = Kind::Negotiation;
    std::uint8_t verb = 0;              ///< WILL, WONT, DO or DONT (Negotiation)
    std::uint8_t option = 0;            ///< the option both kinds concern
    std::vector<std::uint8_t> payload;  ///< after the option, IAC IAC undone (Subnegotiation)
};

/// Splits the server's stream into data and commands; keeps state across Feed calls, so a
/// command may be split anywhere between two reads.
class TelnetDecoder {
  public:
    /// Longest subnegotiation kept; the rest of a longer one is dropped.
    static constexpr std::size_t kLongestSubnegotiation = 64;

    /// Appends the data bytes of `bytes` to `data` and the commands to `events`. While the
    /// server does not send in binary mode (SetServerBinary), a NUL after CR is dropped.
    void Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data,
              std::vector<TelnetEvent>& events);
    void SetServerBinary(bool binary) { serverBinary_ = binary; }

  private:
    enum class State { Data, Iac, Negotiation, Subnegotiation, SubnegotiationIac };
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    bool afterCr_ = false;
    bool serverBinary_ = false;
    std::vector<std::uint8_t> sub_;
};

/// The negotiated state of the options and the client's answers.
class TelnetOptions {
  public:
    /// The client's opening requests (WILL and DO of the options it wants); marks them asked.
    std::vector<std::uint8_t> OpeningRequests();
    /// Updates the state for a negotiation from the server and appends the answer it needs
    /// (none when the state does not change, so that two sides never loop).
    void Receive(const TelnetEvent& event, std::vector<std::uint8_t>& replies);

    /// The server agreed that the client uses the COM-PORT-OPTION.
    bool ComPortAgreed() const { return ours_[telnet::kComPortOption]; }
    /// The server refused it (DONT, or WONT-like answers to the request).
    bool ComPortRefused() const { return comPortRefused_; }
    bool ClientBinary() const { return ours_[telnet::kBinary]; }
    bool ServerBinary() const { return theirs_[telnet::kBinary]; }

  private:
    std::array<bool, 256> ours_{};    ///< options enabled on the client's side
    std::array<bool, 256> theirs_{};  ///< options enabled on the server's side
    std::array<bool, 256> askedWill_{};
    std::array<bool, 256> askedDo_{};
    bool comPortRefused_ = false;
};

}  // namespace kaskom
