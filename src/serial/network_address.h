// NetworkAddress: where a network port connects, read from a port's device name.
//
// A COM port may name a serial device server instead of a device: "rfc2217://HOST:PORT"
// speaks Telnet with the COM-PORT-OPTION (the link sets the line through it), "tcp://HOST:PORT"
// is a raw byte stream to a server already set up for the register's line. The name only
// says where to connect: it is checked strictly (a host name, an IPv4 address or a bracketed
// IPv6 address, and a decimal port 1 to 65535) and nothing else in it is accepted, so no
// user name, path, query or option ever comes from it.
//
//   if (IsNetworkDevice(device)) {
//       std::string problem;
//       if (const auto address = ParseNetworkAddress(device, problem)) ... address->host
//   }
//
// Nothing here raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaskom {

enum class NetworkScheme { Rfc2217, RawTcp };

struct NetworkAddress {
    NetworkScheme scheme = NetworkScheme::Rfc2217;
    std::string host;  ///< without the brackets of an IPv6 address
    std::uint16_t port = 0;
};

/// True when `device` starts with "rfc2217://" or "tcp://" (scheme in any letter case): the
/// port is a network port, whether or not the rest is valid.
bool IsNetworkDevice(std::string_view device);

/// The address a network device names; nothing, with `problem` saying why, when it is not
/// a valid one.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view device, std::string& problem);

/// "rfc2217" or "tcp".
std::string_view SchemeName(NetworkScheme scheme);

}  // namespace kaskom
