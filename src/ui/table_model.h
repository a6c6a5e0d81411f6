// TableModel: a data file's records as Qt's table model, for the table window.
//
// One row per record in the file's order, one column per field of the layout; the view asks
// only for the cells on screen, so a 60,001-record PLU file costs no widget per cell. Every
// change goes through here and is checked like an import before anything changes: a typed
// cell (setData), a pasted block, a change by range, added, duplicated or removed rows.
// A refused change leaves the table as it was and says why (Refused, in Czech, naming the
// record and the column). Each accepted change is one step on the undo stack the model is
// given; the stack's clean state is the saved file. Sorting and filtering belong to a proxy
// (table_view.h): the model's order is the file's.
//
//   TableModel model(TableDocument::Open(session, path), undoStack);
//   view->setModel(&model);
//   model.SetCells({{row, column, "2190"}}, QStringLiteral("Změna ceny"));
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

#include "ui/range_change.h"
#include "ui/table_document.h"

class QUndoStack;

namespace kaskom {

/// One cell to change: where, and its new text (UTF-8, as the export writes it).
struct CellWrite {
    int row = 0;
    int column = 0;
    std::string text;
};

/// A record before and after a change (what undo and redo put in place). The record before
/// is kept whole, so an undone change leaves the record's characters exactly as they were.
struct RecordEdit {
    int row = 0;
    TableRecord before;
    TableRecord after;
    std::vector<int> columns;  ///< the columns the change touched
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    TableModel(TableDocument document, QUndoStack& undo, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// A typed cell: checked, then one undo step; false (and Refused) when refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// Checks every write and applies all as one undo step named `step`; false (and Refused
    /// with the first fault) when any is refused, nothing changed then. Writes that change
    /// nothing are left out; true with no step when none is left.
    bool SetCells(const std::vector<CellWrite>& writes, const QString& step);
    /// A block of text cells from `top`/`left` on (a paste): checked as SetCells.
    bool PasteBlock(int top, int left, const std::vector<std::vector<std::string>>& block);
    /// `change` on `column` of `rows` (model rows), one step.
    bool ChangeRange(const std::vector<int>& rows, int column, const RangeChange& change);

    /// A blank record before `at` (at == rowCount(): at the end).
    void AddRow(int at);
    /// Copies of `rows`, each placed after the last of them.
    void DuplicateRows(std::vector<int> rows);
    void RemoveRows(std::vector<int> rows);
    /// Replaces every record with `records` (an import), one step.
    void ReplaceAll(std::vector<TableRecord> records, const QString& step);

    const TableDocument& Document() const { return document_; }
    /// Writes the file; raises TableFileError. Marks the undo stack clean.
    void Save();
    /// True while the table differs from the saved file.
    bool Modified() const;
    /// A cell's sort key for the view's proxy: numbers compare as numbers.
    QVariant SortKey(int row, int column) const;

    // What the undo steps call (table_commands.h); they emit the model's signals.
    void ApplyEdits(const std::vector<RecordEdit>& edits, bool forward);
    void InsertRecords(const std::vector<std::pair<int, TableRecord>>& records);
    std::vector<std::pair<int, TableRecord>> TakeRecords(const std::vector<int>& ascending);
    std::vector<TableRecord> SwapAll(std::vector<TableRecord> records);

  signals:
    /// A change was refused; `reason` names record, column and fault.
    void Refused(const QString& reason);

  private:
    /// "záznam 3, sloupec price_1: …"
    QString Fault(int row, int column, const std::string& reason) const;

    TableDocument document_;
    QUndoStack& undo_;
};

}  // namespace kaskom
