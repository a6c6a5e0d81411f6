/*
 * Implements the program's output for the window: messages and questions become message boxes run
 * through jobs_, status text goes to a shared status screen, and progress lines, beeps and tray
 * changes are posted as work. Writers on any thread change the screen under screenMutex_ and emit
 * ScreenChanged only once until the window takes a Snapshot, which clears the flag. Transfer
 * progress measures the elapsed time from the moment StartProgressIcon recorded.
 */
#include "ui/qt_output.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "core/progress_line.h"
#include "ui/cp1250.h"
#include "ui/progress_tray.h"
#include "ui/window_texts.h"

namespace kaskom {
namespace {

// Exclamation, and any value outside the listed ones, falls through to a warning box.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop:
            return QMessageBox::Critical;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            break;
    }
    return QMessageBox::Warning;
}

}  // namespace

QString MessageText(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // "\r\n" is replaced first so it becomes one newline; the lone "\r" pass then turns "a\rb"
    // into two lines too, whereas the reverse order would give "a\r\nb" an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QtOutput::QtOutput() : tray_(std::make_unique<ProgressTray>()) {
    // The screen's bell rings through Post, as Beep does, since screen writes can come from any
    // thread.
    screen_.bell = [this] { Post([] { QApplication::beep(); }); };
}

QtOutput::~QtOutput() = default;

void QtOutput::Close() {
    jobs_.Close();
}

void QtOutput::Post(std::function<void()> call) {
    jobs_.Post(std::move(call));
}

void QtOutput::ShowMessage(std::string_view text, MessageIcon icon) {
    const QString shown = MessageText(text);
    const std::optional<int> pressed = jobs_.TryCall<int>([this, shown, icon] {
        QMessageBox box(BoxIcon(icon), QString::fromUtf8(kWindowTitle), shown, QMessageBox::Ok,
                        owner_);
        return box.exec();
    });
    // When TryCall gives no value, the box was not shown and the message goes to closedOutput_
    // instead.
    if (!pressed) closedOutput_.ShowMessage(text, icon);
}

bool QtOutput::Ask(std::string_view question, bool defaultYes) {
    const QString shown = MessageText(question);
    // The second argument is the answer matching defaultYes, so both paths agree on the default.
    const int answer = jobs_.Call<int>(
        [this, shown, defaultYes] {
            QMessageBox box(QMessageBox::Question, QString::fromUtf8(kWindowTitle), shown,
                            QMessageBox::Yes | QMessageBox::No, owner_);
            box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
            return box.exec();
        },
        defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void QtOutput::PrintStatus(std::string_view text, bool addCr) {
    // The status screen holds CP1250 bytes, so the UTF-8 text is converted before it is written.
    const std::string bytes = Utf8ToCp1250(text);
    bool signal = false;
    {
        std::lock_guard lock(screenMutex_);
        screen_.Write(bytes);
        if (addCr) screen_.Put('\r');
        // Only the first write after a snapshot signals, and later writes just change the screen
        // until Snapshot clears the flag. The signal is emitted after the lock is released, so a
        // directly connected slot can call Snapshot without blocking on the same mutex.
        signal = !changeSignalled_;
        changeSignalled_ = true;
    }
    if (signal) emit ScreenChanged();
}

ScreenSnapshot QtOutput::Snapshot() const {
    ScreenSnapshot copy;
    std::lock_guard lock(screenMutex_);
    // Rows, cursor and the flag reset are all taken under one lock, so the copy matches a single
    // state of the screen.
    for (int r = 0; r < StatusScreen::kRows; ++r) {
        const std::string row = screen_.Row(r);
        std::copy(row.begin(), row.end(), copy.cells[r].begin());
    }
    copy.column = screen_.CursorColumn();
    copy.row = screen_.CursorRow();
    changeSignalled_ = false;
    return copy;
}

bool QtOutput::PortOpen() const {
    std::lock_guard lock(screenMutex_);
    return portOpen_;
}

void QtOutput::PortOpenChanged(bool open) noexcept {
    {
        std::lock_guard lock(screenMutex_);
        portOpen_ = open;
    }
    // This is emitted on every call, even when the state did not change.
    emit PortStateChanged(open);
}

void QtOutput::ShowTransferProgress(const TransferProgress& progress) {
    std::chrono::steady_clock::time_point start;
    {
        // The start time is read under the lock because StartProgressIcon may set it from another
        // thread.
        std::lock_guard lock(screenMutex_);
        start = transferStart_;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    constexpr std::size_t kWidth = 100;
    // The line is formatted here, 100 characters wide, and only the finished text is posted for
    // the signal.
    const QString line = QString::fromUtf8(FormatProgressLine(progress, elapsed, kWidth));
    Post([this, line] { emit TransferProgressed(line); });
}

void QtOutput::ShowSearchAttempt(const SearchAttempt& attempt) {
    // With a terminal known, its number is the third argument of the line; otherwise the line
    // gives only port and speed.
    const QString line = attempt.terminal
                             ? QString::fromUtf8(kSearchingTerminalAt)
                                   .arg(attempt.port)
                                   .arg(attempt.baud)
                                   .arg(*attempt.terminal)
                             : QString::fromUtf8(kSearchingAt).arg(attempt.port).arg(attempt.baud);
    Post([this, line] { emit SearchProgressed(line); });
}

void QtOutput::Beep(std::int32_t) {
    Post([] { QApplication::beep(); });
}

void QtOutput::StartProgressIcon(ProgressKind kind, int divisor) {
    // Only transfers record a start time, because only ShowTransferProgress measures elapsed time.
    if (kind == ProgressKind::Transfer) {
        std::lock_guard lock(screenMutex_);
        transferStart_ = std::chrono::steady_clock::now();
    }
    // ProgressTray is used on the GUI thread only, so every tray call is posted rather than made
    // here.
    Post([this, kind, divisor] { tray_->Start(kind, divisor); });
}

void QtOutput::ProgressTick(ProgressKind kind) {
    Post([this, kind] { tray_->Tick(kind); });
}

void QtOutput::StopProgressIcon(ProgressKind kind) {
    Post([this, kind] { tray_->Stop(kind); });
}

}  // namespace kaskom
