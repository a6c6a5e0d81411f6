#include "ui/run_status_window.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>

#include "ui/run_status_model.h"
#include "ui/status_directories.h"
#include "ui/window_placement.h"

namespace kaskom {

RunStatusWindow::RunStatusWindow(std::function<QString()> chooseDirectory, QWidget* parent)
    : QDialog(parent),
      chooseDirectory_(std::move(chooseDirectory)),
      clock_([] { return std::time(nullptr); }),
      model_(new RunStatusModel(this)),
      table_(new QTableView),
      state_(new QLabel) {
    setWindowTitle(QStringLiteral("Stav posledních běhů"));
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();

    auto* buttons = new QDialogButtonBox;
    auto* refresh = buttons->addButton(QStringLiteral("&Obnovit"), QDialogButtonBox::ActionRole);
    auto* add =
        buttons->addButton(QStringLiteral("&Přidat adresář…"), QDialogButtonBox::ActionRole);
    auto* remove = buttons->addButton(QStringLiteral("O&debrat"), QDialogButtonBox::ActionRole);
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    refresh->setObjectName(QStringLiteral("refresh"));
    add->setObjectName(QStringLiteral("addDirectory"));
    remove->setObjectName(QStringLiteral("removeDirectory"));
    for (QPushButton* button : {refresh, add, remove}) button->setAutoDefault(false);
    connect(refresh, &QPushButton::clicked, this, &RunStatusWindow::Refresh);
    connect(add, &QPushButton::clicked, this, &RunStatusWindow::AddDirectory);
    connect(remove, &QPushButton::clicked, this, &RunStatusWindow::RemoveSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this,
            &RunStatusWindow::Refresh);
    connect(new QShortcut(QKeySequence::Delete, table_), &QShortcut::activated, this,
            &RunStatusWindow::RemoveSelected);
    const auto updateRemove = [this, remove] {
        remove->setEnabled(table_->selectionModel()->hasSelection());
    };
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, updateRemove);
    connect(model_, &QAbstractItemModel::modelReset, this, updateRemove);
    updateRemove();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(state_);
    layout->addWidget(buttons);
    resize(960, 320);
}

RunStatusWindow::~RunStatusWindow() = default;

void RunStatusWindow::Refresh() {
    const int generation = ++generation_;
    const QStringList remembered = RememberedDirectories();
    std::vector<QString> directories(remembered.begin(), remembered.end());
    const std::time_t now = clock_();
    state_->setText(QStringLiteral("Čtu adresáře…"));
    // The pool's thread hands its rows over through a promise; the watcher, a child of this
    // window, brings them to the GUI thread, and goes with the window: a read that ends
    // later is dropped with it.
    using Lines = std::vector<RunStatusLine>;
    auto promise = std::make_shared<QPromise<Lines>>();
    auto* watcher = new QFutureWatcher<Lines>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        QFuture<Lines> future = watcher->future();
        if (future.resultCount() == 0) {
            if (generation == generation_) {
                state_->setText(QStringLiteral("Adresáře se nepodařilo přečíst."));
            }
            return;
        }
        Show(generation, future.takeResult());
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, directories = std::move(directories), now] {
        promise->start();
        try {
            promise->addResult(ReadRunStatusLines(directories, now));
        } catch (const std::exception&) {
            // Out of memory: the window says that the directories could not be read.
        }
        promise->finish();
    });
}

void RunStatusWindow::Show(int generation, std::vector<RunStatusLine> lines) {
    if (generation != generation_) return;  // a newer read is on its way
    // A directory removed while this read ran stays gone.
    const QStringList remembered = RememberedDirectories();
    std::erase_if(lines,
                  [&](const RunStatusLine& line) { return !remembered.contains(line.directory); });
    model_->SetRows(std::move(lines));
    WidenToTable();
    state_->setText(QStringLiteral("Přečteno v %1. Adresáře se jen čtou, bez zámků.")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))));
    emit Refreshed();
}

void RunStatusWindow::WidenToTable() {
    // The outcome, the last column, says most: the window grows until every column shows
    // whole, as far as the screen has room; the user's wider window stays as it is.
    QHeaderView& header = *table_->horizontalHeader();
    // Measured without the stretch, which would give the last column the rest of the width.
    header.setStretchLastSection(false);
    table_->resizeColumnsToContents();
    int wanted = width() - table_->viewport()->width();
    for (int column = 0; column < header.count(); ++column) wanted += header.sectionSize(column);
    header.setStretchLastSection(true);
    const QRect room = screen()->availableGeometry();
    const int widened = std::min(wanted + kFrameBorderAllowance * 2, room.width());
    if (widened <= width()) return;
    resize(widened, height());
    if (frameGeometry().right() > room.right() || x() < room.left()) {
        move(room.left() + (room.width() - frameGeometry().width()) / 2, y());
    }
}

void RunStatusWindow::AddDirectory() {
    const QString directory = chooseDirectory_();
    if (directory.isEmpty()) return;
    RememberDirectory(directory);
    Refresh();
}

void RunStatusWindow::RemoveSelected() {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
    }
    QStringList gone;
    for (const int row : rows) gone.append(model_->Line(row).directory);
    for (const QString& directory : gone) {
        ForgetDirectory(directory);
        model_->RemoveDirectory(directory);
    }
}

}  // namespace kaskom
