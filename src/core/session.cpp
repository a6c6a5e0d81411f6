/*
 * Provides helpers on a Session: ProgramPath builds a file path by plain concatenation, so
 * ProgramDir must already be empty or end in '/'. The other three pass text to the session's
 * output only when their debug flag is set.
 */
#include "core/session.h"

namespace kaskom {

std::string ProgramPath(const Session& session, std::string_view name) {
    std::string path = session.settings.ProgramDir;
    path += name;
    return path;
}

void ShowMessageIfDebug(Session& session, std::string_view text) {
    if (session.settings.Debug) session.output.ShowMessage(text, MessageIcon::Exclamation);
}

void PrintStatusIfDebug(Session& session, std::string_view text, bool addCr) {
    if (session.settings.Debug) session.output.PrintStatus(text, addCr);
}

// RawDebug is a separate flag, so this prints nothing under Debug alone.
void PrintStatusIfRawDebug(Session& session, std::string_view text, bool addCr) {
    if (session.settings.RawDebug) session.output.PrintStatus(text, addCr);
}

}  // namespace kaskom
