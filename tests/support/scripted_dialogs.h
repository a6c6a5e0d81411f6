// ScriptedDialogs: UtilityDialogs with answers queued by the test, recording every request.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "utilities/logo_picture.h"
#include "utilities/utility_dialogs.h"

namespace kaskom::test {

class ScriptedDialogs : public UtilityDialogs {
  public:
    std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) override;
    PeriodAnswer AskPeriod(const PeriodPickers& preset) override;
    void ShowLogoPreview(const LogoPreview& preview) override { previews.push_back(preview); }

    std::deque<std::optional<std::string>> files;  ///< answers of the file chooser, in turn
    std::deque<PeriodAnswer> periods;              ///< answers of the period dialog
    std::vector<OpenFileRequest> fileRequests;
    std::vector<PeriodPickers> periodPresets;
    std::vector<LogoPreview> previews;
};

}  // namespace kaskom::test
