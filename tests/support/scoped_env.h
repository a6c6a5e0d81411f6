// ScopedEnv: sets one environment variable of this process for the life of the object and
// gives it back as it was (its old value, or unset) at the end, also when an assertion ends
// the test early. Tests that run the program in-process name ports and directories this way.
//
//   const ScopedEnv com1("KASKOM_COM1", device);
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

namespace kaskom::test {

class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = ::getenv(name_.c_str())) old_ = old;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace kaskom::test
