/*
 * Shows the table of remembered directories and refreshes it without blocking the GUI thread.
 * Refresh numbers each request with `generation_` and hands the directory list to the reader. The
 * reader's callback posts the result back through `post`, and Show drops it when its number is no
 * longer the newest or when the window has gone (`alive_` expired). Show also skips directories
 * forgotten meanwhile, builds the rows against `clock_`, resets the model and widens the window.
 * Adding a directory remembers it and reads again; removing one forgets it and only takes its row
 * out of the model.
 */
#include "ui/run_status_window.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "ui/run_status_model.h"
#include "ui/run_status_reader.h"
#include "ui/status_directories.h"
#include "ui/window_placement.h"

namespace kaskom {

RunStatusWindow::RunStatusWindow(std::function<QString()> chooseDirectory, Poster post,
                                 QWidget* parent)
    : QDialog(parent),
      chooseDirectory_(std::move(chooseDirectory)),
      clock_([] { return std::time(nullptr); }),
      model_(new RunStatusModel(this)),
      table_(new QTableView),
      state_(new QLabel),
      reader_(std::make_unique<RunStatusReader>(
          [this, post = std::move(post), alive = std::weak_ptr<int>(alive_)](
              int generation, std::vector<ReadDirectory> read) {
              // On the reader's thread: what was read goes to the GUI thread, and is shown
              // there only while this window lives.
              auto shared = std::make_shared<std::vector<ReadDirectory>>(std::move(read));
              post([this, alive, generation, shared] {
                  // `alive_` is destroyed on the GUI thread, where this posted call also runs, so
                  // the lock either sees the live window or yields null and Show is skipped.
                  if (alive.lock()) Show(generation, std::move(*shared));
              });
          })) {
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
    // Without auto-default these three buttons do not become the default button when they get
    // focus, so Enter does not trigger them.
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
    // A model reset clears the selection without emitting selectionChanged, so the button state is
    // checked again after each SetRows.
    connect(model_, &QAbstractItemModel::modelReset, this, updateRemove);
    // Run once so Remove starts disabled while the table is empty.
    updateRemove();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(state_);
    layout->addWidget(buttons);
    resize(960, 320);
}

RunStatusWindow::~RunStatusWindow() = default;

void RunStatusWindow::Refresh() {
    // Each call takes a higher number, so any read already under way stops matching `generation_`
    // and Show will drop it.
    const int generation = ++generation_;
    const QStringList remembered = RememberedDirectories();
    std::vector<QString> directories(remembered.begin(), remembered.end());
    state_->setText(QStringLiteral("Čtu adresáře…"));
    reader_->Request(generation, std::move(directories));
}

void RunStatusWindow::Show(int generation, std::vector<ReadDirectory> read) {
    if (generation != generation_) return;  // a newer read is on its way
    // A directory removed while this read ran stays gone.
    const QStringList remembered = RememberedDirectories();
    const std::time_t now = clock_();
    std::vector<RunStatusLine> lines;
    for (ReadDirectory& directory : read) {
        // Both sides are compared as exact strings; they match because Refresh sent the same
        // remembered list this is checked against.
        if (!remembered.contains(directory.directory)) continue;
        lines.push_back(RunStatusLineOf(directory.directory, std::move(directory.status), now));
    }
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
    // Starts from the part of the window outside the table's viewport (frame, margins, scroll bar)
    // and adds each column's content width. Example: a 960-pixel window with a 930-pixel viewport
    // and columns of 200, 150, 250, 180 and 300 wants 30 + 1080 = 1110.
    int wanted = width() - table_->viewport()->width();
    for (int column = 0; column < header.count(); ++column) wanted += header.sectionSize(column);
    header.setStretchLastSection(true);
    const QRect room = screen()->availableGeometry();
    // The allowance, counted once per side, leaves room for the window frame, and the result is
    // capped at the screen's available width.
    const int widened = std::min(wanted + kFrameBorderAllowance * 2, room.width());
    if (widened <= width()) return;
    resize(widened, height());
    // If the grown frame sticks out on either side, the window is centred horizontally in the
    // available room; its height and vertical place stay.
    if (frameGeometry().right() > room.right() || x() < room.left()) {
        // For room from 0 to 1920 and a frame 1200 wide, x becomes 0 + 720 / 2 = 360.
        move(room.left() + (room.width() - frameGeometry().width()) / 2, y());
    }
}

void RunStatusWindow::AddDirectory() {
    const QString directory = chooseDirectory_();
    // An empty string means the user cancelled, so nothing is remembered or read.
    if (directory.isEmpty()) return;
    RememberDirectory(directory);
    Refresh();
}

void RunStatusWindow::RemoveSelected() {
    // selectedIndexes gives one index per selected cell; the set keeps each row only once, in
    // ascending order.
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
    }
    QStringList gone;
    // The directories are collected before anything is removed, because each removal shifts the
    // rows after it and the row numbers would then name other lines.
    for (const int row : rows) gone.append(model_->Line(row).directory);
    for (const QString& directory : gone) {
        ForgetDirectory(directory);
        // No new read starts: only this row leaves the model, and the forgotten directory would be
        // skipped by Show anyway.
        model_->RemoveDirectory(directory);
    }
}

}  // namespace kaskom
