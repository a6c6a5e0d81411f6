/*
 * Keeps one top-level window per table file, found by absolute path, and a list of recently opened
 * table files stored in QSettings. Open makes the path absolute and drops windows that no longer
 * exist. It then raises a matching window, or builds a new one from TableDocument::Open and
 * records the path through Remember. A TableFileError becomes a message box and a null result.
 * Windows, which CloseAll and Open use, returns only live windows from the QPointer list.
 * FillRecentMenu rebuilds a menu from Recent, and each entry reopens its file through Open.
 */
#include "ui/table_windows.h"

#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include "ui/main_window.h"

namespace kaskom {
namespace {

constexpr const char* kRecentKey = "tables/recent";

}  // namespace

TableWindows::TableWindows(Session& session, QtOutput& output, QWidget* owner,
                           TableJobStarter startJob)
    : session_(session), output_(output), owner_(owner), startJob_(std::move(startJob)) {}

std::vector<TableWindow*> TableWindows::Windows() const {
    std::vector<TableWindow*> open;
    for (const QPointer<TableWindow>& window : windows_) {
        if (window) open.push_back(window.data());
    }
    return open;
}

TableWindow* TableWindows::Open(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A destroyed window leaves a null QPointer; pruning here stops windows_ from growing with
    // every window that goes.
    std::erase_if(windows_, [](const QPointer<TableWindow>& window) { return window.isNull(); });
    for (TableWindow* window : Windows()) {
        // Both sides are made absolute, so a relative path and the same file given absolutely
        // match; links are not resolved.
        if (QFileInfo(window->Path()).absoluteFilePath() == absolute) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    try {
        // A window of its own beside the main window, which owns it: it goes when the
        // program ends.
        auto* window = new TableWindow(session_, output_,
                                       TableDocument::Open(session_, absolute.toStdString()),
                                       startJob_, owner_);
        windows_.emplace_back(window);
        // Remembered only after the document opened, so a file refused as a table never enters the
        // recent list.
        Remember(absolute);
        window->show();
        return window;
    } catch (const TableFileError& error) {
        ShowBox(owner_, QStringLiteral("Soubor %1 nelze otevřít jako tabulku:\n%2")
                            .arg(QFileInfo(path).fileName(), QString::fromUtf8(error.what())));
        return nullptr;
    }
}

bool TableWindows::CloseAll() {
    for (TableWindow* window : Windows()) {
        // Stops at the first window that refuses to close and leaves the later ones open.
        if (!window->close()) return false;
    }
    return true;
}

QStringList TableWindows::Recent() {
    return QSettings().value(kRecentKey).toStringList();
}

void TableWindows::Remember(const QString& path) {
    QStringList recent = Recent();
    // Removing before prepending moves a known path to the front instead of listing it twice; with
    // eight stored and a new path, the oldest is dropped below.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentTables) recent.removeLast();
    QSettings().setValue(kRecentKey, recent);
}

void TableWindows::FillRecentMenu(QMenu* menu) {
    menu->clear();
    const QStringList recent = Recent();
    if (recent.isEmpty()) {
        menu->addAction(QStringLiteral("(žádné)"))->setEnabled(false);
        return;
    }
    for (const QString& path : recent) {
        QAction* action = menu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        // The path is captured by value, and Open raises the window when that file is already
        // open.
        connect(action, &QAction::triggered, this, [this, path] { Open(path); });
    }
}

}  // namespace kaskom
