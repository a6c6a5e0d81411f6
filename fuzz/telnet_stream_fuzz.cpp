// What a serial device server sends, and what a port's name holds: the Telnet stream is split
// into data and commands at any boundary, answers never loop, subnegotiations stay bounded;
// a network name that is accepted holds only a host and a port.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "serial/network_address.h"
#include "serial/rfc2217.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

/// Decodes `bytes` split at `cut`; the result must not depend on the cut.
void DecodeSplit(std::span<const std::uint8_t> bytes, std::size_t cut,
                 std::vector<std::uint8_t>& data, std::vector<kaskom::TelnetEvent>& events) {
    kaskom::TelnetDecoder decoder;
    decoder.SetServerBinary(true);
    decoder.Feed(bytes.first(cut), data, events);
    decoder.Feed(bytes.subspan(cut), data, events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::span<const std::uint8_t> bytes(input, size);
    std::vector<std::uint8_t> whole, split;
    std::vector<kaskom::TelnetEvent> wholeEvents, splitEvents;
    DecodeSplit(bytes, 0, whole, wholeEvents);
    DecodeSplit(bytes, size / 2, split, splitEvents);
    Check(whole == split);
    Check(wholeEvents.size() == splitEvents.size());
    Check(whole.size() <= size);

    kaskom::TelnetOptions options;
    options.OpeningRequests();
    std::vector<std::uint8_t> replies;
    for (const kaskom::TelnetEvent& event : wholeEvents) {
        Check(event.payload.size() < kaskom::TelnetDecoder::kLongestSubnegotiation);
        const std::size_t before = replies.size();
        options.Receive(event, replies);
        Check(replies.size() - before <= 3);  // at most one answer per command
    }
    Check(replies.size() % 3 == 0);

    // The same bytes as a port's name.
    const std::string_view name(reinterpret_cast<const char*>(input), size);
    std::string problem;
    if (const auto address = kaskom::ParseNetworkAddress(name, problem)) {
        Check(address->port != 0);
        Check(address->host.find_first_of("@/?#% \t\r\n") == std::string::npos);
    } else {
        Check(!problem.empty());
    }
    return 0;
}
