// ProgramDirLock: one run at a time in a program directory.
//
// Runs in one program directory share its work files, status files and logs, so they must
// not overlap. A background run or single action holds this lock from before its first
// write in the directory to its end; a window holds it for each transfer or utility it
// starts (not while it merely stands open). A second run waits until the first lets go and
// then runs normally.
//
//   ProgramDirLock lock(session.settings.ProgramDir, [] { std::fputs("waiting\n", stderr); });
//   ... the transfer ...
//   // released when `lock` goes out of scope (or the process ends, even by kill -9)
//
// The lock is an exclusive flock on "kaskom.lock" in the directory; the file itself is left
// in place (removing it would let two runs lock different files). It works across users: a
// new lock file is made readable by everyone (writable as the umask allows), and a user who
// may not write it opens it read-only (flock needs no write access). A run that cannot open
// it at all never goes on unlocked: it raises ErrorCode 30, place 40, naming the file and its
// owner, and the error end then writes nothing in the directory.
//
// The wait blocks on the holder's closing of the file (inotify), beside the job's stop
// request: a stopped wait throws JobStopped (core/stop_request.h) whatever the cause, because
// a run that never had the directory must not write there. Where the kernel gives no inotify
// watch (its limits reached) the lock is tried again every 100 ms, the stop observed at once;
// never a blocking flock, which a signal handled with SA_RESTART would not interrupt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/error_messages.h"

namespace kaskom {

class StopRequest;

/// The lock file's name in the program directory.
inline constexpr const char* kProgramDirLockName = "kaskom.lock";
/// Place of ErrorCode 30 when the lock file cannot be opened.
inline constexpr std::uint32_t kProgramDirLockPlace = 40;

/// True for the failure of a run that could not open the directory's lock (30/40).
inline bool IsProgramDirLockFailure(std::uint32_t code, std::uint32_t place) {
    return code == kErrFileOpen && place == kProgramDirLockPlace;
}

class ProgramDirLock {
  public:
    /// Takes the lock for `programDir` ("" is the current directory), waiting as long as
    /// another run holds it; `onWait` runs once, before the wait, when it has to wait.
    /// Raises 30/40 when the lock file can be neither created nor opened (see above). With
    /// `stop`, the wait ends (JobStopped) as soon as a stop is requested.
    explicit ProgramDirLock(const std::string& programDir, const std::function<void()>& onWait = {},
                            const StopRequest* stop = nullptr);
    ~ProgramDirLock();
    ProgramDirLock(ProgramDirLock&& other) noexcept;
    ProgramDirLock& operator=(ProgramDirLock&& other) noexcept;
    ProgramDirLock(const ProgramDirLock&) = delete;
    ProgramDirLock& operator=(const ProgramDirLock&) = delete;

    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace kaskom
