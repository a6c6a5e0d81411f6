// RunStatusWindow: the last run in each remembered program directory, as `kaskom --status`
// shows it.
//
// A window beside the main window ("Soubor › Stav běhů v adresářích…") with one read-only
// row per remembered directory (status_directories.h, run_status_model.h). "Obnovit" (F5)
// reads the directories again, "Přidat adresář…" asks for one and puts it first,
// "Odebrat" (Del) forgets the selected ones. The directories are only read, never locked
// or written, and the reading runs on a thread of the window's own (run_status_reader.h):
// the window's thread never waits for a directory, however large its logs. The rows come
// back through `post`, which runs work on the GUI thread (MainWindow::Post). A read that a
// newer one overtook, or that ends after the window has gone, is dropped. Refreshed is
// emitted when the table shows a read.
//
//   auto* status = new RunStatusWindow(chooseDirectory, post, mainWindow);
//   status->show();
//   status->Refresh();
#pragma once

#include <QDialog>
#include <QString>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTableView;

namespace kaskom {

class RunStatusModel;
class RunStatusReader;
struct ReadDirectory;

class RunStatusWindow : public QDialog {
    Q_OBJECT

  public:
    /// Runs work on the GUI thread, from any thread, without waiting.
    using Poster = std::function<void(std::function<void()>)>;

    /// `chooseDirectory` asks the user for a directory (empty: cancelled). The window must
    /// go before what `post` uses.
    RunStatusWindow(std::function<QString()> chooseDirectory, Poster post, QWidget* parent);
    ~RunStatusWindow() override;

    /// Reads the remembered directories again, off the GUI thread.
    void Refresh();
    /// Asks for a directory, remembers it first and reads again.
    void AddDirectory();
    /// Forgets the directories of the selected rows.
    void RemoveSelected();
    /// The clock the ages are counted from (tests).
    void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

    QTableView* Table() const { return table_; }
    const RunStatusModel& Model() const { return *model_; }

  signals:
    void Refreshed();

  private:
    void Show(int generation, std::vector<ReadDirectory> read);
    /// Sizes the columns to their cells and grows the window until they show whole, within
    /// the screen.
    void WidenToTable();

    std::function<QString()> chooseDirectory_;
    std::function<std::time_t()> clock_;
    RunStatusModel* model_;
    QTableView* table_;
    QLabel* state_;
    int generation_ = 0;  ///< the number of the newest read
    /// A read's rows are shown only while this lives (GUI thread only).
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<RunStatusReader> reader_;  ///< last: stopped before the rest goes
};

}  // namespace kaskom
