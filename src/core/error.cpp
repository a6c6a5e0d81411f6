#include "core/error.h"

#include <cerrno>

namespace kaskom {

Failure::Failure(std::uint32_t code, std::uint32_t place, std::uint32_t osError)
    : code_(code),
      place_(place),
      osError_(osError),
      text_("error " + std::to_string(code) + ", place " + std::to_string(place)) {}

void RaiseError(std::uint32_t code, std::uint32_t place) {
    throw Failure(code, place, static_cast<std::uint32_t>(errno));
}

}  // namespace kaskom
