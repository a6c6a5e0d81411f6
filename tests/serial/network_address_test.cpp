// Network port names: only a scheme, a host and a port, checked strictly.
#include <gtest/gtest.h>

#include "serial/network_address.h"

namespace kaskom {
namespace {

struct Good {
    const char* device;
    NetworkScheme scheme;
    const char* host;
    std::uint16_t port;
};

TEST(NetworkAddress, ValidNamesGiveSchemeHostAndPort) {
    const Good cases[] = {
        {"rfc2217://127.0.0.1:2217", NetworkScheme::Rfc2217, "127.0.0.1", 2217},
        {"tcp://till-3.shop.example:4001", NetworkScheme::RawTcp, "till-3.shop.example", 4001},
        {"RFC2217://Host:1", NetworkScheme::Rfc2217, "Host", 1},
        {"tcp://[::1]:65535", NetworkScheme::RawTcp, "::1", 65535},
    };
    for (const Good& c : cases) {
        std::string problem;
        const auto address = ParseNetworkAddress(c.device, problem);
        ASSERT_TRUE(address.has_value()) << c.device << ": " << problem;
        EXPECT_TRUE(IsNetworkDevice(c.device));
        EXPECT_EQ(address->scheme, c.scheme) << c.device;
        EXPECT_EQ(address->host, c.host) << c.device;
        EXPECT_EQ(address->port, c.port) << c.device;
    }
}

TEST(NetworkAddress, AnythingBeyondHostAndPortIsRefused) {
    const char* bad[] = {
        "tcp://host",              // no port
        "tcp://host:",             // empty port
        "tcp://host:0",            // port 0
        "tcp://host:65536",        // too large
        "tcp://host:+80",          // sign
        "tcp://host:80/path",      // path
        "tcp://host:80?x=1",       // query
        "tcp://user@host:80",      // user name
        "tcp://user:pw@host:80",   // credentials
        "tcp://:80",               // no host
        "tcp://-host:80",          // label starting with a hyphen
        "tcp://ho st:80",          // space
        "tcp://host..example:80",  // empty label
        "tcp://[::1:80",           // unclosed bracket
        "tcp://[not-v6]:80",       // not an IPv6 address
        "tcp://::1:80",            // IPv6 without brackets
        "rfc2217://$(reboot):1",   // shell text
        "rfc2217://host:80 ; rm",  // trailing text
    };
    for (const char* device : bad) {
        std::string problem;
        EXPECT_FALSE(ParseNetworkAddress(device, problem).has_value()) << device;
        EXPECT_FALSE(problem.empty()) << device;
    }
    std::string problem;
    EXPECT_FALSE(ParseNetworkAddress("tcp://" + std::string(254, 'a') + ":1", problem));
    // A NUL byte must not end the address early ("[::" would be a valid one).
    EXPECT_FALSE(ParseNetworkAddress(std::string("tcp://[::\0/x]:1", 15), problem));
}

TEST(NetworkAddress, DevicesAndOtherSchemesAreNoNetworkPorts) {
    for (const char* device : {"/dev/ttyUSB0", "ttyS0", "socket://host:1", "tcp:/host:1",
                               "rfc2217:host:1", "/tmp/tcp://x:1"}) {
        EXPECT_FALSE(IsNetworkDevice(device)) << device;
    }
}

}  // namespace
}  // namespace kaskom
