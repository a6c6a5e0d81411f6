/*
 * Waits until a caller's condition holds, checking it once at the start and again after each
 * inotify event for a file created, closed after writing or moved into the directory, until the
 * deadline passes.
 */
#include "directory_wait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace kaskom::test {

bool AwaitInDirectory(const std::filesystem::path& dir, const std::function<bool()>& ready,
                      std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const int watch = ::inotify_init1(IN_CLOEXEC);
    // Without an inotify instance the wait fails at once, without checking the condition.
    if (watch < 0) return false;
    // Watching starts before the first look, so no change can fall between the two.
    ::inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
    bool found = false;
    for (;;) {
        if (ready()) {
            found = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{watch, POLLIN, 0};
        // A time-out or a poll error ends the wait with found still false.
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        std::array<char, 4096> events{};
        // The events are not examined; reading only empties the queue so the next poll blocks
        // until a new change arrives.
        if (::read(watch, events.data(), events.size()) < 0) break;
    }
    ::close(watch);
    return found;
}

}  // namespace kaskom::test
