/*
 * Looks up a TCP host without letting the resolver block past a deadline or a stop request. A
 * numeric address is resolved directly. A name goes to a detached thread, which stores its result
 * in a shared Lookup and signals an eventfd; the caller polls that eventfd together with the stop
 * descriptor. Whichever side lets go last frees the Lookup, so an abandoned thread still has
 * somewhere to write.
 */
#include "serial/host_lookup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "serial/wait_ready.h"

namespace kaskom {
namespace {

/// What the lookup thread and its caller share; the last of them to let go frees it.
struct Lookup {
    std::mutex mutex;
    AddressList result;
    int done = -1;  ///< eventfd, readable once the result is there

    // An eventfd that cannot be made leaves done at -1, which LookUpHost returns as a failed
    // lookup.
    Lookup() : done(::eventfd(0, EFD_CLOEXEC)) {}
    ~Lookup() {
        if (done >= 0) ::close(done);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;
};

addrinfo Hints(int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is always passed as decimal text, so no service lookup takes place.
    hints.ai_flags = flags | AI_NUMERICSERV;
    return hints;
}

AddressList Resolve(const std::string& host, const std::string& service, int flags) {
    const addrinfo hints = Hints(flags);
    addrinfo* list = nullptr;
    AddressList result;
    result.status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    // errno is kept beside the status, since getaddrinfo sets it meaningfully only for EAI_SYSTEM.
    result.systemError = errno;
    // The list is owned only on success.
    result.first.reset(result.status == 0 ? list : nullptr);
    return result;
}

AddressList Abandoned(int error) {
    AddressList result;
    result.status = EAI_SYSTEM;
    result.systemError = error;
    return result;
}

}  // namespace

AddressList LookUpHost(const std::string& host, std::uint16_t port,
                       std::chrono::steady_clock::time_point deadline, int stopFd) {
    const std::string service = std::to_string(port);
    AddressList numeric = Resolve(host, service, AI_NUMERICHOST);
    // Only EAI_NONAME sends the text on to a name lookup; success or any other error is the final
    // answer.
    if (numeric.status != EAI_NONAME) return numeric;

    auto lookup = std::make_shared<Lookup>();
    if (lookup->done < 0) return Abandoned(errno);
    try {
        // The thread holds copies of host and service and a share of the Lookup, nothing of the
        // caller's.
        std::thread([lookup, host, service] {
            AddressList result = Resolve(host, service, AI_ADDRCONFIG);
            const std::lock_guard lock(lookup->mutex);
            lookup->result = std::move(result);
            const std::uint64_t one = 1;
            // The result is stored under the lock before the eventfd becomes readable.
            [[maybe_unused]] const ssize_t written = ::write(lookup->done, &one, sizeof one);
        }).detach();
    } catch (const std::system_error& error) {
        return Abandoned(error.code().value());  // no thread could be started (EAGAIN)
    }

    switch (WaitReady(lookup->done, POLLIN, stopFd, deadline)) {
        case WaitOutcome::Ready: {
            const std::lock_guard lock(lookup->mutex);
            return std::move(lookup->result);
        }
        case WaitOutcome::Stopped:
            return Abandoned(ECANCELED);
        case WaitOutcome::TimedOut:
            return Abandoned(ETIMEDOUT);
        case WaitOutcome::Failed:
            break;
    }
    // Failed: errno as WaitReady left it.
    return Abandoned(errno);
}

}  // namespace kaskom
