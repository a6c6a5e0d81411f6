// QtOutput: the Output of the window program.
//
// Message boxes and questions are shown on the GUI thread with the title "Komunikace s
// ER-A280N/F"; a job that raises one waits until the user has answered, through the job
// context (job_context.h), so that a stop of the job ends the wait at once. The status
// screen is kept here behind a mutex: any thread writes it, the terminal view copies it
// (Snapshot) to paint, so no thread reads cells another is writing. Beeps and the progress
// icon are passed to the GUI thread without waiting. Status text arrives in UTF-8 and is
// stored as CP1250 bytes, as on the register's side.
//
// Once the program is ending or the window is gone (Close), no box is shown that nobody
// could see: a message becomes a line on standard error (as in a background run) and a
// question takes its default answer, so that the job can finish while no event loop runs. A
// transfer's
// progress and the register search's attempts come out as one line each (TransferProgressed,
// SearchProgressed) that the window shows below its editors.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/headless_output.h"
#include "core/output.h"
#include "core/status_screen.h"
#include "ui/job_context.h"

namespace kaskom {

class ProgressTray;

/// A copy of the status screen: the cells and the cursor.
struct ScreenSnapshot {
    std::array<std::array<char, StatusScreen::kColumns>, StatusScreen::kRows> cells{};
    int column = 0;
    int row = 0;
    bool operator==(const ScreenSnapshot&) const = default;
};

class QtOutput : public QObject, public Output {
    Q_OBJECT

  public:
    QtOutput();
    ~QtOutput() override;

    void ShowMessage(std::string_view text, MessageIcon icon) override;
    bool Ask(std::string_view question, bool defaultYes) override;
    void PrintStatus(std::string_view text, bool addCr) override;
    void Beep(std::int32_t sound) override;
    void StartProgressIcon(ProgressKind kind, int divisor) override;
    void ProgressTick(ProgressKind kind) override;
    void StopProgressIcon(ProgressKind kind) override;
    void PortOpenChanged(bool open) noexcept override;
    /// The progress line of the transfer (core/progress_line.h), handed to the window.
    void ShowTransferProgress(const TransferProgress& progress) override;
    /// The port and speed the register search tries, as a line for the window.
    void ShowSearchAttempt(const SearchAttempt& attempt) override;

    /// The owner of the boxes (the main window); null: boxes without owner.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    /// The program is ending or the window is gone: waiting boxes are released, new ones
    /// answer by default and messages go to standard error.
    void Close();
    /// The hand-back of the jobs to the GUI thread (boxes, questions, dialogs).
    JobContext& Jobs() { return jobs_; }

    ScreenSnapshot Snapshot() const;
    bool PortOpen() const;
    /// The notification-area icon (null where the desktop has none).
    ProgressTray* Tray() const { return tray_.get(); }

  signals:
    /// The screen changed; emitted at most once until the next Snapshot.
    void ScreenChanged();
    void PortStateChanged(bool open);
    /// A transfer's progress line ("/20-00/11/  12 blocks  11.3 KiB  1.9 KiB/s  0:06").
    void TransferProgressed(const QString& line);
    /// Where the register search asks now ("Hledám pokladnu na COM3, 19200 Bd…").
    void SearchProgressed(const QString& line);

  private:
    /// Runs `call` on the GUI thread, without waiting, through the job context's queue.
    void Post(std::function<void()> call);

    mutable std::mutex screenMutex_;
    StatusScreen screen_;
    mutable bool changeSignalled_ = false;  ///< a ScreenChanged is on its way
    bool portOpen_ = false;
    std::chrono::steady_clock::time_point transferStart_;  ///< under screenMutex_

    JobContext jobs_;
    HeadlessOutput closedOutput_{stderr};  ///< where messages go once closed

    QPointer<QWidget> owner_;  ///< GUI thread only
    std::unique_ptr<ProgressTray> tray_;
};

/// Message text with its CR, CR LF and LF line breaks as "\n".
QString MessageText(std::string_view utf8);

}  // namespace kaskom
