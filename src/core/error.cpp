/*
 * Builds the Failure exception and the raise functions that throw it; RaiseSystemError takes errno
 * as the OS error, while RaiseError passes 0.
 */
#include "core/error.h"

#include <cerrno>

namespace kaskom {

// Keeps code, place, OS error, subject and advice as given, and builds the what() text once so
// that its pointer stays valid while the Failure lives; code 92 at place 1 gives "error 92, place
// 1".
Failure::Failure(std::uint32_t code, std::uint32_t place, std::uint32_t osError,
                 std::string subject, std::string advice)
    : code_(code),
      place_(place),
      osError_(osError),
      subject_(std::move(subject)),
      advice_(std::move(advice)),
      text_("error " + std::to_string(code) + ", place " + std::to_string(place)) {}

void RaiseError(std::uint32_t code, std::uint32_t place) {
    throw Failure(code, place, 0);
}

void RaiseError(std::uint32_t code, std::uint32_t place, std::string subject, std::string advice) {
    throw Failure(code, place, 0, std::move(subject), std::move(advice));
}

void RaiseSystemError(std::uint32_t code, std::uint32_t place) {
    throw Failure(code, place, static_cast<std::uint32_t>(errno));
}

void RaiseSystemError(std::uint32_t code, std::uint32_t place, std::string subject,
                      std::string advice) {
    const auto osError = static_cast<std::uint32_t>(errno);
    throw Failure(code, place, osError, std::move(subject), std::move(advice));
}

}  // namespace kaskom
