// FileSizeLimit: makes every write beyond `bytes` of a file fail, as a full disk does.
//
// While it lives the process's file-size limit is `bytes` and SIGXFSZ is ignored, so that a
// write past the limit fails with EFBIG instead of ending the process. Both are restored on
// destruction. Use it around a single-threaded piece of the code under test.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kaskom::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

}  // namespace kaskom::test
