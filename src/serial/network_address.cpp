#include "serial/network_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kaskom {
namespace {

// DNS limits: 253 characters for a whole name, 63 for one label.
constexpr std::size_t kLongestHostName = 253;
constexpr std::size_t kLongestLabel = 63;

// TEXT in double quotes. Appended piece by piece: g++ 12 at -O3 takes "\"" + std::string(...)
// for an overlapping copy (-Wrestrict, GCC bug 105329).
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted.append(text).append("\"");
    return quoted;
}

constexpr std::array<std::pair<std::string_view, NetworkScheme>, 2> kSchemes = {
    {{"rfc2217://", NetworkScheme::Rfc2217}, {"tcp://", NetworkScheme::RawTcp}}};

// Compares only the first prefix.size() characters, after a length check, so a text shorter than
// the prefix never matches.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool IsLabelCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

/// A DNS host name: labels of letters, digits and inner hyphens, separated by dots.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > kLongestHostName) return false;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > kLongestLabel) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), IsLabelCharacter)) return false;
        start = end + 1;
    }
    return true;
}

bool IsIpv6Character(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

// Only hex digits, ':' and '.' (for an embedded IPv4 tail) are allowed, so a zone suffix such as
// "%eth0" is refused.
bool IsIpv6Address(std::string_view host) {
    // Checked before the conversion, which would stop at a NUL byte inside the name.
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsIpv6Character)) return false;
    in6_addr address{};
    const std::string text(host);
    return ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// At most five digits, so the value stays below 100000 and cannot overflow; "0" and "65536" then
// fail the range check. "08080" is accepted as 8080.
std::optional<std::uint16_t> PortNumberOf(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

bool IsNetworkDevice(std::string_view device) {
    return std::any_of(kSchemes.begin(), kSchemes.end(),
                       [device](const auto& s) { return StartsWithIgnoringCase(device, s.first); });
}

std::string_view SchemeName(NetworkScheme scheme) {
    return scheme == NetworkScheme::Rfc2217 ? "rfc2217" : "tcp";
}

// The loop picks the scheme and strips its prefix. A name that matched no scheme is refused right
// after it, and `address` is filled only once every check has passed.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view device, std::string& problem) {
    NetworkAddress address;
    std::string_view rest;
    for (const auto& [prefix, scheme] : kSchemes) {
        if (StartsWithIgnoringCase(device, prefix)) {
            address.scheme = scheme;
            rest = device.substr(prefix.size());
        }
    }
    if (!IsNetworkDevice(device)) {
        problem = "not a network port (rfc2217://HOST:PORT or tcp://HOST:PORT)";
        return std::nullopt;
    }
    std::string_view host;
    std::string_view port;
    // For "[::1]:502", close is 4 and the character after it is ':', so the host is "::1" and the
    // port is "502". A missing ']', a bracket at the end, or no ':' after it is refused.
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            problem = "an IPv6 address is written [ADDRESS]:PORT";
            return std::nullopt;
        }
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
        if (!IsIpv6Address(host)) {
            problem = Quoted(host) + " is not an IPv6 address";
            return std::nullopt;
        }
    } else {
        // The last colon splits host from port. "h:1:2" leaves host "h:1", which fails IsHostName
        // because ':' is not a label character.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            problem = "the port number is missing (HOST:PORT)";
            return std::nullopt;
        }
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (!IsHostName(host)) {
            problem = Quoted(host) + " is not a host name or IPv4 address";
            return std::nullopt;
        }
    }
    const auto number = PortNumberOf(port);
    if (!number) {
        problem = Quoted(port) + " is not a TCP port number (1 to 65535)";
        return std::nullopt;
    }
    address.host = std::string(host);
    address.port = *number;
    return address;
}

}  // namespace kaskom
