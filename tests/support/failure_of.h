// FailureOf: runs an action and tells which Failure (code, place) it raised; FailureText
// gives the same as "code/place" text for tables of expected results.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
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

/// "code/place" of the Failure `action` raised, or "no failure".
template <class Action>
std::string FailureText(Action&& action) {
    const Raised raised = FailureOf(std::forward<Action>(action));
    if (raised == Raised{}) return "no failure";
    return std::to_string(raised.code) + "/" + std::to_string(raised.place);
}

}  // namespace kaskom::test
