// ScopedValue: sets a value for the length of a scope and puts the old one back at its end,
// also when the scope is left by a failure.
//
//   ScopedValue extension(session.settings.CommandExtension, std::string("cmx"));
//
// Nothing here raises beyond the copies of the value itself.
#pragma once

#include <utility>

namespace kaskom {

template <class T>
class ScopedValue {
  public:
    ScopedValue(T& target, T value) : target_(target), saved_(std::exchange(target, value)) {}
    ~ScopedValue() { target_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

  private:
    T& target_;
    T saved_;
};

}  // namespace kaskom
