// The "Soubor" and "Editace" entries of the main window.
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QUrl>

#include "ui/editor.h"
#include "ui/find_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_output.h"
#include "ui/save_question.h"
#include "ui/terminal_view.h"
#include "ui/window_texts.h"

namespace kaskom {
namespace {

/// Asked before a save that would write characters as "?".
constexpr const char* kUnsavableQuestion =
    "Tyto znaky nelze uložit v kódování CP1250, v souboru by z nich byl otazník „?“:\n\n%1\n"
    "Uložit přesto?";

// An empty path stands for a file never saved, which is shown under kUntitled.
QString NameOf(const QString& path) {
    return path.isEmpty() ? QString::fromUtf8(kUntitled) : QFileInfo(path).fileName();
}

}  // namespace

bool MainWindow::AskToSave() {
    // Only the lower editor's modified flag counts; the callback saves through Save, which asks
    // for a name when there is none.
    if (!lower_->document()->isModified()) return true;
    return AskToSaveChanges(this, NameOf(currentFile_), [this] { return Save(); });
}

void MainWindow::ShowSplit(bool split) {
    // The upper stack shows either the upper editor, for a form, or the terminal; upper_ is made
    // read-only in both cases.
    upperStack_->setCurrentWidget(split ? static_cast<QWidget*>(upper_)
                                        : static_cast<QWidget*>(terminal_));
    upper_->setReadOnly(true);
}

void MainWindow::NewFile() {
    if (!AskToSave()) return;
    ShowSplit(false);
    lower_->show();
    lower_->Reset();
    // With currentFile_ empty, the next Save goes to SaveAs and asks for a name.
    currentFile_.clear();
    SetTitle({});
}

void MainWindow::OpenProgramDirectory() {
    const QString dir = QDir(ProgramDirectory()).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(dir))) {
        Message(QStringLiteral("Adresář %1 se nepodařilo otevřít ve správci souborů.")
                    .arg(QDir::toNativeSeparators(dir)));
    }
}

void MainWindow::OpenFile() {
    if (!AskToSave()) return;
    lower_->show();
    // The first filter follows the command extension from the session settings.
    const QString ext = QString::fromStdString(session_.settings.CommandExtension);
    // The third filter opens a register data file in the table editor instead.
    const QString tableFilter = QStringLiteral("Datové soubory jako tabulka (*.dat)");
    QString chosenFilter;
    const QString path =
        Choose({FileChoice::Open, QStringLiteral("Otevři"), ProgramDirectory(),
                QStringLiteral("Cmdéčka (*.%1);;Všechny soubory (*);;%2").arg(ext, tableFilter),
                QStringLiteral("cmd"), &chosenFilter});
    if (path.isEmpty()) return;
    // The table editor is picked by comparing the chosen filter with tableFilter itself, so both
    // must remain the same string.
    if (chosenFilter == tableFilter) {
        OpenTable(path);
    } else {
        OpenInEditor(path);
    }
}

bool MainWindow::OpenInEditor(const QString& path) {
    const QFileInfo info(path);
    // The suffix is compared without regard to case. Its data file is completeBaseName plus ".dat"
    // in the same directory, so /d/a.FRM gives /d/a.dat.
    const bool form = info.suffix().compare(QStringLiteral("frm"), Qt::CaseInsensitive) == 0;
    // A form file goes into the upper editor, the data file of the same name into the lower.
    // Both are read before either editor changes, so that a failure leaves both as they were.
    const QString lowerPath =
        form ? info.dir().filePath(info.completeBaseName() + QStringLiteral(".dat")) : path;
    LoadedFile upper;
    if (form) {
        upper = LoadEditorFile(path.toStdString());
        // LoadedOrSaid has already shown the message before false is returned.
        if (!LoadedOrSaid(upper.result, path)) return false;
    }
    const LoadedFile lower = LoadEditorFile(lowerPath.toStdString());
    if (!LoadedOrSaid(lower.result, lowerPath)) return false;
    if (form) upper_->Show(upper);
    lower_->Show(lower);
    ShowSplit(form);
    // The current file is the data file even when a form was opened, so saves write the lower
    // editor there.
    currentFile_ = lowerPath;
    SetTitle(NameOf(lowerPath));
    return true;
}

bool MainWindow::LoadedOrSaid(LoadResult result, const QString& path) {
    switch (result) {
        case LoadResult::Loaded:
            return true;
        case LoadResult::TooLarge:
            Message(QString::fromUtf8(kTooLarge));
            return false;
        case LoadResult::CannotOpen:
            break;
    }
    Message(QString::fromUtf8(kCannotOpen).arg(NameOf(path)));
    return false;
}

