// TableWindow: "Tabulka", a data file of the register edited as a table.
//
// One window per open data file: a grid of its records (TableModel behind a TableProxy, so
// a 60,001-record file costs no widget per cell), a filter and a find field above it, the
// status bar below, which names the record count and why a change was refused. Every change
// is checked like an import and is one undo step: typed cells, a pasted block of
// tab-separated text (as spreadsheets copy it), added, duplicated and removed rows, a change
// by range, an imported CSV table. "Ulož" writes the ".dat" through the one replace,
// untouched records byte for byte. Closing with unsaved changes asks as the editor does.
//
// "Načíst z pokladny" and "Odeslat do pokladny" run as jobs of the main window (its job
// runner, the directory's lock, the log line and status files, "Zrušit" in the bar); the
// window shows the bar of its own job too. After a read the table shows the file afresh.
// The widths of the columns are kept per kind of file (QSettings, "tables/<code>-<columns>").
//
//   auto* table = new TableWindow(session, output, TableDocument::Open(path), startJob);
//   table->show();
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QUndoStack>
#include <functional>
#include <map>
#include <memory>

#include "ui/file_choice.h"
#include "ui/named_actions.h"
#include "ui/range_dialog.h"
#include "ui/table_document.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace kaskom {

struct Session;
class JobBar;
class QtOutput;
class TableModel;
class TableProxy;

/// Runs `job` as a job of the main window with `text` in its bar; `ended` runs on the GUI
/// thread once the job has left. False when no job could start (one still runs).
using TableJobStarter = std::function<bool(const QString& text, std::function<void()> job,
                                           std::function<void()> ended)>;

class TableWindow : public QMainWindow {
    Q_OBJECT

  public:
    TableWindow(Session& session, QtOutput& output, TableDocument document,
                TableJobStarter startJob, QWidget* parent = nullptr);
    ~TableWindow() override;

    /// The action of a menu entry by its name ("save", "exportCsv", "importCsv", "read",
    /// "send", "close", "undo", "redo", "copy", "paste", "addRow", "duplicateRows",
    /// "removeRows", "find", "findNext", "range", "fileOrder").
    QAction* Action(const QString& name) const;
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    /// Replaces the dialog of "Hromadná změna" (tests).
    void SetRangeAsker(std::function<std::optional<RangeRequest>(const RangeOffer&)> asker) {
        rangeAsker_ = std::move(asker);
    }

    QString Path() const;
    TableModel& Model() const { return *model_; }
    TableProxy& Proxy() const { return *proxy_; }
    QTableView& View() const { return *view_; }
    QUndoStack& Undo() { return undo_; }
    JobBar& Jobs() const { return *jobBar_; }
    /// The last text of the status bar (a refusal, a count, "Text nenalezen!").
    QString StatusText() const;

    /// "Ulož": false (with the message) when the file cannot be written.
    bool Save();
    /// Asks about unsaved changes as the editor does; false when the user cancels.
    bool AskToSave();
    bool ExportCsv(const QString& path);
    bool ImportCsv(const QString& path);
    void CopySelection();
    /// Pastes the clipboard's tab-separated text at the current cell.
    bool Paste();
    bool PasteText(const QString& text);
    /// Applies a change by range; false (with the reason in the status bar) when refused.
    bool ApplyRange(const RangeRequest& request);
    /// Filters the view: `column` -1 is any column; `exact` compares whole cells.
    void SetFilter(int column, const QString& text, bool exact);
    /// Selects the next cell (in the view's order) that contains `text`.
    bool FindNext(const QString& text);
    /// Scrolls to the last record and paints it; true when the view stands at its end.
    bool ScrollToEnd();
    /// Starts "Načíst z pokladny" / "Odeslat do pokladny"; false when it did not start.
    bool ReadFromRegister();
    bool SendToRegister();

  signals:
    /// The table was filled afresh from its file (after "Načíst z pokladny").
    void Reloaded();
    /// A job of this window has left (whatever its outcome).
    void JobEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void BuildFileMenu();
    void BuildEditMenu();
    QWidget* BuildFilterBar();
    QAction* AddAction(QMenu* menu, const QString& name, const QString& text,
                       std::function<void()> run, const QKeySequence& shortcut = {});
    /// Puts `document` into a fresh model (a new file or the same file read again).
    void Show(TableDocument document);
    void UpdateTitle();
    void UpdateCount();
    void Refused(const QString& reason);
    void Message(const QString& text);
    std::vector<int> SelectedRows() const;
    void ShowRange();
    void SaveColumnWidths() const;
    void RestoreColumnWidths();
    QString SettingsKey() const;
    /// The data name of the file for a command file, or empty (with the message why).
    QString TransferName();
    bool StartTableJob(const QString& text, std::function<bool()> job, std::function<void()> after);

    Session& session_;
    QtOutput& output_;
    TableJobStarter startJob_;
    QUndoStack undo_;
    std::unique_ptr<TableModel> model_;
    TableProxy* proxy_;
    QTableView* view_;
    QComboBox* filterColumn_;
    QComboBox* filterMatch_;
    QLineEdit* filterText_;
    QLineEdit* findText_;
    QLabel* count_;
    JobBar* jobBar_;
    NamedActions actions_;
    FileChooser chooser_;
    std::function<std::optional<RangeRequest>(const RangeOffer&)> rangeAsker_;
    bool jobRunning_ = false;
};

}  // namespace kaskom
