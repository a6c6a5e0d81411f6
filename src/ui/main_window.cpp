/*
 * Builds the program's main window and routes its work. The upper half is a stack holding the
 * terminal view or a second editor, with a table offer strip, the lower editor and the job bar
 * below; menu entries are named actions kept in actions_. Long work goes through StartJob, which
 * shows the bar and hands the job to the transfer runner's thread. However the job leaves, it
 * posts JobEnded back with a serial number, so only the newest job's end hides the bar. Work
 * posted from jobs passes through Post, which drops it once the window's alive_ token is gone.
 * Closing the frame waits for a running job before requesting exit code 0.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "core/error.h"
#include "core/program_dir_lock.h"
#include "core/stop_request.h"
#include "jobs/error_end.h"
#include "ui/editor.h"
#include "ui/find_dialog.h"
#include "ui/job_bar.h"
#include "ui/progress_tray.h"
#include "ui/qt_output.h"
#include "ui/qt_utility_dialogs.h"
#include "ui/run_status_window.h"
#include "ui/status_directories.h"
#include "ui/table_windows.h"
#include "ui/terminal_view.h"
#include "ui/window_placement.h"
#include "ui/window_texts.h"
#include "utilities/logo_conversion.h"
#include "utilities/plu_analysis.h"
#include "utilities/plu_sales.h"
#include "utilities/utility_context.h"

namespace kaskom {
namespace {

// Shapes a modal Qt file dialog from the choice's kind. Save allows a new name, Directory shows
// directories only, and anything else needs an existing file. Returns the first selected path, or
// an empty string when the dialog is cancelled or nothing is selected. The chosen filter is
// written back only after acceptance.
QString DefaultChooser(QWidget* parent, const FileChoice& choice) {
    // Every chooser has a Czech title; Qt would say "Open" for one without.
    const QString title = choice.title.isEmpty() ? QStringLiteral("Otevři") : choice.title;
    QFileDialog dialog(parent, title, choice.directory, choice.filters);
    dialog.setAcceptMode(choice.kind == FileChoice::Save ? QFileDialog::AcceptSave
                                                         : QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.kind == FileChoice::Save        ? QFileDialog::AnyFile
                       : choice.kind == FileChoice::Directory ? QFileDialog::Directory
                                                              : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ShowDirsOnly, choice.kind == FileChoice::Directory);
    if (!choice.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(choice.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (choice.chosenFilter != nullptr) *choice.chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

}  // namespace

// A modal warning box titled with the program's title. exec blocks until Ok is pressed, so the
// caller must be on the GUI thread.
void ShowBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kWindowTitle), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

// Members are initialised in declaration order. utilities_ dereferences dialogs_, so dialogs_ must
// be declared before it. tables_ starts its jobs through StartJob, so tables share this window's
// job bar, serial and busy check.
MainWindow::MainWindow(Session& session, QtOutput& output, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      output_(output),
      terminal_(new TerminalView(output)),
      upper_(new Editor),
      lower_(new Editor),
      upperStack_(new QStackedWidget),
      jobBar_(new JobBar),
      chooser_(DefaultChooser),
      dialogs_(std::make_unique<QtUtilityDialogs>(
          this, output.Jobs(), [this](const FileChoice& choice) { return Choose(choice); })),
      utilities_(std::make_unique<UtilityContext>(session, *dialogs_)),
      tables_(std::make_unique<TableWindows>(
          session, output, this,
          [this](const QString& text, std::function<void()> job, std::function<void()> ended) {
              return StartJob(text, std::move(job), std::move(ended));
          })),
      tableOffer_(BuildTableOffer()) {
    // A job's boxes and dialogs wait with the job's stop observed.
    output_.Jobs().Observe(&session_.transfer.runner.Stop());
    setWindowIcon(ProgramIcon());
    // Index 0 is the terminal view and index 1 the upper editor. SplitView compares the current
    // widget with upper_, so which one shows decides where edit commands go.
    upperStack_->addWidget(terminal_);
    upperStack_->addWidget(upper_);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(upperStack_, 1);
    layout->addWidget(tableOffer_);
    layout->addWidget(lower_, 1);
    layout->addWidget(jobBar_);
    setCentralWidget(central);
    // Zrušit requests an Interrupt with signal 0 on the runner's stop. EndNotice counts exactly
    // that pair as a cancel, which tells it apart from a stop caused by a signal.
    connect(jobBar_, &JobBar::CancelRequested, this,
            [this] { session_.transfer.runner.Stop().Request(StopCause::Interrupt, 0); });
    connect(&output_, &QtOutput::TransferProgressed, jobBar_, &JobBar::SetText);
    connect(&output_, &QtOutput::SearchProgressed, jobBar_, &JobBar::SetText);
    BuildMenus();
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    // The destructor sets the owner back to null, so the output is never left pointing at a
    // destroyed window.
    output_.SetOwner(this);
    // Both halves at their full size when the screen has room; a smaller screen gets a
    // window that fits its available area (window_placement.h).
    const QSize wanted(terminal_->sizeHint().width() + 24, terminal_->sizeHint().height() * 2 + 60);
    // Example: a terminal hint of 640 by 400 asks for 664 by 860, which is both halves stacked
    // plus 24 and 60 pixels of slack. FitWindow then limits this to the screen's available area.
    FitWindow(*this, screen()->availableGeometry(), wanted);
    lower_->setFocus();
    // The directory's last runs are offered in the run-status window from now on.
    RememberDirectory(ProgramDirectory());
}

MainWindow::~MainWindow() {
    // Its reader posts through this window: it stops while the window is whole.
    delete runStatus_.data();
    output_.SetOwner(nullptr);
}

QAction* MainWindow::AddAction(QMenu* menu, const QString& name, const QString& text,
                               std::function<void()> run, const QKeySequence& shortcut) {
    return actions_.Add(this, menu, name, text, std::move(run), shortcut);
}

QAction* MainWindow::Action(const QString& name) const {
    return actions_.Find(name);
}

// The bare &Proveď entry sits on the menu bar itself rather than in a menu. It is therefore kept
// in actions_ by hand under "run", like the named actions AddAction creates. Menus appear left to
// right in the order of these calls.
void MainWindow::BuildMenus() {
    BuildFileMenu();
    BuildEditMenu();
    auto* run = menuBar()->addAction(QStringLiteral("&Proveď"));
    run->setObjectName(QStringLiteral("run"));
    connect(run, &QAction::triggered, this, [this] { OpenAndCommunicate(); });
    actions_.Keep(QStringLiteral("run"), run);
    BuildActionMenu();
    BuildHelpMenu();
}

void MainWindow::BuildFileMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Soubor"));
    AddAction(
        menu, "new", QStringLiteral("Nový \tCtrl+N"), [this] { NewFile(); },
        QKeySequence(QStringLiteral("Ctrl+N")));
    // Ctrl+O belongs to "Otevři a komunikuj"; the entry only shows the text.
    AddAction(menu, "open", QStringLiteral("Otevři\tCtrl+O"), [this] { OpenFile(); });
    AddAction(menu, "openTable", QStringLiteral("Otevři jako &tabulku…"), [this] {
        const QString path = Choose({FileChoice::Open,
                                     QStringLiteral("Otevři jako tabulku"),
                                     ProgramDirectory(),
                                     QStringLiteral("Datové soubory (*.dat);;Všechny soubory (*)"),
                                     {}});
        // An empty path means the chooser was cancelled, so nothing is opened.
        if (!path.isEmpty()) OpenTable(path);
    });
    QMenu* recent = menu->addMenu(QStringLiteral("Naposledy otevřené tabulky"));
    // The submenu is refilled each time it is about to show, so it includes tables opened since it
    // was last shown.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { tables_->FillRecentMenu(recent); });
    AddAction(menu, "openProgramDir", QStringLiteral("Otevři &adresář programu"),
              [this] { OpenProgramDirectory(); });
    AddAction(menu, "runStatus", QStringLiteral("&Stav běhů v adresářích…"),
              [this] { ShowRunStatus(); });
    AddAction(
        menu, "save", QStringLiteral("Ulož\tCtrl+S"), [this] { Save(); },
        QKeySequence(QStringLiteral("Ctrl+S")));
    AddAction(
        menu, "saveAs", QStringLiteral("Ulož jako...\tCtrl+Alt+S"), [this] { SaveAs(); },
        QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    AddAction(
        menu, "print", QStringLiteral("Tiskni\tCtrl+P"), [this] { Print(); },
        QKeySequence(QStringLiteral("Ctrl+P")));
    menu->addSeparator();
    AddAction(menu, "quit", QStringLiteral("&Konec"), [this] { Quit(); });
}

void MainWindow::BuildEditMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Editace"));
    // The editor handles Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V and Del itself; the entries show them.
    AddAction(menu, "undo", QStringLiteral("Zpět\tCtrl+Z"), [this] { ActiveEditor()->undo(); });
    menu->addSeparator();
    AddAction(menu, "cut", QStringLiteral("Vyjmi\tCtrl+X"), [this] { ActiveEditor()->cut(); });
    AddAction(menu, "copy", QStringLiteral("Kopíruj\tCtrl+C"), [this] { ActiveEditor()->copy(); });
    AddAction(menu, "paste", QStringLiteral("Vlož\tCtrl+V"), [this] { ActiveEditor()->paste(); });
    AddAction(menu, "delete", QStringLiteral("Smaž\tDel"),
              [this] { ActiveEditor()->textCursor().removeSelectedText(); });
    menu->addSeparator();
    AddAction(menu, "selectAll", QStringLiteral("Vyber vše"),
              [this] { ActiveEditor()->selectAll(); });
    menu->addSeparator();
    AddAction(
        menu, "find", QStringLiteral("Najdi\tCtrl+F"), [this] { ShowFindDialog(false); },
        QKeySequence(QStringLiteral("Ctrl+F")));
    AddAction(
        menu, "findNext", QStringLiteral("Najdi další\tF3"), [this] { FindNextOrAsk(); },
        QKeySequence(Qt::Key_F3));
    AddAction(
        menu, "replace", QStringLiteral("Nahraď\tCtrl+R"), [this] { ShowFindDialog(true); },
        QKeySequence(QStringLiteral("Ctrl+R")));
    menu->addSeparator();
    AddAction(menu, "font", QStringLiteral("Písmo"), [this] { ChooseFont(); });
    connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateEditActions);
}

void MainWindow::BuildActionMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Akce"));
    AddAction(
        menu, "communicate", QStringLiteral("&Komunikuj!"), [this] { CommunicateCurrent(); },
        QKeySequence(QStringLiteral("Ctrl+K")));
    AddAction(
        menu, "openAndCommunicate", QStringLiteral("&Otevři a komunikuj"),
        [this] { OpenAndCommunicate(); }, QKeySequence(QStringLiteral("Ctrl+O")));
    menu->addSeparator();
    AddAction(menu, "setPort", QStringLiteral("&Nastav číslo portu"), [this] { Rewrite(1); });
    AddAction(menu, "setSpeed", QStringLiteral("Nastav &rychlost"), [this] { Rewrite(2); });
    AddAction(menu, "setTerminal", QStringLiteral("Nastav číslo &terminálu"),
              [this] { Rewrite(4); });
    menu->addSeparator();
    AddAction(menu, "dateTime", QStringLiteral("&Datum a čas"), [this] { DateAndTime(); });
    QMenu* logo = menu->addMenu(QStringLiteral("Konvertuj &graf. logo"));
    AddAction(logo, "logo1", QStringLiteral("První"),
              [this] { RunUtility([](UtilityContext& c) { ConvertLogo(c, 1); }); });
    AddAction(logo, "logo2", QStringLiteral("Druhé"),
              [this] { RunUtility([](UtilityContext& c) { ConvertLogo(c, 2); }); });
    AddAction(menu, "verifyJournal", QStringLiteral("&Verifikuj žurnál"),
              [this] { VerifyJournalFile(); });
    AddAction(menu, "analyzePlu", QStringLiteral("&Analyzuj PLU"),
              [this] { RunUtility(AnalysePlu); });
    AddAction(menu, "regeneratePlu", QStringLiteral("&Regeneruj závěrku PLU"),
              [this] { RunUtility(RegeneratePluSales); });
    QMenu* find = menu->addMenu(QStringLiteral("Najdi kasu (Alt/&F)"));
    AddAction(find, "findTerminal1", QStringLiteral("Terminál   &1"),
              [this] { SearchRegister(false); });
    AddAction(find, "findTerminals10", QStringLiteral("Terminály 1-1&0"),
              [this] { SearchRegister(true); });
}

void MainWindow::BuildHelpMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Nápověda"));
    AddAction(menu, "help", QStringLiteral("&Nápověda"), [this] { ShowHelp(); });
    AddAction(menu, "about", QStringLiteral("&O programu"), [this] { ShowAbout(); });
}

// Edit commands go to the upper editor only while it is shown and has focus. In every other case,
// including while the terminal view fills the upper half, they go to the lower editor.
Editor* MainWindow::ActiveEditor() const {
    return SplitView() && upper_->hasFocus() ? upper_ : lower_;
}

bool MainWindow::SplitView() const {
    return upperStack_->currentWidget() == upper_;
}

// Runs each time the Editace menu is about to show, so the entries match the editor and clipboard
// at that moment. Only undo, paste, cut, copy and delete are touched here.
void MainWindow::UpdateEditActions() {
    Editor* editor = ActiveEditor();
    const bool selected = editor->textCursor().hasSelection();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    Action("undo")->setEnabled(editor->document()->isUndoAvailable());
    Action("paste")->setEnabled(clip != nullptr && clip->hasText());
    Action("cut")->setEnabled(selected);
    Action("copy")->setEnabled(selected);
    Action("delete")->setEnabled(selected);
}

void MainWindow::SetTitle(const QString& fileName) {
    // Example: an empty name yields "title - untitled text"; otherwise the window shows "title -
    // fileName".
    const QString name = fileName.isEmpty() ? QString::fromUtf8(kUntitled) : fileName;
    setWindowTitle(QStringLiteral("%1 - %2").arg(QString::fromUtf8(kWindowTitle), name));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing through the frame ends the program without asking about the editor's text;
    // a table with unsaved changes asks first, as its own window does.
    if (!tables_->CloseAll()) {
        // Ignoring the event keeps the window and the program running. The find and run-status
        // windows are left as they were.
        event->ignore();
        return;
    }
    if (findDialog_) findDialog_->close();
    if (runStatus_) runStatus_->close();
    event->accept();
    if (const std::optional<int> code = session_.exit.Code()) {
        // The run was over already and the save question kept the window open.
        QCoreApplication::exit(*code);
        return;
    }
    // A running job finishes first: when it fails, its error code is the program's. Nobody
    // sees the window any more, so its boxes become lines on standard error.
    if (session_.transfer.runner.Running()) {
        // JobEnded reads this flag when the job finishes and only then requests exit code 0.
        closeWhenJobEnds_ = true;
        output_.Close();
        return;
    }
    session_.exit.Request(0);
}

void MainWindow::EndRequested(int code) {
    // A signal closed the output: the program ends without a question nobody may answer.
    const bool ask = isVisible() && !output_.Jobs().Closed();
    if (ask && !AskToSave()) return;  // Cancel: closing later ends with `code`
    QCoreApplication::exit(code);
}

namespace {

/// The time wlasterr.tmp was last written; none when it does not exist.
std::optional<std::filesystem::file_time_type> KeptWorkTime(const Session& session) {
    // The error_code overload reports a missing file instead of throwing. Any filesystem error,
    // not only absence, gives none.
    std::error_code error;
    const auto time = std::filesystem::last_write_time(ProgramPath(session, "wlasterr.tmp"), error);
    if (error) return std::nullopt;
    return time;
}

}  // namespace

// Returns false without touching the window when WorkerBusy reports a job already running. If the
// runner refuses to start, the bar is hidden again and the end callback dropped. Every started job
// posts exactly one JobEnded through EndNotice, carrying the serial taken here.
bool MainWindow::StartJob(const QString& text, std::function<void()> job,
                          std::function<void()> ended) {
    if (WorkerBusy()) return false;
    jobBar_->Begin(text);
    tableOffer_->hide();
    jobEnded_ = std::move(ended);
    // Each start increments the serial. If job 3 ends after job 4 has begun, JobEnded(3) still
    // reports a cancel but leaves the bar and jobEnded_ to job 4.
    const int serial = ++jobSerial_;
    bool started = false;
    // Starting is guarded: a Failure or other std::exception thrown while starting ends through
    // RunErrorEnd, and started stays false.
    Guarded([&] {
        started = session_.transfer.runner.Start([this, text, serial, job = std::move(job)] {
            // Tells the window whichever way the job leaves (a stop included), and how.
            struct EndNotice {
                MainWindow* window;
                int serial;
                // Holds the wlasterr.tmp time from before the job. A cancel counts as having kept
                // work only when the time afterwards exists and differs. For example, a file left
                // from an earlier run and not rewritten gives workKept false.
                std::optional<std::filesystem::file_time_type> keptBefore;
                // Runs on the runner's thread when the lambda leaves, after the directory lock is
                // released and any error end has run. It only reads the stop and a file time, then
                // hands the result to the GUI thread.
                ~EndNotice() {
                    const StopRequest& stop = window->session_.transfer.runner.Stop();
                    JobOutcome outcome;
                    // Only an Interrupt with signal 0, as raised by Zrušit, counts as cancelled.
                    outcome.cancelled = stop.Cause() == StopCause::Interrupt && stop.Signal() == 0;
                    try {
                        const auto keptAfter = KeptWorkTime(window->session_);
                        outcome.workKept =
                            outcome.cancelled && keptAfter && keptAfter != keptBefore;
                    } catch (...) {
                        // Without memory for the path the screen only says that it stopped.
                    }
                    // Goes through the window's Post, so an end that arrives after the window is
                    // gone is dropped.
                    window->Post([w = window, n = serial, outcome] { w->JobEnded(n, outcome); });
                }
            } notice{this, serial, KeptWorkTime(session_)};
            try {
                // Holds the program-directory lock for the whole job and hands it the runner's
                // stop. Its callback posts the waiting-for-another-run text to the bar.
                const ProgramDirLock lock(
                    session_.settings.ProgramDir,
                    [this] { PostJobText(QString::fromUtf8(kWaitingForOtherRun)); },
                    &session_.transfer.runner.Stop());
                // Posted after the lock is held, so the job's own text replaces the waiting text.
                PostJobText(text);
                job();
            } catch (const Failure& failure) {
                RunErrorEnd(session_, failure);
            } catch (const std::exception& unexpected) {
                RunErrorEnd(session_, unexpected);
            }
        });
    });
    if (!started) {
        jobBar_->End();
        jobEnded_ = nullptr;
    }
    return started;
}

void MainWindow::StartSingleAction(const QString& text, std::function<int()> action) {
    // The action's integer becomes the requested exit code. StartJob's result is ignored, so
    // nothing happens while another job is running.
    StartJob(text, [this, action = std::move(action)] { session_.exit.Request(action()); });
}

void MainWindow::PostJobText(const QString& text) {
    // Job threads change the bar only through Post, so the label is touched on the GUI thread
    // alone.
    Post([this, text] { jobBar_->SetText(text); });
}

void MainWindow::Post(std::function<void()> work) {
    // alive_ is captured weakly. Once the window's token is gone, queued work finds it expired and
    // does nothing.
    output_.Jobs().Post([alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (alive.lock()) work();
    });
}

void MainWindow::JobEnded(int serial, JobOutcome outcome) {
    if (outcome.cancelled) ReportCancelled(outcome);
    if (serial != jobSerial_) return;  // a newer job has the bar
    jobBar_->End();
    // exchange clears jobEnded_ before the callback runs. A callback that starts another job
    // therefore keeps the end callback it installs.
    if (const std::function<void()> ended = std::exchange(jobEnded_, nullptr)) {
        ended();
    } else {
        // Without an end callback, the window offers the downloaded table instead.
        OfferDownloadedTable();
    }
    if (closeWhenJobEnds_) session_.exit.Request(0);  // the job's own code wins
}

void MainWindow::ReportCancelled(JobOutcome outcome) {
    output_.PrintStatus(kJobCancelled, false);
    // A second line follows the cancel notice, chosen by whether wlasterr.tmp was rewritten during
    // the job.
    output_.PrintStatus(outcome.workKept ? kCancelKeptWork : kCancelKeptFiles, false);
}

RunStatusWindow* MainWindow::ShowRunStatus() {
    // Built once on first use; later calls only show, raise, activate and refresh it. runStatus_
    // is checked before use, so a deleted window is rebuilt. Its directory chooser and its posts
    // both go through this window.
    if (!runStatus_) {
        runStatus_ = new RunStatusWindow(
            [this] {
                return Choose({FileChoice::Directory,
                               QStringLiteral("Přidat adresář"),
                               ProgramDirectory(),
                               {},
                               {}});
            },
            [this](std::function<void()> work) { Post(std::move(work)); }, this);
    }
    runStatus_->show();
    runStatus_->raise();
    runStatus_->activateWindow();
    runStatus_->Refresh();
    return runStatus_;
}

// Errors from actions run on the GUI thread end like a job's error through RunErrorEnd. Anything
// not derived from std::exception passes through.
void MainWindow::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        RunErrorEnd(session_, failure);
    } catch (const std::exception& unexpected) {
        RunErrorEnd(session_, unexpected);
    }
}

void MainWindow::Message(const QString& text) {
    ShowBox(this, text);
}

QString MainWindow::Choose(const FileChoice& choice) {
    // Every file and directory question goes through chooser_, which starts as DefaultChooser.
    return chooser_(this, choice);
}

QString MainWindow::ProgramDirectory() const {
    const std::string& dir = session_.settings.ProgramDir;
    // An empty ProgramDir falls back to the process's current directory.
    return dir.empty() ? QDir::currentPath() : QString::fromStdString(dir);
}

}  // namespace kaskom
