// RunStatusReader: reads program directories for the run-status window on a thread of its own.
//
// Request hands over the directories to read; the reader's thread reads them one after
// another (ReadRunStatus, nothing else: what depends on the time zone, the ages, is left to
// the GUI thread, where Qt uses it too) and hands what it read to `deliver`, on its own
// thread. A request made while one is being read replaces any request still waiting, so
// the newest always follows. The hand-over goes through a mutex of our own, so
// ThreadSanitizer sees it. The destructor stops the reader after the directory it is
// reading (a directory is only read, so this takes as long as reading its logs) and joins
// it; no delivery comes after that.
//
//   RunStatusReader reader([](int generation, std::vector<ReadDirectory> read) { post ... });
//   reader.Request(1, {"/var/lib/kaskom"});
#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/run_status.h"

namespace kaskom {

/// One directory as read.
struct ReadDirectory {
    QString directory;  ///< as the remembered list names it
    DirectoryStatus status;
};

class RunStatusReader {
  public:
    using Deliver = std::function<void(int generation, std::vector<ReadDirectory> read)>;

    explicit RunStatusReader(Deliver deliver);
    ~RunStatusReader();
    RunStatusReader(const RunStatusReader&) = delete;
    RunStatusReader& operator=(const RunStatusReader&) = delete;

    /// Reads `directories` (from any thread); `generation` comes back with what was read.
    void Request(int generation, std::vector<QString> directories);

  private:
    struct Work {
        int generation = 0;
        std::vector<QString> directories;
    };
    void Run();
    /// The directories of `work` read; nothing when the reader was stopped meanwhile.
    std::optional<std::vector<ReadDirectory>> Read(const Work& work);

    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Work> pending_;  ///< under mutex_
    bool stopping_ = false;        ///< under mutex_
    std::thread thread_;           ///< last: starts once the rest exists
};

}  // namespace kaskom
