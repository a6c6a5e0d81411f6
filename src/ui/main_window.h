// MainWindow: the program's window: the status screen above, the editor below, the menu.
//
// The menu entries carry their exact texts and accelerators. What uses the register or the
// program directory (command files, the utilities, the register search) runs as a job on
// the session's job runner, never on the GUI thread: the job takes the directory's lock
// there, the bar below the editors (job_bar.h) says what it waits for or how far the
// transfer is, and its "Zrušit" stops the job (the status screen then says so). The rest
// runs on the GUI thread, which never waits for a job. A job asks the window through the
// job context (job_context.h). Actions that fail end the program through the error end (the
// box is shown, then EndRequested asks about unsaved text and ends the program with the
// error code), as everywhere. A window closed during a job ends the program when the job
// ends, with the job's code and without boxes. File choosers are replaceable so that tests
// can pick files without a dialog.
//
//   MainWindow window(session, output);
//   window.show();
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/session.h"
#include "ui/editor_file.h"
#include "ui/file_choice.h"
#include "ui/find_dialog.h"
#include "ui/named_actions.h"

class QStackedWidget;

namespace kaskom {

class Editor;
class JobBar;
struct UnsavableChar;
class QtOutput;
class QtUtilityDialogs;
class RunStatusWindow;
struct UtilityContext;
class TerminalView;
class TableWindow;
class TableWindows;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    MainWindow(Session& session, QtOutput& output, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// The action of a menu entry by its name ("new", "open", "save", "saveAs", "print",
    /// "openProgramDir", "runStatus", "quit", "undo", "cut", "copy", "paste", "delete",
    /// "selectAll", "find", "findNext", "replace", "font", "run", "communicate",
    /// "openAndCommunicate", "setPort", "setSpeed", "setTerminal", "dateTime", "logo1", "logo2",
    /// "verifyJournal", "analyzePlu", "regeneratePlu", "findTerminal1", "findTerminals10", "help",
    /// "about").
    QAction* Action(const QString& name) const;
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    Editor* LowerEditor() const { return lower_; }
    Editor* UpperEditor() const { return upper_; }
    TerminalView* Terminal() const { return terminal_; }
    bool SplitView() const;
    QString CurrentFile() const { return currentFile_; }
    FindDialog* OpenFindDialog() const { return findDialog_; }

    /// Loads a file into the editor as the menu's Open does, without the chooser.
    bool OpenInEditor(const QString& path);
    /// Saves to `path` and makes it the current file; false (with the message) on failure.
    bool SaveTo(const QString& path);
    /// Runs a command file as "Otevři a komunikuj" does after the chooser.
    void Communicate(const QString& path);
    /// Runs the current command file (session.settings.CommandFileName) as a job.
    void CommunicateCurrent();
    /// Runs a single action of the command line (/time, /find …) as a job, as a menu entry
    /// does; the program ends with the code it returns (or its error end's).
    void StartSingleAction(const QString& text, std::function<int()> action);
    /// The run is over with `code` (GUI thread): while the window is shown (and no signal is
    /// ending the program), unsaved text is offered for saving first; then the event loop ends with
    /// `code`. Cancel keeps the window open, and closing it later ends the program with `code`.
    void EndRequested(int code);
    /// Runs `work` on the GUI thread while this window lives; from any thread, no wait.
    void Post(std::function<void()> work);
    /// The bar shown while a job runs.
    JobBar* Jobs() const { return jobBar_; }
    /// Opens `path` as a table ("Tabulka"); null (after a box) when it is not one.
    TableWindow* OpenTable(const QString& path);
    TableWindows& Tables() const { return *tables_; }
    /// Shows the last runs in the remembered program directories ("Soubor › Stav běhů v
    /// adresářích…"), reading them afresh; one window, raised when it is open already.
    RunStatusWindow* ShowRunStatus();
    /// The data file the window offers to open as a table after a download (empty: none).
    QString OfferedTable() const { return offeredTable_; }
    /// "Text nenalezen!" searches with the dialog's text, as its buttons do.
    void FindNext(const QString& what);
    void ReplaceNext(const QString& what, const QString& with);
    void ReplaceAll(const QString& what, const QString& with);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildActionMenu();
    void BuildHelpMenu();
    QAction* AddAction(QMenu* menu, const QString& name, const QString& text,
                       std::function<void()> run, const QKeySequence& shortcut = {});
    void UpdateEditActions();
    Editor* ActiveEditor() const;
    void SetTitle(const QString& fileName);

    // Soubor
    void NewFile();
    void OpenFile();
    /// Shows the program directory in the desktop's file manager.
    void OpenProgramDirectory();
    bool Save();
    bool SaveAs();
    void Print();
    void Quit();
    bool AskToSave();
    void ShowSplit(bool split);
    /// True when loaded; otherwise shows why ("Soubor je prilis velky.", "Nemohu otevřít …").
    bool LoadedOrSaid(LoadResult result, const QString& path);
    /// True when nothing would be saved as "?", or the user saves anyway.
    bool UnsavableAccepted(const std::vector<UnsavableChar>& unsavable);
    // Editace
    void ShowFindDialog(bool replace);
    void FindNextOrAsk();
    void ChooseFont();
    // Akce and Nápověda
    void OpenAndCommunicate();
    void Rewrite(unsigned what);
    void VerifyJournalFile();
    void SearchRegister(bool tenTerminals);
    /// Runs a register utility with the window's utility context.
    void RunUtility(const std::function<void(UtilityContext&)>& utility, bool usesRegister = true);
    /// True (with a message) while a job's worker runs.
    bool WorkerBusy();
    /// Runs `job` on the job runner under the directory's lock; `text` tells what it does.
    /// A failure inside runs the error end there. `ended` runs on the GUI thread once the
    /// job has left. False when the job did not start.
    bool StartJob(const QString& text, std::function<void()> job, std::function<void()> ended = {});
    /// After a job: offers the data file its last command downloaded as a table.
    void OfferDownloadedTable();
    QWidget* BuildTableOffer();
    /// Sets the bar's text from any thread.
    void PostJobText(const QString& text);
    /// How a job left, as its own thread saw it.
    struct JobOutcome {
        bool cancelled = false;  ///< stopped by "Zrušit"
        bool workKept = false;   ///< the interrupted receipt was kept as wlasterr.tmp
    };
    /// On the GUI thread once the job numbered `serial` has left.
    void JobEnded(int serial, JobOutcome outcome);
    /// Says on the status screen that the job was stopped and what stays.
    void ReportCancelled(JobOutcome outcome);
    void DateAndTime();
    void ShowHelp();
    void ShowAbout();

    /// Runs an action of another part; a failure ends the program through the error end.
    void Guarded(const std::function<void()>& action);
    void Message(const QString& text);
    QString Choose(const FileChoice& choice);
    QString ProgramDirectory() const;

    Session& session_;
    QtOutput& output_;
    TerminalView* terminal_;
    Editor* upper_;
    Editor* lower_;
    QStackedWidget* upperStack_;
    JobBar* jobBar_;
    /// The window was closed while a job ran: the program ends once the job has left.
    bool closeWhenJobEnds_ = false;
    int jobSerial_ = 0;  ///< the number of the last job started
    NamedActions actions_;
    FileChooser chooser_;
    QString currentFile_;
    QString searchText_;
    QPointer<FindDialog> findDialog_;
    QPointer<RunStatusWindow> runStatus_;
    std::unique_ptr<QtUtilityDialogs> dialogs_;
    std::unique_ptr<UtilityContext> utilities_;
    std::unique_ptr<TableWindows> tables_;
    std::function<void()> jobEnded_;  ///< what the last job started wants once it has left
    QWidget* tableOffer_;
    QString offeredTable_;
    /// Work posted for the window runs only while this lives (GUI thread only).
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// Shows a box with the window's title and waits for it (GUI thread).
void ShowBox(QWidget* parent, const QString& text);

}  // namespace kaskom
