/*
 * Presents a TableDocument as a Qt table model and sends every change through the undo stack it is
 * given. Typed cells, pasted blocks and range changes all become CellWrite lists. SetCells checks
 * each write on copies of the affected records and pushes one CellsCommand only when all of them
 * pass. Adding, duplicating, removing and replacing rows push InsertRecordsCommand,
 * RemoveRecordsCommand or ReplaceAllCommand. Those steps call back into ApplyEdits, InsertRecords,
 * TakeRecords and SwapAll, which change the document and emit the matching model signals. Save
 * marks the stack clean, and Modified reads that state.
 */
#include "ui/table_model.h"

#include <QUndoStack>
#include <algorithm>
#include <map>
#include <memory>

#include "ui/table_commands.h"

namespace kaskom {
namespace {

// Document strings are UTF-8, and passing the byte count avoids relying on a terminator.
QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Row lists from a selection may repeat and come in any order. For example, {5,2,5,3} becomes
// {2,3,5}, the ascending, distinct form that TakeRecords and the row commands rely on.
std::vector<int> SortedUnique(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

TableModel::TableModel(TableDocument document, QUndoStack& undo, QObject* parent)
    : QAbstractTableModel(parent), document_(std::move(document)), undo_(undo) {}

int TableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent (an item) has no rows beneath it.
    return parent.isValid() ? 0 : static_cast<int>(document_.RowCount());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(document_.Columns().size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Display and edit return the same text, so an editor opens on exactly what the cell
            // shows.
            return Text(document_.Cell(static_cast<std::size_t>(index.row()), column));
        case Qt::TextAlignmentRole:
            return document_.Columns()[column].number ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                      : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The record's number in the file, whatever the view's order.
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    // A request for a section outside the columns gets an empty value instead of indexing past
    // Columns().
    if (section < 0 || section >= columnCount()) return {};
    const TableColumnInfo& column = document_.Columns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return Text(column.name);
    if (role == Qt::ToolTipRole) return Text(column.name + ": " + column.description);
    return {};
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid cell is offered as editable. Refusal happens later, in setData, through
    // SetCells.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only EditRole writes. The single cell becomes a one-write SetCells call with its own undo
    // step name.
    if (!index.isValid() || role != Qt::EditRole) return false;
    return SetCells({{index.row(), index.column(), value.toString().toStdString()}},
                    QStringLiteral("Úprava buňky"));
}

// Rows are shown 1-based: model row 2 in column price_1 reads "Záznam 3, sloupec price_1:
// <reason>".
QString TableModel::Fault(int row, int column, const std::string& reason) const {
    return QStringLiteral("Záznam %1, sloupec %2: %3")
        .arg(row + 1)
        .arg(Text(document_.Columns()[static_cast<std::size_t>(column)].name), Text(reason));
}

bool TableModel::SetCells(const std::vector<CellWrite>& writes, const QString& step) {
    // Each row's record is changed on a copy; the copies go in only when every cell passed.
    std::map<int, RecordEdit> edits;
    for (const CellWrite& write : writes) {
        // One write outside the table, such as a pasted block running past the last row, refuses
        // the whole call before any record has been touched.
        if (write.row < 0 || write.row >= rowCount() || write.column < 0 ||
            write.column >= columnCount()) {
            emit Refused(QStringLiteral("Záznam %1: blok přesahuje tabulku").arg(write.row + 1));
            return false;
        }
        // The first write to a row copies its record into before and after. Later writes to the
        // same row build on after.
        auto [it, added] = edits.try_emplace(write.row);
        RecordEdit& edit = it->second;
        if (added) {
            edit.row = write.row;
            edit.before = document_.Record(static_cast<std::size_t>(write.row));
            edit.after = edit.before;
        }
        const std::string reason =
            document_.TrySetCell(edit.after, static_cast<std::size_t>(write.column), write.text);
        // The first refused cell ends the call. Only copies were changed, so the document stays
        // exactly as it was.
        if (!reason.empty()) {
            emit Refused(Fault(write.row, write.column, reason));
            return false;
        }
        // The column is noted even when its value did not change, so ApplyEdits repaints every
        // cell that was written.
        edit.columns.push_back(write.column);
    }
    std::vector<RecordEdit> changed;
    for (auto& [row, edit] : edits) {
        // A row whose fields end up equal is dropped, so retyping a cell's own value creates no
        // undo step and does not mark the table modified.
        if (edit.after.Fields != edit.before.Fields) changed.push_back(std::move(edit));
    }
    if (changed.empty()) return true;
    // QUndoStack::push runs the command's redo at once, so the change takes effect here.
    undo_.push(new CellsCommand(*this, std::move(changed), step));  // the stack owns it
    return true;
}

bool TableModel::PasteBlock(int top, int left, const std::vector<std::vector<std::string>>& block) {
    std::vector<CellWrite> writes;
    // Block rows and columns map onto the table from top/left. For example, a 2×3 block at (10,1)
    // writes rows 10–11 and columns 1–3. Rows may differ in length.
    for (std::size_t r = 0; r < block.size(); ++r) {
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            writes.push_back({top + static_cast<int>(r), left + static_cast<int>(c), block[r][c]});
        }
    }
    return SetCells(writes, QStringLiteral("Vložení bloku"));
}

bool TableModel::ChangeRange(const std::vector<int>& rows, int column, const RangeChange& change) {
    std::vector<CellWrite> writes;
    // Each row's current text goes through ApplyRangeChange. A failure on any row refuses the
    // whole change before anything is written. SetCells then checks the new texts against the
    // field.
    for (const int row : SortedUnique(rows)) {
        const std::string cell =
            document_.Cell(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
        ChangedCell changed = ApplyRangeChange(cell, change);
        if (!changed.Ok()) {
            emit Refused(Fault(row, column, changed.reason));
            return false;
        }
        writes.push_back({row, column, std::move(changed.text)});
    }
    return SetCells(writes, QStringLiteral("Hromadná změna"));
}

void TableModel::AddRow(int at) {
    // An out-of-range place becomes the start or the end of the table.
    at = std::clamp(at, 0, rowCount());
    std::vector<std::pair<int, TableRecord>> records;
    records.emplace_back(at, document_.Blank());
    undo_.push(new InsertRecordsCommand(*this, std::move(records), QStringLiteral("Nový řádek")));
}

void TableModel::DuplicateRows(std::vector<int> rows) {
    rows = SortedUnique(std::move(rows));
    if (rows.empty()) return;
    std::vector<std::pair<int, TableRecord>> records;
    // Copies go right after the last selected row, in row order. For example, rows {2,5} give
    // copies of 2 and 5 at places 6 and 7.
    int at = rows.back() + 1;
    for (const int row : rows) {
        records.emplace_back(at++, document_.Record(static_cast<std::size_t>(row)));
    }
    undo_.push(
        new InsertRecordsCommand(*this, std::move(records), QStringLiteral("Zdvojení řádků")));
}

void TableModel::RemoveRows(std::vector<int> rows) {
    rows = SortedUnique(std::move(rows));
    if (rows.empty()) return;
    // The rows are handed over ascending and distinct, the form TakeRecords takes.
    undo_.push(new RemoveRecordsCommand(*this, std::move(rows), QStringLiteral("Smazání řádků")));
}

void TableModel::ReplaceAll(std::vector<TableRecord> records, const QString& step) {
    undo_.push(new ReplaceAllCommand(*this, std::move(records), step));
}

void TableModel::Save() {
    // If Save raises TableFileError, setClean is never reached, so the table stays marked as
    // modified.
    document_.Save();
    undo_.setClean();
}

bool TableModel::Modified() const {
    return !undo_.isClean();
}

// A numeric column whose cell parses as a whole number gives a qlonglong, so 10 sorts after 9. Any
// other cell, including an unparsable one in a number column, compares as text.
QVariant TableModel::SortKey(int row, int column) const {
    const std::string cell =
        document_.Cell(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
    if (document_.Columns()[static_cast<std::size_t>(column)].number) {
        if (const auto number = ParseWholeNumber(cell))
            return QVariant::fromValue<qlonglong>(*number);
    }
    return Text(cell);
}

void TableModel::ApplyEdits(const std::vector<RecordEdit>& edits, bool forward) {
    for (const RecordEdit& edit : edits) {
        // Forward (redo) puts after in place and backward (undo) puts before, always as whole
        // records.
        document_.PutRecord(static_cast<std::size_t>(edit.row), forward ? edit.after : edit.before);
        for (const int column : edit.columns) {
            const QModelIndex cell = index(edit.row, column);
            // Only the columns the edit touched are reported changed, not the whole row.
            emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
        }
    }
}

void TableModel::InsertRecords(const std::vector<std::pair<int, TableRecord>>& records) {
    // Runs of consecutive places go in at once: an undone removal of thousands of rows
    // costs one move of the records after them.
    for (std::size_t first = 0; first < records.size();) {
        // Places form runs of consecutive numbers: {3,4,5,9} gives the runs 3–5 and 9. The places
        // are final positions, so inserting runs in ascending order puts each record back where it
        // was.
        std::size_t end = first + 1;
        while (end < records.size() && records[end].first == records[end - 1].first + 1) ++end;
        const int at = records[first].first;
        std::vector<TableRecord> run;
        // The records are copied because the caller keeps its list, so the step can be done again.
        for (std::size_t i = first; i < end; ++i) run.push_back(records[i].second);
        // The last row of the range is at + size − 1, so a run of three at 3 announces rows 3 to
        // 5.
        beginInsertRows({}, at, at + static_cast<int>(run.size()) - 1);
        document_.InsertRecords(static_cast<std::size_t>(at), std::move(run));
        endInsertRows();
        first = end;
    }
}

std::vector<std::pair<int, TableRecord>> TableModel::TakeRecords(
    const std::vector<int>& ascending) {
    std::vector<std::pair<int, TableRecord>> taken(ascending.size());
    // Runs of consecutive rows, from the last run back, so earlier places stay valid.
    for (std::size_t end = ascending.size(); end > 0;) {
        // Runs are found from the end: {2,3,7} is taken as [7] first, then [2,3]. Removing a later
        // run never shifts an earlier one.
        std::size_t first = end - 1;
        while (first > 0 && ascending[first - 1] == ascending[first] - 1) --first;
        const int at = ascending[first];
        const auto count = end - first;
        beginRemoveRows({}, at, at + static_cast<int>(count) - 1);
        std::vector<TableRecord> run = document_.TakeRecords(static_cast<std::size_t>(at), count);
        endRemoveRows();
        for (std::size_t i = 0; i < count; ++i)
            taken[first + i] = {ascending[first + i], std::move(run[i])};
        end = first;
    }
    return taken;
}

std::vector<TableRecord> TableModel::SwapAll(std::vector<TableRecord> records) {
    // Every row may change and the count may differ, so the view is reset instead of being told
    // row by row.
    beginResetModel();
    std::vector<TableRecord> old = document_.ReplaceRecords(std::move(records));
    endResetModel();
    return old;
}

}  // namespace kaskom
