#include "core/failure_detail.h"

#include <cstring>
#include <string_view>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/text_format.h"

namespace kaskom {

std::string FailureDetail(const Failure& failure) {
    std::string_view text = ErrorMessage(failure.Code());
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string where = Sprintf("error %u, place %u", failure.Code(), failure.Place());
    if (!text.empty()) where += ": " + std::string(text);

    std::string line;
    if (failure.Subject().empty()) {
        line = where;
    } else {
        line = failure.Subject() + ": ";
        if (failure.OsError() != 0) {
            line += std::strerror(static_cast<int>(failure.OsError()));
            line += " (" + where + ")";
        } else {
            line += where;
        }
    }
    if (!failure.Advice().empty()) line += "; " + failure.Advice();
    return line;
}

}  // namespace kaskom
