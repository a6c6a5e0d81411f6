// HostLookup: the addresses of a host name, looked up without blocking past a deadline.
//
// The system's resolver may wait for a name server far longer than a port may take to open,
// and it cannot be interrupted. A numeric address is converted at once; a name is looked up
// on a thread of its own, which the caller waits for together with its deadline and a stop
// descriptor. A caller that gives up leaves the thread to finish and free its result alone
// (the thread holds nothing of the caller's). A thread that cannot be started is a failed
// lookup (EAI_SYSTEM with the thread's error), so nothing here raises.
#pragma once

#include <netdb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace kaskom {

/// The addresses of a lookup; frees them on destruction.
struct AddressList {
    struct Free {
        void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
    };
    std::unique_ptr<addrinfo, Free> first;
    /// 0, a getaddrinfo error (EAI_...), or EAI_SYSTEM with `systemError` ETIMEDOUT or
    /// ECANCELED when the deadline passed or the stop descriptor became readable (EAGAIN: no
    /// thread for the lookup).
    int status = 0;
    int systemError = 0;
};

/// The TCP addresses of `host` at `port`, by `deadline`; `stopFd` (-1: none) ends the wait.
AddressList LookUpHost(const std::string& host, std::uint16_t port,
                       std::chrono::steady_clock::time_point deadline, int stopFd);

}  // namespace kaskom
