// UtilityContext: what the register utilities work with besides the session.
//
// The window (or the program's single-action modes) keeps one context for the life of the
// process: the dialogs it answers, the clock the time is read from, how the register search
// is run, and what a utility keeps from one run to the next (the period of the PLU sales).
// Tests replace the clock, the search and the transfer time-outs.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "utilities/utility_dialogs.h"

namespace kaskom {

struct Session;

/// The local time now.
std::tm LocalNow();

/// The register search on the machine's serial ports (FindRegister), as the VAT change runs
/// it before its transfers.
void SearchRegisterOnPorts(Session& session);

struct UtilityContext {
    UtilityContext(Session& s, UtilityDialogs& d) : session(s), dialogs(d) {}

    Session& session;
    UtilityDialogs& dialogs;
    std::function<std::tm()> clock = LocalNow;
    std::function<void(Session&)> findRegister = SearchRegisterOnPorts;
    /// Replaces every built-in transfer's time-out (tests); empty: the table's values.
    std::optional<std::chrono::milliseconds> transferTimeout;
    /// The period keys (YYYYMMDDhhmm) of the last run of the PLU sales regeneration; the
    /// period dialog opens on them.
    std::string salesFrom;
    std::string salesTo;
};

}  // namespace kaskom
