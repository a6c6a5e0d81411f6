// The "Akce" and "Nápověda" entries of the main window.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "jobs/command_file_rewrite.h"
#include "jobs/transfer.h"
#include "serial/port_names.h"
#include "serial/register_search.h"
#include "serial/serial_port.h"
#include "ui/help_text.h"
#include "ui/main_window.h"
#include "ui/port_dialog.h"
#include "ui/qt_output.h"
#include "ui/window_slips.h"
#include "ui/window_texts.h"
#include "utilities/clock_and_firmware.h"
#include "utilities/journal_check.h"
#include "utilities/utility_context.h"
#include "utilities/vat_rates.h"

namespace kaskom {

bool MainWindow::WorkerBusy() {
    // The job's worker reads the settings these actions write: they wait for its end.
    if (!session_.transfer.runner.Running()) return false;
    Message(QString::fromUtf8(kJobStillRunning));
    return true;
}

void MainWindow::CommunicateCurrent() {
    if (WorkerBusy()) return;  // the job may be writing the settings read here
    const QString name = QString::fromStdString(session_.settings.CommandFileName);
    StartJob(QString::fromUtf8(kCommunicating).arg(name),
             [this] { StartChosenTransfer(session_); });
}

void MainWindow::OpenAndCommunicate() {
    const QString ext = QString::fromStdString(session_.settings.CommandExtension);
    const QString path = Choose({FileChoice::Open,
                                 QStringLiteral("Otevři a komunikuj"),
                                 ProgramDirectory(),
                                 QStringLiteral("Cmdéčka (*.%1);;Všechny soubory (*)").arg(ext),
                                 {}});
    if (path.isEmpty()) return;
    // Only the name counts: a file elsewhere would run the program directory's file of that
    // name, or none.
    if (const QString note = CommandFileOutsideNote(path, ProgramDirectory()); !note.isEmpty()) {
        Message(note);
        return;
    }
    Communicate(path);
}

void MainWindow::Communicate(const QString& path) {
    if (WorkerBusy()) return;
    // Only the name counts: command files live in the program's directory.
    const QString name = QFileInfo(path).fileName();
    session_.settings.CommandFileName = name.toStdString();
    SetTitle(name);
    CommunicateCurrent();
}

void MainWindow::Rewrite(unsigned what) {
    // A job like any other: it may wait for the directory, and the dialog is asked from it.
    StartJob(QString::fromUtf8(kRewritingCommandFiles), [this, what] {
        RewriteFromMenu(session_, what, [this](const DialogFields& presets) {
            return output_.Jobs().Call<std::optional<DialogFields>>(
                [this, presets] {
                    return RunPortDialog(this, presets, MachinePortTable(session_.settings));
                },
                std::nullopt);
        });
    });
}

void MainWindow::VerifyJournalFile() {
    RunUtility([](UtilityContext& context) { VerifyJournalFromMenu(context); }, false);
}

void MainWindow::SearchRegister(bool tenTerminals) {
    StartJob(QString::fromUtf8(kSearchingRegister), [this, tenTerminals] {
        SerialPort port(session_);
        if (tenTerminals) {
            FindRegisterTerminals(session_, port, 10);
        } else {
            FindRegisterFromMenu(session_, port, StoppableWait(session_.transfer.runner.Stop()));
        }
    });
}

void MainWindow::RunUtility(const std::function<void(UtilityContext&)>& utility,
                            bool usesRegister) {
    // A utility that uses the register runs as a job: from its first to its last write it
    // holds the directory, its built-in transfers run on the job's thread, and its
    // questions come to the GUI thread and wait for the answer there.
    if (usesRegister) {
        StartJob(QString::fromUtf8(kRunningUtility), [this, utility] { utility(*utilities_); });
        return;
    }
    Guarded([this, &utility] { utility(*utilities_); });
}

void MainWindow::DateAndTime() {
    // With Shift held: the VAT rates and transaction texts instead of the clock.
    if (QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        RunUtility([](UtilityContext& context) { ChangeVatRates(context, VatRates{}); });
    } else {
        RunUtility(SendClock);
    }
}

void MainWindow::ShowHelp() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Stručný popis programu"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(QString::fromUtf8(HelpText()), &dialog);
    text->setReadOnly(true);
    // The help text is laid out in columns: the desktop's fixed-pitch font keeps them. The
    // hint makes fontconfig fall back to a monospace face should that family be missing.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::TypeWriter);
    text->setFont(fixed);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(text->font());
    const int chrome = text->verticalScrollBar()->sizeHint().width() + 2 * text->frameWidth() +
                       2 * static_cast<int>(text->document()->documentMargin());
    text->setMinimumSize(
        metrics.horizontalAdvance(QString(kHelpColumns, QLatin1Char('M'))) + chrome,
        metrics.lineSpacing() * kHelpRows);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

void MainWindow::ShowAbout() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("O programu"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("Komunikace s pokladnou %1").arg("ER-A280N/F")));
    layout->addWidget(new QLabel(QStringLiteral("pro Linux.")));
    layout->addWidget(
        new QLabel(QStringLiteral("Verze %1 %2 ").arg(QString::fromUtf8(kProgramVersion), " ")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

}  // namespace kaskom
