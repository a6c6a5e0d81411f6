// FailureOf: runs an action and tells which Failure (code, place) it raised.
#pragma once

#include <cstdint>
#include <ostream>
#include <utility>

#include "core/error.h"

namespace kaskom::test {

struct Raised {
    std::uint32_t code = 0;  ///< 0: nothing was raised
    std::uint32_t place = 0;
    bool operator==(const Raised&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Raised& raised) {
    return out << "(" << raised.code << ", " << raised.place << ")";
}

template <class Action>
Raised FailureOf(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const Failure& failure) {
        return {failure.Code(), failure.Place()};
    }
    return {};
}

}  // namespace kaskom::test
