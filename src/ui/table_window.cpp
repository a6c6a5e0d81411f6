/*
 * Builds the table window: a QTableView over a TableProxy over a TableModel that the window owns,
 * a filter and find bar above the grid, and a job bar below it. The File and Edit menus register
 * their actions by name. Show() puts each document into a fresh model, clears the undo stack,
 * refills the filter's column list and restores the column widths saved for that kind of file. The
 * undo stack's clean state drives the title's modified mark and whether closing asks to save. A
 * running job blocks closing.
 */
#include "ui/table_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "core/session.h"
#include "core/stop_request.h"
#include "ui/job_bar.h"
#include "ui/main_window.h"
#include "ui/progress_tray.h"
#include "ui/qt_output.h"
#include "ui/save_question.h"
#include "ui/table_model.h"
#include "ui/table_view.h"
#include "ui/window_placement.h"
#include "ui/window_texts.h"

namespace kaskom {
namespace {

/// What the table window would like: wide enough for a PLU record's main columns.
constexpr QSize kWantedSize(1240, 680);

// Default file chooser. Save mode accepts any name and adds the default suffix; open mode accepts
// only an existing file. Cancelling, or selecting nothing, returns an empty string, which callers
// treat as doing nothing.
QString ChooseWithDialog(QWidget* parent, const FileChoice& choice) {
    QFileDialog dialog(parent, choice.title, choice.directory, choice.filters);
    dialog.setAcceptMode(choice.kind == FileChoice::Save ? QFileDialog::AcceptSave
                                                         : QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.kind == FileChoice::Save ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    if (!choice.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(choice.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

// The widgets are created without a parent and get one when placed into a layout or the status
// bar; the proxy is parented to the window. Show() runs only after the menus and the filter bar
// exist, because it refills the column combo and restores the header state.
TableWindow::TableWindow(Session& session, QtOutput& output, TableDocument document,
                         TableJobStarter startJob, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      session_(session),
      output_(output),
      startJob_(std::move(startJob)),
      proxy_(new TableProxy(this)),
      view_(new QTableView),
      filterColumn_(new QComboBox),
      filterMatch_(new QComboBox),
      filterText_(new QLineEdit),
      findText_(new QLineEdit),
      count_(new QLabel),
      jobBar_(new JobBar),
      chooser_(ChooseWithDialog) {
    // The window deletes itself once closeEvent accepts, and the destructor then saves the column
    // widths.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    view_->setModel(proxy_);
    // With the view's own sorting off, a header click only emits sectionClicked (handled below),
    // so every sort goes through TableProxy::sort and its cached keys.
    view_->setSortingEnabled(false);  // sorted on a header click, for looking only
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    // Fixed row heights, taken from the font, spare the view from measuring each of many rows.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setWordWrap(false);
    // A click on the column already sorted ascending sorts it descending; any other click sorts
    // ascending. For example, clicking column 2 three times gives ascending, descending,
    // ascending.
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool again = proxy_->sortColumn() == column;
        const Qt::SortOrder order = again && proxy_->sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        proxy_->sort(column, order);
        // The indicator is set by hand because the view's own sorting is off.
        view_->horizontalHeader()->setSortIndicator(column, order);
    });
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(BuildFilterBar());
    layout->addWidget(view_, 1);
    layout->addWidget(jobBar_);
    setCentralWidget(central);
    statusBar()->addPermanentWidget(count_);
    // Cancel only asks the session's transfer runner to stop; the job ends later and reports
    // through its ended callback.
    connect(jobBar_, &JobBar::CancelRequested, this,
            [this] { session_.transfer.runner.Stop().Request(StopCause::Interrupt, 0); });
    // Each table window receives every progress line; only a window whose own job is running shows
    // them.
    connect(&output_, &QtOutput::TransferProgressed, this, [this](const QString& line) {
        if (jobRunning_) jobBar_->SetText(line);
    });
    // Saving or undoing back to the clean state toggles the title's modified mark.
    connect(&undo_, &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });
    BuildMenus();
    Show(std::move(document));
    FitWindow(*this, screen()->availableGeometry(), kWantedSize);
}

TableWindow::~TableWindow() {
    // model_ is still alive here, because members are destroyed only after the destructor's body,
    // so the widths are saved under the current file's key.
    SaveColumnWidths();
}

QWidget* TableWindow::BuildFilterBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(new QLabel(QStringLiteral("Filtr:")));
    row->addWidget(filterColumn_);
    filterMatch_->addItems({QStringLiteral("obsahuje"), QStringLiteral("je rovno")});
    row->addWidget(filterMatch_);
    filterText_->setPlaceholderText(QStringLiteral("text filtru"));
    filterText_->setClearButtonEnabled(true);
    row->addWidget(filterText_, 1);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Najdi:")));
    findText_->setClearButtonEnabled(true);
    row->addWidget(findText_, 1);
    // Combo entry 0 is "všechny sloupce", so subtracting one gives -1 for any column and model
    // column n for entry n+1. Match entry 1 ("je rovno") means exact.
    const auto apply = [this] {
        SetFilter(filterColumn_->currentIndex() - 1, filterText_->text(),
                  filterMatch_->currentIndex() == 1);
    };
    connect(filterText_, &QLineEdit::textChanged, this, apply);
    connect(filterColumn_, &QComboBox::currentIndexChanged, this, apply);
    connect(filterMatch_, &QComboBox::currentIndexChanged, this, apply);
    connect(findText_, &QLineEdit::returnPressed, this, [this] { FindNext(findText_->text()); });
    return bar;
}

QAction* TableWindow::AddAction(QMenu* menu, const QString& name, const QString& text,
                                std::function<void()> run, const QKeySequence& shortcut) {
    // Registering the action under its name is what lets Action() find it later.
    return actions_.Add(this, menu, name, text, std::move(run), shortcut);
}

QAction* TableWindow::Action(const QString& name) const {
    return actions_.Find(name);
}

void TableWindow::BuildMenus() {
    BuildFileMenu();
    BuildEditMenu();
}

void TableWindow::BuildFileMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Soubor"));
    AddAction(
        menu, "save", QStringLiteral("Ulož\tCtrl+S"), [this] { Save(); },
        QKeySequence(QStringLiteral("Ctrl+S")));
    menu->addSeparator();
    AddAction(menu, "exportCsv", QStringLiteral("&Export do CSV…"), [this] {
        const QFileInfo info(Path());
        const QString path =
            chooser_(this, {FileChoice::Save, QStringLiteral("Export do CSV"), info.absolutePath(),
                            QStringLiteral("Tabulky CSV (*.csv)"), QStringLiteral("csv")});
        if (!path.isEmpty()) ExportCsv(path);
    });
    AddAction(menu, "importCsv", QStringLiteral("&Import z CSV…"), [this] {
        const QString path =
            chooser_(this, {FileChoice::Open,
                            QStringLiteral("Import z CSV"),
                            QFileInfo(Path()).absolutePath(),
                            QStringLiteral("Tabulky CSV (*.csv);;Všechny soubory (*)"),
                            {}});
        if (!path.isEmpty()) ImportCsv(path);
    });
    menu->addSeparator();
    AddAction(menu, "read", QStringLiteral("&Načíst z pokladny"), [this] { ReadFromRegister(); });
    AddAction(menu, "send", QStringLiteral("&Odeslat do pokladny"), [this] { SendToRegister(); });
    menu->addSeparator();
    AddAction(
        menu, "close", QStringLiteral("&Zavřít\tCtrl+W"), [this] { close(); },
        QKeySequence(QStringLiteral("Ctrl+W")));
}

void TableWindow::BuildEditMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Editace"));
    QAction* undo = AddAction(
        menu, "undo", QStringLiteral("Zpět\tCtrl+Z"), [this] { undo_.undo(); }, QKeySequence::Undo);
    QAction* redo = AddAction(
        menu, "redo", QStringLiteral("Znovu\tCtrl+Y"), [this] { undo_.redo(); },
        QKeySequence(QStringLiteral("Ctrl+Y")));
    connect(&undo_, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(&undo_, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    // The stack's can-undo and can-redo signals fire only on a change, so both actions start
    // disabled to match the empty stack.
    undo->setEnabled(false);
    redo->setEnabled(false);
    menu->addSeparator();
    AddAction(
        menu, "copy", QStringLiteral("Kopíruj\tCtrl+C"), [this] { CopySelection(); },
        QKeySequence::Copy);
    AddAction(
        menu, "paste", QStringLiteral("Vlož\tCtrl+V"), [this] { Paste(); }, QKeySequence::Paste);
    menu->addSeparator();
    AddAction(
        menu, "addRow", QStringLiteral("Přidej řádek\tCtrl+Ins"),
        [this] {
            // The new row goes just below the current cell's model row, or at the end when no cell
            // is current. In a sorted view that position follows the model's order, not the
            // view's.
            const QModelIndex current = proxy_->mapToSource(view_->currentIndex());
            model_->AddRow(current.isValid() ? current.row() + 1 : model_->rowCount());
        },
        QKeySequence(QStringLiteral("Ctrl+Ins")));
    AddAction(
        menu, "duplicateRows", QStringLiteral("Zdvoj řádky\tCtrl+D"),
        [this] { model_->DuplicateRows(SelectedRows()); }, QKeySequence(QStringLiteral("Ctrl+D")));
    AddAction(
        menu, "removeRows", QStringLiteral("Smaž řádky\tCtrl+Del"),
        [this] { model_->RemoveRows(SelectedRows()); }, QKeySequence(QStringLiteral("Ctrl+Del")));
    menu->addSeparator();
    AddAction(
        menu, "find", QStringLiteral("Najdi\tCtrl+F"),
        [this] {
            findText_->setFocus();
            findText_->selectAll();
        },
        QKeySequence::Find);
    AddAction(
        menu, "findNext", QStringLiteral("Najdi další\tF3"),
        [this] { FindNext(findText_->text()); }, QKeySequence(Qt::Key_F3));
    AddAction(
        menu, "range", QStringLiteral("&Hromadná změna…\tCtrl+H"), [this] { ShowRange(); },
        QKeySequence(QStringLiteral("Ctrl+H")));
    AddAction(menu, "fileOrder", QStringLiteral("&Původní pořadí"), [this] {
        // sort(-1) clears the cached keys and returns the view to the model's order.
        proxy_->sort(-1);
        view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });
}

void TableWindow::Show(TableDocument document) {
    // Saves the outgoing model's widths under its own key before that model is replaced.
    SaveColumnWidths();
    // The old undo commands belong to the outgoing model, so they are dropped before the new model
    // is built on the same stack.
    undo_.clear();
    auto model = std::make_unique<TableModel>(std::move(document), undo_);
    connect(model.get(), &TableModel::Refused, this, &TableWindow::Refused);
    // Inserted and removed rows and resets all change the counts in the status bar.
    connect(model.get(), &QAbstractItemModel::rowsInserted, this, &TableWindow::UpdateCount);
    connect(model.get(), &QAbstractItemModel::rowsRemoved, this, &TableWindow::UpdateCount);
    connect(model.get(), &QAbstractItemModel::modelReset, this, &TableWindow::UpdateCount);
    proxy_->setSourceModel(model.get());
    model_ = std::move(model);  // the old model goes only once the proxy has let go of it
    // The blocker keeps the refill of the combo from triggering the filter lambda.
    const QSignalBlocker block(filterColumn_);
    filterColumn_->clear();
    filterColumn_->addItem(QStringLiteral("všechny sloupce"));
    for (const TableColumnInfo& column : model_->Document().Columns()) {
        filterColumn_->addItem(QString::fromStdString(column.name));
    }
    // Runs after the proxy has the new model, so the header already has that model's columns.
    RestoreColumnWidths();
    UpdateTitle();
    UpdateCount();
}

bool TableWindow::ScrollToEnd() {
    view_->scrollToBottom();
    // Events are processed so the scroll and layout take effect before the scroll bar is checked.
    QApplication::processEvents();
    view_->viewport()->repaint();
    const QScrollBar* bar = view_->verticalScrollBar();
    return bar->value() == bar->maximum();
}

QString TableWindow::Path() const {
    return QString::fromStdString(model_->Document().Path());
}

void TableWindow::UpdateTitle() {
    // The "[*]" marker shows the modified mark only while setWindowModified is true.
    setWindowTitle(QStringLiteral("Tabulka - %1[*]").arg(QFileInfo(Path()).fileName()));
    setWindowModified(!undo_.isClean());
}

void TableWindow::UpdateCount() {
    // With 40 records and a filter that hides 28, this shows "Záznamů: 12 z 40".
    const int shown = proxy_->rowCount();
    const int all = model_->rowCount();
    count_->setText(shown == all ? QStringLiteral("Záznamů: %1").arg(all)
                                 : QStringLiteral("Záznamů: %1 z %2").arg(shown).arg(all));
}

QString TableWindow::StatusText() const {
    return statusBar()->currentMessage();
}

void TableWindow::Message(const QString& text) {
    ShowBox(this, text);
}

// The key combines the file code and the column count, so files with the same code but a different
// number of columns keep separate header states. For example, code X with 14 columns gives
// "tables/X-14".
QString TableWindow::SettingsKey() const {
    return QStringLiteral("tables/%1-%2")
        .arg(QString::fromStdString(model_->Document().FileCode()))
        .arg(model_->columnCount());
}

void TableWindow::SaveColumnWidths() const {
    // model_ is null only during the first Show() called from the constructor.
    if (!model_) return;
    QSettings settings;
    settings.setValue(SettingsKey() + QStringLiteral("/columns"),
                      view_->horizontalHeader()->saveState());
}

void TableWindow::RestoreColumnWidths() {
    const QSettings settings;
    const QByteArray saved =
        settings.value(SettingsKey() + QStringLiteral("/columns")).toByteArray();
    // A saved state may carry a sort indicator while the new proxy is unsorted, so the indicator
    // is reset to file order. When nothing is saved, or restoreState fails, the columns are fitted
    // to their contents instead.
    if (!saved.isEmpty() && view_->horizontalHeader()->restoreState(saved)) {
        view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // file order
        return;
    }
    view_->resizeColumnsToContents();
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // file order
}

void TableWindow::closeEvent(QCloseEvent* event) {
    // Closing is refused while a job runs, so the job's ended callback normally finds the window
    // still alive.
    if (jobRunning_) {
        Message(QString::fromUtf8(kJobStillRunning));
        event->ignore();
        return;
    }
    if (!AskToSave()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TableWindow::AskToSave() {
    // When the stack is clean there is nothing to ask about, and closing or a transfer goes ahead.
    if (undo_.isClean()) return true;
    return AskToSaveChanges(this, QFileInfo(Path()).fileName(), [this] { return Save(); });
}

}  // namespace kaskom
