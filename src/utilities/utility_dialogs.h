// UtilityDialogs: the questions the register utilities put to a person, apart from messages.
//
// Messages, yes/no questions and status lines go through the session's Output
// (core/output.h). What Output cannot carry lives here: the open-file chooser, the period
// dialog "Regenerace uzávěrky" and the logo preview. The window implements this interface
// with Qt dialogs; HeadlessUtilityDialogs (no window) cancels every chooser, so a utility
// started without a person ends at its first question; tests script their own answers.
// Every call blocks the calling thread until the person has answered.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kaskom {

struct LogoPreview;

/// One line of a file chooser's type list: its label and its pattern ("*.bmp").
struct FileFilter {
    std::string label;
    std::string pattern;
};

/// What an open-file chooser shows.
struct OpenFileRequest {
    std::vector<FileFilter> filters;
    std::string defaultExtension;  ///< added to a name typed without one ("bmp")
    std::string startDirectory;    ///< ProgramDir, or empty for the current directory
    std::string title;             ///< the chooser's title, in Czech
};

/// The texts of the period dialog's pickers, as a date and a time picker show them.
struct PeriodPickers {
    std::string fromDate;  ///< "day.month.year", e.g. "5.12.2026"
    std::string fromTime;  ///< "hour:minute", e.g. "9:07"
    std::string toDate;
    std::string toTime;
};

/// How the period dialog was closed.
enum class PeriodButton { Ok, WholeJournal, Cancel };

struct PeriodAnswer {
    PeriodButton button = PeriodButton::Cancel;
    PeriodPickers pickers;  ///< read only for Ok
};

class UtilityDialogs {
  public:
    virtual ~UtilityDialogs() = default;

    /// The open-file chooser; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) = 0;

    /// The dialog "Regenerace uzávěrky": pickers "Od:" and "Do:", buttons "OK", "Cancel" and
    /// "Celý žurnál". `preset` holds the pickers as the last run left them (empty texts when
    /// there was none: the dialog then shows the current date and time).
    virtual PeriodAnswer AskPeriod(const PeriodPickers& preset) = 0;

    /// The logo as the register will print it, after a conversion and before the upload
    /// question. The headless form shows nothing.
    virtual void ShowLogoPreview(const LogoPreview& preview) = 0;
};

/// The dialogs of a run without a window: every chooser is cancelled, nothing is shown.
class HeadlessUtilityDialogs : public UtilityDialogs {
  public:
    std::optional<std::string> ChooseFileToOpen(const OpenFileRequest&) override {
        return std::nullopt;
    }
    PeriodAnswer AskPeriod(const PeriodPickers&) override { return {}; }
    void ShowLogoPreview(const LogoPreview&) override {}
};

}  // namespace kaskom
