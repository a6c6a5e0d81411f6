// The actions of the table window: saving, CSV, the clipboard, changes by range, the filter,
// find and the transfers.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolTip>
#include <climits>
#include <set>

#include "core/session.h"
#include "ui/job_bar.h"
#include "ui/main_window.h"
#include "ui/tab_separated.h"
#include "ui/table_model.h"
#include "ui/table_transfers.h"
#include "ui/table_view.h"
#include "ui/table_window.h"
#include "ui/window_texts.h"

namespace kaskom {
namespace {

/// How long a refusal stays in the status bar.
constexpr int kRefusalShownMs = 15000;

QString FileName(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace

// The reason stays in the status bar for 15 s. A tooltip is shown as well at the current cell's
// lower left, but only when a cell is current and the window is visible.
void TableWindow::Refused(const QString& reason) {
    statusBar()->showMessage(reason, kRefusalShownMs);
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && isVisible()) {
        const QRect cell = view_->visualRect(current);
        QToolTip::showText(view_->viewport()->mapToGlobal(cell.bottomLeft()), reason, view_);
    }
}

// Only TableFileError is caught and reported; any other exception passes to the caller.
bool TableWindow::Save() {
    try {
        model_->Save();
    } catch (const TableFileError& error) {
        Message(QString::fromUtf8(kCannotWrite).arg(FileName(Path())) + QStringLiteral("\n") +
                QString::fromUtf8(error.what()));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Uloženo: %1").arg(FileName(Path())), kRefusalShownMs);
    return true;
}

bool TableWindow::ExportCsv(const QString& path) {
    try {
        model_->Document().ExportCsv(path.toStdString());
    } catch (const TableFileError& error) {
        Message(QString::fromUtf8(kCannotWrite).arg(FileName(path)) + QStringLiteral("\n") +
                QString::fromUtf8(error.what()));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Tabulka uložena do %1").arg(FileName(path)),
                             kRefusalShownMs);
    return true;
}

// The records are parsed in full before the model is touched, so a failed import leaves the table
// unchanged.
bool TableWindow::ImportCsv(const QString& path) {
    std::vector<TableRecord> records;
    try {
        records = model_->Document().ImportCsv(path.toStdString());
    } catch (const TableFileError& error) {
        Message(QStringLiteral("Tabulku %1 nelze načíst, tabulka zůstává beze změny:\n%2")
                    .arg(FileName(path), QString::fromUtf8(error.what())));
        return false;
    }
    model_->ReplaceAll(std::move(records), QStringLiteral("Import z %1").arg(FileName(path)));
    statusBar()->showMessage(QStringLiteral("Načteno z %1").arg(FileName(path)), kRefusalShownMs);
    return true;
}

// The set removes duplicates when several cells share a row and sorts the model rows ascending.
// With nothing selected, the current cell's row is used.
std::vector<int> TableWindow::SelectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
        rows.insert(proxy_->mapToSource(index).row());
    }
    if (rows.empty() && view_->currentIndex().isValid()) {
        rows.insert(proxy_->mapToSource(view_->currentIndex()).row());
    }
    return {rows.begin(), rows.end()};
}

void TableWindow::CopySelection() {
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    // Computes the bounding block of the selection. For example, cells (1,2) and (3,0) give rows
    // 1–3 and columns 0–2, a 3×3 block; unselected cells inside it are copied too.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // The bounding block in the view's order, as a spreadsheet copies it.
    CellGrid grid;
    for (int row = top; row <= bottom; ++row) {
        std::vector<std::string>& cells = grid.emplace_back();
        for (int column = left; column <= right; ++column) {
            cells.push_back(proxy_->index(row, column).data().toString().toStdString());
        }
    }
    QApplication::clipboard()->setText(QString::fromStdString(FormatTabSeparated(grid)));
}

bool TableWindow::Paste() {
    return PasteText(QApplication::clipboard()->text());
}

bool TableWindow::PasteText(const QString& text) {
    // An empty or unparseable clipboard yields an empty grid, and nothing is written.
    const CellGrid grid = ParseTabSeparated(text.toStdString());
    QModelIndex start = view_->currentIndex();
    if (grid.empty()) return false;
    // With no current cell, the block goes to the top-left cell of the view.
    if (!start.isValid()) start = proxy_->index(0, 0);
    // The block goes onto the rows the view shows from the current cell down.
    std::vector<CellWrite> writes;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        const int viewRow = start.row() + static_cast<int>(r);
        // The whole block is checked before anything is written. For example, a 5-row block at
        // view row 8 of 10 fails at row 10, and the message reports that only 2 rows are left.
        if (viewRow >= proxy_->rowCount()) {
            Refused(QStringLiteral("Vkládaný blok má %1 řádků, pod vybranou buňkou jich je jen %2.")
                        .arg(grid.size())
                        .arg(proxy_->rowCount() - start.row()));
            return false;
        }
        // Each view row is mapped to its model row, so in a sorted or filtered view the block
        // lands on the rows the user sees.
        const int row = proxy_->mapToSource(proxy_->index(viewRow, 0)).row();
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            const int column = start.column() + static_cast<int>(c);
            if (column >= model_->columnCount()) {
                Refused(QStringLiteral("Vkládaný blok přesahuje poslední sloupec tabulky."));
                return false;
            }
            writes.push_back({row, column, grid[r][c]});
        }
    }
    // All the cells go to the model in one call, under a single description.
    return model_->SetCells(writes, QStringLiteral("Vložení bloku"));
}

