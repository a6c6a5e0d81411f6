// The Telnet COM-PORT-OPTION stream: byte sequences written from the protocol's definition.
#include <gtest/gtest.h>

#include <vector>

#include "serial/rfc2217.h"

namespace kaskom {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ComPortRequest, SubnegotiationWithIacDoubledInTheValue) {
    // IAC SB COM-PORT-OPTION SET-BAUDRATE <9600 as four bytes, network order> IAC SE
    EXPECT_EQ(ComPortRequest(ComPortCommand::SetBaudRate, Bytes{0x00, 0x00, 0x25, 0x80}),
              (Bytes{255, 250, 44, 1, 0x00, 0x00, 0x25, 0x80, 255, 240}));
    // 65535 baud holds two 0xFF bytes.
    EXPECT_EQ(ComPortRequest(ComPortCommand::SetBaudRate, Bytes{0x00, 0x00, 0xFF, 0xFF}),
              (Bytes{255, 250, 44, 1, 0x00, 0x00, 255, 255, 255, 255, 255, 240}));
    EXPECT_EQ(ComPortRequest(ComPortCommand::PurgeData, Bytes{3}),
              (Bytes{255, 250, 44, 12, 3, 255, 240}));
}

TEST(TelnetData, IacDoubledAndCrNulOutsideBinaryMode) {
    Bytes out;
    AppendTelnetData(Bytes{0x02, 0xFF, '\r', 0x03}, true, out);
    EXPECT_EQ(out, (Bytes{0x02, 0xFF, 0xFF, '\r', 0x03}));
    out.clear();
    AppendTelnetData(Bytes{0xFF, '\r', '\n'}, false, out);
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, '\r', 0, '\n'}));
}

struct Decoded {
    Bytes data;
    std::vector<TelnetEvent> events;
};

/// Feeds `stream` in pieces of `piece` bytes.
Decoded Decode(const Bytes& stream, std::size_t piece, bool serverBinary = true) {
    TelnetDecoder decoder;
    decoder.SetServerBinary(serverBinary);
    Decoded out;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::size_t n = std::min(piece, stream.size() - at);
        decoder.Feed(std::span(stream).subspan(at, n), out.data, out.events);
    }
    return out;
}

TEST(TelnetDecoder, SplitsDataFromCommandsWhereverTheReadsEnd) {
    // STX, 0xFF as IAC IAC, a WILL BINARY, the answer to SET-BAUDRATE 19200, NOP, ETX.
    const Bytes stream = {0x02, 255,  255,  255,  251, 0,   255, 250, 44,  101,
                          0x00, 0x00, 0x4B, 0x00, 255, 240, 'A', 255, 241, 0x03};
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        const Decoded d = Decode(stream, piece);
        EXPECT_EQ(d.data, (Bytes{0x02, 0xFF, 'A', 0x03})) << "pieces of " << piece;
        ASSERT_EQ(d.events.size(), 2u) << "pieces of " << piece;
        EXPECT_EQ(d.events[0].kind, TelnetEvent::Kind::Negotiation);
        EXPECT_EQ(d.events[0].verb, 251);
        EXPECT_EQ(d.events[0].option, 0);
        EXPECT_EQ(d.events[1].kind, TelnetEvent::Kind::Subnegotiation);
        EXPECT_EQ(d.events[1].option, 44);
        EXPECT_EQ(d.events[1].payload, (Bytes{101, 0x00, 0x00, 0x4B, 0x00}));
    }
}

TEST(TelnetDecoder, IacInsideASubnegotiationAndOverlongOnes) {
    // SET-BAUDRATE answer 65535: the value's 0xFF bytes come doubled.
    Decoded d = Decode({255, 250, 44, 101, 0, 0, 255, 255, 255, 255, 255, 240}, 3);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].payload, (Bytes{101, 0, 0, 0xFF, 0xFF}));

    // Built byte by byte: g++ 12 at -O3 takes a range insert here for an out-of-bounds move.
    Bytes overlong = {255, 250, 44};
    for (int i = 0; i < 1000; ++i) overlong.push_back(7);
    for (const std::uint8_t byte : Bytes{255, 240, 'x'}) overlong.push_back(byte);
    d = Decode(overlong, 100);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].payload.size(), TelnetDecoder::kLongestSubnegotiation - 1);
    EXPECT_EQ(d.data, Bytes{'x'});
}

TEST(TelnetDecoder, CrNulIsCrUnlessTheServerSendsBinary) {
    EXPECT_EQ(Decode({'\r', 0, '\r', '\n'}, 1, false).data, (Bytes{'\r', '\r', '\n'}));
    EXPECT_EQ(Decode({'\r', 0, 'a'}, 1, true).data, (Bytes{'\r', 0, 'a'}));
}

/// Runs `stream` from the server through a client that opened with its requests.
Bytes Replies(TelnetOptions& options, const Bytes& stream) {
    const Decoded d = Decode(stream, stream.size());
    Bytes replies;
    for (const TelnetEvent& e : d.events) options.Receive(e, replies);
    return replies;
}

TEST(TelnetOptions, AServersOpeningIsAnsweredWithoutLoops) {
    TelnetOptions options;
    EXPECT_EQ(options.OpeningRequests(),
              (Bytes{255, 251, 0, 255, 251, 3, 255, 251, 44, 255, 253, 0, 255, 253, 3}));
    // WILL SGA, DO SGA, WILL ECHO, DONT ECHO, DO BINARY, WILL BINARY, DO COM-PORT-OPTION:
    // only the echo is refused; the rest answers what the client asked.
    const Bytes opening = {255, 251, 3,   255, 253, 3,   255, 251, 1,   255, 254,
                           1,   255, 253, 0,   255, 251, 0,   255, 253, 44};
    EXPECT_EQ(Replies(options, opening), (Bytes{255, 254, 1}));
    EXPECT_TRUE(options.ComPortAgreed());
    EXPECT_TRUE(options.ClientBinary());
    EXPECT_TRUE(options.ServerBinary());
    // The same again changes nothing and needs no answer (but the echo is refused again).
    EXPECT_EQ(Replies(options, {255, 253, 3, 255, 251, 0}), Bytes{});
    // Options the client does not know are refused.
    EXPECT_EQ(Replies(options, {255, 253, 24, 255, 251, 31}), (Bytes{255, 252, 24, 255, 254, 31}));
    // Binary switched off by the server is acknowledged once.
    EXPECT_EQ(Replies(options, {255, 252, 0}), (Bytes{255, 254, 0}));
    EXPECT_FALSE(options.ServerBinary());
    EXPECT_EQ(Replies(options, {255, 252, 0}), Bytes{});
}

TEST(TelnetOptions, AServerWithoutTheComPortOptionRefusesIt) {
    TelnetOptions options;
    options.OpeningRequests();
    EXPECT_EQ(Replies(options, {255, 254, 44}), Bytes{});
    EXPECT_TRUE(options.ComPortRefused());
    EXPECT_FALSE(options.ComPortAgreed());
}

}  // namespace
}  // namespace kaskom
