/*
 * Encodes the client's side of a Telnet COM-PORT-OPTION connection and decodes the server's side.
 * The client's side is option commands, COM-PORT-OPTION subnegotiations and escaped data.
 * TelnetDecoder::Feed runs a byte-by-byte state machine whose state, partial subnegotiation and
 * pending CR survive between calls. It separates line data from TelnetEvents, which
 * TelnetOptions::Receive turns into option state and replies. OpeningRequests must come first: it
 * marks its WILL and DO requests as asked, so the server's confirmations are not answered a second
 * time.
 */
#include "serial/rfc2217.h"

#include <algorithm>
#include <initializer_list>

namespace kaskom {
namespace {

using namespace telnet;

constexpr std::uint8_t kTelnetCr = '\r';
constexpr std::uint8_t kTelnetNul = 0;

// The options the client enables on its own side; the COM-PORT-OPTION is wanted only there, never
// from the server.
constexpr std::initializer_list<std::uint8_t> kOursWanted = {kBinary, kSuppressGoAhead,
                                                             kComPortOption};
constexpr std::initializer_list<std::uint8_t> kTheirsWanted = {kBinary, kSuppressGoAhead};

bool Wanted(std::initializer_list<std::uint8_t> options, std::uint8_t option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

void AppendCommand(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
    // Byte by byte: GCC 12 at -O3 misreads a range insert of a braced list here as an overflow.
    out.push_back(kIac);
    out.push_back(verb);
    out.push_back(option);
}

}  // namespace

std::vector<std::uint8_t> ComPortRequest(ComPortCommand command,
                                         std::span<const std::uint8_t> value) {
    // The command byte is written undoubled; only value bytes are escaped. The value {0x00, 0xFF}
    // gives IAC SB 44 cmd 00 FF FF IAC SE.
    std::vector<std::uint8_t> out = {kIac, kSb, kComPortOption, static_cast<std::uint8_t>(command)};
    for (const std::uint8_t byte : value) {
        out.push_back(byte);
        if (byte == kIac) out.push_back(kIac);
    }
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

void AppendTelnetData(std::span<const std::uint8_t> data, bool binary,
                      std::vector<std::uint8_t>& out) {
    for (const std::uint8_t byte : data) {
        out.push_back(byte);
        if (byte == kIac) out.push_back(kIac);
        // Outside binary mode CR becomes CR NUL, so CR LF is sent as CR NUL LF.
        if (byte == kTelnetCr && !binary) out.push_back(kTelnetNul);
    }
}

void TelnetDecoder::Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data,
                         std::vector<TelnetEvent>& events) {
    for (const std::uint8_t byte : bytes) {
        switch (state_) {
            case State::Data:
                if (byte == kIac) {
                    state_ = State::Iac;
                } else if (!(afterCr_ && byte == kTelnetNul && !serverBinary_)) {
                    data.push_back(byte);
                }
                // Only the byte just seen counts: CR NUL drops the NUL, while CR x NUL keeps it.
                afterCr_ = byte == kTelnetCr;
                break;
            case State::SubnegotiationIac:
                if (byte == kIac) {
                    // The doubled IAC is stored once, within the same 64-byte cap as other bytes.
                    if (sub_.size() < kLongestSubnegotiation) sub_.push_back(kIac);
                    state_ = State::Subnegotiation;
                    break;
                }
                if (byte == kSe) {
                    // An empty subnegotiation yields no event; otherwise the first byte is the
                    // option and the rest, at most 63 bytes, is the payload.
                    if (!sub_.empty()) {
                        events.push_back({TelnetEvent::Kind::Subnegotiation,
                                          0,
                                          sub_.front(),
                                          {sub_.begin() + 1, sub_.end()}});
                    }
                    state_ = State::Data;
                    break;
                }
                // A command inside a subnegotiation ends it unfinished; the command counts.
                [[fallthrough]];
            // On the fall-through from SubnegotiationIac the partial subnegotiation is discarded
            // without an event.
            case State::Iac:
                if (byte == kIac) {
                    data.push_back(kIac);
                    state_ = State::Data;
                } else if (byte >= kWill) {
                    verb_ = byte;
                    state_ = State::Negotiation;
                } else if (byte == kSb) {
                    sub_.clear();
                    state_ = State::Subnegotiation;
                } else {
                    state_ = State::Data;  // NOP, go-ahead, data mark and the like
                }
                // A command between CR and NUL breaks the pair, so the NUL after it is kept.
                afterCr_ = false;
                break;
            case State::Negotiation:
                events.push_back({TelnetEvent::Kind::Negotiation, verb_, byte, {}});
                state_ = State::Data;
                break;
            case State::Subnegotiation:
                if (byte == kIac) {
                    state_ = State::SubnegotiationIac;
                } else if (sub_.size() < kLongestSubnegotiation) {
                    sub_.push_back(byte);
                }
                break;
        }
    }
}

std::vector<std::uint8_t> TelnetOptions::OpeningRequests() {
    std::vector<std::uint8_t> out;
    for (const std::uint8_t option : kOursWanted) {
        AppendCommand(out, kWill, option);
        // Marked asked, so the server's DO in answer gets no WILL back.
        askedWill_[option] = true;
    }
    for (const std::uint8_t option : kTheirsWanted) {
        AppendCommand(out, kDo, option);
        askedDo_[option] = true;
    }
    return out;
}

void TelnetOptions::Receive(const TelnetEvent& event, std::vector<std::uint8_t>& replies) {
    if (event.kind != TelnetEvent::Kind::Negotiation) return;
    const std::uint8_t x = event.option;
    switch (event.verb) {
        case kWill:
            if (!Wanted(kTheirsWanted, x)) {
                AppendCommand(replies, kDont, x);
            } else if (!theirs_[x]) {
                theirs_[x] = true;
                // A WILL that answers our own DO is not acknowledged again; one that comes unasked
                // gets DO.
                if (!askedDo_[x]) AppendCommand(replies, kDo, x);
            }
            // Every WILL settles any pending DO request, whether it was accepted or not.
            askedDo_[x] = false;
            break;
        case kWont:
            // A WONT turns off a server option and is acknowledged only when we did not ask for
            // it; a WONT that refuses our DO gets no reply.
            if (theirs_[x] && !askedDo_[x]) AppendCommand(replies, kDont, x);
            theirs_[x] = false;
            askedDo_[x] = false;
            break;
        case kDo:
            if (!Wanted(kOursWanted, x)) {
                AppendCommand(replies, kWont, x);
            } else if (!ours_[x]) {
                ours_[x] = true;
                if (!askedWill_[x]) AppendCommand(replies, kWill, x);
            }
            askedWill_[x] = false;
            break;
        case kDont:
            if (ours_[x] && !askedWill_[x]) AppendCommand(replies, kWont, x);
            ours_[x] = false;
            askedWill_[x] = false;
            // Only DONT marks the COM-PORT-OPTION refused; ComPortAgreed still comes from the
            // ours_ state.
            if (x == kComPortOption) comPortRefused_ = true;
            break;
        default:
            break;
    }
}

}  // namespace kaskom
