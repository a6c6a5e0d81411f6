#include "core/failure_detail.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/text_format.h"

namespace kaskom {

namespace {

std::string Detail(const Failure& failure, std::string_view link) {
    std::string_view text = ErrorMessage(failure.Code());
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string where = Sprintf("error %u, place %u", failure.Code(), failure.Place());
    if (!text.empty()) where += ": " + std::string(text);

    const std::string subject = failure.Subject().empty() ? std::string(link) : failure.Subject();
    std::string line;
    if (subject.empty()) {
        line = where;
    } else if (failure.Subject().empty()) {
        // errno may belong to an earlier call: the port names where, not why.
        line = subject + ": " + where;
    } else {
        line = subject + ": ";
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

}  // namespace

std::string FailureDetail(const Failure& failure) {
    return Detail(failure, {});
}

std::string FailureDetail(const Failure& failure, std::string_view link, std::string_view command) {
    std::string line = Detail(failure, link);
    if (!command.empty()) line += "; command " + std::string(command);
    return line;
}

std::string ShownPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::string(path);
    std::string shown(cwd);
    if (shown.back() != '/') shown.push_back('/');
    return shown + std::string(path.starts_with("./") ? path.substr(2) : path);
}

}  // namespace kaskom
