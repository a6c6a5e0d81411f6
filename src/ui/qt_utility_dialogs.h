// QtUtilityDialogs: the register utilities' questions as Qt dialogs.
//
// The file chooser goes through the window's chooser (so tests can pick files), the period
// dialog "Regenerace uzávěrky" and the logo preview are built here. A call from a job is
// handed to the GUI thread through the job context and waits for the answer with the job's
// stop observed (job_context.h).
//
//   QtUtilityDialogs dialogs(window, output.Jobs(), [&](const FileChoice& c) { ... });
//   UtilityContext context(session, dialogs);
#pragma once

#include <QDialog>
#include <functional>

#include "ui/file_choice.h"
#include "ui/job_context.h"
#include "utilities/utility_dialogs.h"

class QDateEdit;
class QTimeEdit;

namespace kaskom {

/// The dialog "Regenerace uzávěrky": pickers "Od:" and "Do:", buttons "OK", "Cancel" and
/// "Celý žurnál". Opens on `preset` (the current date and time where a text is empty).
class PeriodDialog : public QDialog {
    Q_OBJECT

  public:
    PeriodDialog(const PeriodPickers& preset, QWidget* parent = nullptr);
    /// The button that closed the dialog and the pickers' texts. Raises nothing.
    PeriodAnswer Answer() const;

  private:
    PeriodButton button_ = PeriodButton::Cancel;
    QDateEdit* fromDate_;
    QTimeEdit* fromTime_;
    QDateEdit* toDate_;
    QTimeEdit* toTime_;
};

class QtUtilityDialogs : public UtilityDialogs {
  public:
    /// `choose` answers the open-file chooser with a path, or an empty string when cancelled.
    /// `parent` outlives every job that asks.
    QtUtilityDialogs(QWidget* parent, JobContext& jobs,
                     std::function<QString(const FileChoice&)> choose);

    std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) override;
    PeriodAnswer AskPeriod(const PeriodPickers& preset) override;
    void ShowLogoPreview(const LogoPreview& preview) override;

  private:
    QWidget* parent_;
    JobContext& jobs_;
    std::function<QString(const FileChoice&)> choose_;
};

}  // namespace kaskom
