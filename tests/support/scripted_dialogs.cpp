/*
 * Each dialog call records its request, then returns the next queued answer of its kind; once that
 * queue is empty it returns no file, or an empty period answer.
 */
#include "support/scripted_dialogs.h"

namespace kaskom::test {

std::optional<std::string> ScriptedDialogs::ChooseFileToOpen(const OpenFileRequest& request) {
    fileRequests.push_back(request);
    if (files.empty()) return std::nullopt;
    std::optional<std::string> answer = files.front();
    files.pop_front();
    return answer;
}

PeriodAnswer ScriptedDialogs::AskPeriod(const PeriodPickers& preset) {
    periodPresets.push_back(preset);
    if (periods.empty()) return {};
    PeriodAnswer answer = periods.front();
    periods.pop_front();
    return answer;
}

}  // namespace kaskom::test