bool MainWindow::Save() {
    if (currentFile_.isEmpty()) return SaveAs();
    return SaveTo(currentFile_);
}

bool MainWindow::SaveAs() {
    const QString path = Choose({FileChoice::Save, QStringLiteral("Ulož jako"), ProgramDirectory(),
                                 QStringLiteral("Všechny soubory (*)"), QStringLiteral("cmd")});
    if (path.isEmpty()) return false;
    return SaveTo(path);
}

bool MainWindow::SaveTo(const QString& path) {
    // The question about '?' comes before any write; declining leaves the file, the name and the
    // modified flag as they were.
    if (!UnsavableAccepted(lower_->Unsavable())) return false;
    if (!lower_->Save(path)) {
        Message(QString::fromUtf8(kCannotWrite).arg(NameOf(path)));
        return false;
    }
    // The name and title change only after a successful write, so a failed Save As keeps the old
    // name.
    currentFile_ = path;
    SetTitle(NameOf(path));
    lower_->document()->setModified(false);
    return true;
}

bool MainWindow::UnsavableAccepted(const std::vector<UnsavableChar>& unsavable) {
    if (unsavable.empty()) return true;
    // At most ten characters are listed; 13 found gives ten lines and "… a dalších 3".
    constexpr std::size_t kListed = 10;
    QString list;
    for (std::size_t i = 0; i < unsavable.size() && i < kListed; ++i) {
        const UnsavableChar& c = unsavable[i];
        list += QStringLiteral("„%1“ (U+%2) na řádku %3, ve sloupci %4\n")
                    .arg(c.character)
                    .arg(c.character.toUcs4().value(0), 4, 16, QLatin1Char('0'))
                    .arg(c.line)
                    .arg(c.column);
    }
    if (unsavable.size() > kListed) {
        list += QStringLiteral("… a dalších %1\n").arg(unsavable.size() - kListed);
    }
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kWindowTitle),
                    QString::fromUtf8(kUnsavableQuestion).arg(list),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    // Cancel is the default button, so pressing Enter does not save with losses.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

void MainWindow::Print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    printer.setDocName(windowTitle());
    // The window is disabled while printing so no input reaches it until printing ends.
    setEnabled(false);
    lower_->print(&printer);
    setEnabled(true);
    // Only a printer error is reported; cancelling in the print dialog shows nothing.
    if (printer.printerState() == QPrinter::Error) {
        Message(QString::fromUtf8(kCannotPrint).arg(NameOf(currentFile_)));
    }
}

void MainWindow::Quit() {
    if (!AskToSave()) return;
    close();
}

void MainWindow::ShowFindDialog(bool replace) {
    // Only one dialog exists at a time: closing the old one deletes it, as FindDialog sets
    // WA_DeleteOnClose. The new one starts with the last search text.
    if (findDialog_) findDialog_->close();
    findDialog_ = new FindDialog(replace, searchText_, this);
    // The handlers read the texts through findDialog_ at the moment a button is pressed.
    connect(findDialog_, &FindDialog::FindNextRequested, this,
            [this] { FindNext(findDialog_->What()); });
    connect(findDialog_, &FindDialog::ReplaceRequested, this,
            [this] { ReplaceNext(findDialog_->What(), findDialog_->With()); });
    connect(findDialog_, &FindDialog::ReplaceAllRequested, this,
            [this] { ReplaceAll(findDialog_->What(), findDialog_->With()); });
    findDialog_->show();
}

void MainWindow::FindNextOrAsk() {
    // With no earlier search text, repeating opens the Find dialog instead of searching for
    // nothing.
    if (searchText_.isEmpty()) {
        ShowFindDialog(false);
    } else {
        FindNext(searchText_);
    }
}

void MainWindow::FindNext(const QString& what) {
    // The text is kept even when nothing is found, so a later repeat searches for it again.
    searchText_ = what;
    if (!ActiveEditor()->FindNext(what)) Message(QString::fromUtf8(kTextNotFound));
}

void MainWindow::ReplaceNext(const QString& what, const QString& with) {
    searchText_ = what;
    if (!ActiveEditor()->ReplaceNext(what, with)) Message(QString::fromUtf8(kTextNotFound));
}

void MainWindow::ReplaceAll(const QString& what, const QString& with) {
    searchText_ = what;
    if (ActiveEditor()->ReplaceAll(what, with) == 0) Message(QString::fromUtf8(kTextNotFound));
}

void MainWindow::ChooseFont() {
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, lower_->font(), this, QStringLiteral("Písmo"),
                                            QFontDialog::MonospacedFonts);
    if (!chosen) return;
    lower_->setFont(font);
    upper_->setFont(font);
}

}  // namespace kaskom
