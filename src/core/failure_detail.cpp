/*
 * Builds the one-line explanation of a Failure for a terminal: the code's table text without
 * trailing spaces, the failing subject or else the open link, and the system's reason only when
 * the raise site named a subject. It adds advice from the raise site, or a default for codes 38
 * and 92. Both FailureDetail overloads go through Detail, and the second one also names the
 * command. ShownPath puts the current directory in front of relative paths for such lines.
 */
#include "core/failure_detail.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/text_format.h"

namespace kaskom {

namespace {

/// What to do about a failure whose raise site gave no advice of its own.
std::string DefaultAdvice(const Failure& failure) {
    const int os = static_cast<int>(failure.OsError());
    if (failure.Code() == kErrNoRegister) {
        return "the register did not answer: check that it is switched on and not in a "
               "menu, that the cable or device server reaches it, and that the command file's "
               "speed and terminal number are the register's";
    }
    // Code 38 was handled above; past this point only code 92 gets default advice, chosen by
    // errno, and any other code without site advice gets none.
    if (failure.Code() != kErrPortOpen) return {};
    switch (os) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "the device is not there: plug the adapter in, or name the right device "
                   "in KASKOM_COMn or in the comN line of KASKOM.INI (kaskom --ports lists "
                   "the ports)";
        case ECONNREFUSED:
            return "nothing accepts connections at that address: start the serial device "
                   "server (ser2net) or correct the address";
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "the device server cannot be reached: check the network and the address";
        // Port open failed with no errno recorded, so the only hint left is the port listing.
        case 0:
            return "kaskom --ports shows the device each COM port names";
        default:
            return {};
    }
}

std::string Detail(const Failure& failure, std::string_view link) {
    std::string_view text = ErrorMessage(failure.Code());
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string where = Sprintf("error %u, place %u", failure.Code(), failure.Place());
    if (!text.empty()) where += ": " + std::string(text);

    // When the raise site named nothing, the link stands in; for example, a code 38 raised without
    // a subject on "COM1 /dev/ttyUSB0" reads "COM1 /dev/ttyUSB0: error 38, place N: ...".
    const std::string subject = failure.Subject().empty() ? std::string(link) : failure.Subject();
    std::string line;
    if (subject.empty()) {
        line = where;
    } else if (failure.Subject().empty()) {
        // errno may belong to an earlier call: the port names where, not why.
        line = subject + ": " + where;
    } else {
        line = subject + ": ";
        // strerror is used only with a subject the site named itself, where errno comes from the
        // call that failed; an OS error of 0 leaves the reason out.
        if (failure.OsError() != 0) {
            line += std::strerror(static_cast<int>(failure.OsError()));
            line += " (" + where + ")";
        } else {
            line += where;
        }
    }
    // The raise site's advice always wins; the default fills in only when the site gave none, and
    // an empty result adds nothing.
    const std::string advice = failure.Advice().empty() ? DefaultAdvice(failure) : failure.Advice();
    if (!advice.empty()) line += "; " + advice;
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
    // When getcwd fails (for example, a directory path longer than PATH_MAX), the path is shown as
    // given.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::string(path);
    std::string shown(cwd);
    // getcwd gives "/" for the root, which already ends in a slash; any other directory gets one
    // added.
    if (shown.back() != '/') shown.push_back('/');
    // A leading "./" is dropped, so "./tax.cmd" run in /opt/k shows as "/opt/k/tax.cmd".
    return shown + std::string(path.starts_with("./") ? path.substr(2) : path);
}

}  // namespace kaskom
