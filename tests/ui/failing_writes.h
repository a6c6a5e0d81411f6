// FailingWrites: while it lives, no file of this process can grow beyond a few bytes (as on
// a full disk), so that saving fails even for root, who may write into read-only
// directories.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kaskom::test {

class FailingWrites {
  public:
    FailingWrites() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved_;
        tiny.rlim_cur = 2;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FailingWrites() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace kaskom::test