bool TableWindow::ApplyRange(const RangeRequest& request) {
    // "filteredRows" applies the change to every row the filter shows; otherwise it applies to the
    // selected rows.
    const std::vector<int> rows = request.filteredRows ? proxy_->ShownRows() : SelectedRows();
    if (rows.empty()) {
        Refused(QStringLiteral("Není vybrán žádný řádek."));
        return false;
    }
    if (!model_->ChangeRange(rows, request.column, request.change)) return false;
    statusBar()->showMessage(QStringLiteral("Změněno řádků: %1").arg(rows.size()), kRefusalShownMs);
    return true;
}

void TableWindow::ShowRange() {
    RangeOffer offer;
    for (const TableColumnInfo& column : model_->Document().Columns()) {
        offer.columns << QString::fromStdString(column.name);
        offer.numberColumns.push_back(column.number);
    }
    // With no current cell the column is -1, so the offer falls back to column 0.
    offer.currentColumn = std::max(0, view_->currentIndex().column());
    offer.selectedRows = static_cast<int>(SelectedRows().size());
    offer.shownRows = proxy_->rowCount();
    offer.filtered = proxy_->Filtered();
    // A set asker replaces the dialog; a cancelled dialog returns no request, and nothing changes.
    const std::optional<RangeRequest> request =
        rangeAsker_ ? rangeAsker_(offer) : AskRange(this, offer);
    if (request) ApplyRange(*request);
}

void TableWindow::SetFilter(int column, const QString& text, bool exact) {
    proxy_->SetFilter(column, text, exact ? TableProxy::Equals : TableProxy::Contains);
    UpdateCount();
}

bool TableWindow::FindNext(const QString& text) {
    if (text.isEmpty()) return false;
    const QModelIndex current = view_->currentIndex();
    const int columns = proxy_->columnCount();
    // From the cell after the current one on, row by row, as the view shows them.
    long long at = current.isValid()
                       ? static_cast<long long>(current.row()) * columns + current.column() + 1
                       : 0;
    const long long end = static_cast<long long>(proxy_->rowCount()) * columns;
    for (; at < end; ++at) {
        const QModelIndex cell =
            proxy_->index(static_cast<int>(at / columns), static_cast<int>(at % columns));
        if (cell.data().toString().contains(text, Qt::CaseInsensitive)) {
            view_->setCurrentIndex(cell);
            view_->scrollTo(cell);
            statusBar()->clearMessage();
            return true;
        }
    }
    statusBar()->showMessage(QString::fromUtf8(kTextNotFound), kRefusalShownMs);
    return false;
}

QString TableWindow::TransferName() {
    // An empty name means the file cannot be exchanged with the register. An empty program
    // directory is shown as ".".
    const std::string name = TableTransferName(session_.settings.ProgramDir, Path().toStdString());
    if (name.empty()) {
        Message(QStringLiteral("Pokladna si vyměňuje jen soubory ve složce programu (%1) "
                               "s příponou .dat a jménem bez tečky; %2 mezi ně nepatří.")
                    .arg(QString::fromStdString(session_.settings.ProgramDir.empty()
                                                    ? std::string(".")
                                                    : session_.settings.ProgramDir),
                         FileName(Path())));
    }
    return QString::fromStdString(name);
}

bool TableWindow::StartTableJob(const QString& text, std::function<bool()> job,
                                std::function<void()> after) {
    // The job tells through `done` whether it ended well; the GUI thread reads it once the
    // job has left.
    auto done = std::make_shared<bool>(false);
    QPointer<TableWindow> self(this);
    const bool started = startJob_(
        text, [job = std::move(job), done] { *done = job(); },
        [self, done, after = std::move(after)] {
            if (!self) return;
            self->jobRunning_ = false;
            self->jobBar_->End();
            if (*done) after();
            emit self->JobEnded();
        });
    // If the job did not start, the window's state and job bar stay as they were.
    if (!started) return false;
    jobRunning_ = true;
    jobBar_->Begin(text);
    return true;
}

bool TableWindow::ReadFromRegister() {
    // After a read, the table is reopened from its file, so unsaved edits would be lost; the user
    // is asked about them first.
    if (jobRunning_ || !AskToSave()) return false;
    const QString name = TransferName();
    if (name.isEmpty()) return false;
    // The code and path are copied now, so neither the job nor the callback reads the model later.
    const std::string code = model_->Document().FileCode();
    const std::string path = model_->Document().Path();
    return StartTableJob(
        QStringLiteral("Načítám z pokladny: %1…").arg(FileName(Path())),
        [this, name = name.toStdString(), code] {
            return ReadTableFromRegister(session_, name, code) == TableTransferOutcome::Done;
        },
        [this, path] {
            try {
                // Reopening can throw, for example if the file cannot be read. The error is shown,
                // and the table keeps its previous contents.
                Show(TableDocument::Open(session_, path));
                emit Reloaded();
            } catch (const TableFileError& error) {
                Message(QString::fromUtf8(error.what()));
            }
        });
}

bool TableWindow::SendToRegister() {
    if (jobRunning_ || !AskToSave()) return false;
    const QString name = TransferName();
    if (name.isEmpty()) return false;
    return StartTableJob(
        QStringLiteral("Odesílám do pokladny: %1…").arg(FileName(Path())),
        [this, name = name.toStdString()] {
            // Only the Done outcome counts as success; any other outcome skips the "Odesláno"
            // message.
            return SendTableToRegister(session_, name) == TableTransferOutcome::Done;
        },
        [this] {
            statusBar()->showMessage(QStringLiteral("Odesláno do pokladny."), kRefusalShownMs);
        });
}

}  // namespace kaskom
