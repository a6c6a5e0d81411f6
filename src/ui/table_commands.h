// The undo steps of the table window: each change of a TableModel is one QUndoCommand.
//
// A step keeps what it needs to go both ways: the records before and after (typed cells, a
// paste, a change by range), the records it added or removed with their places, or the
// whole record list it replaced (an import). Records are kept whole, so undoing every change
// leaves the file to be saved byte for byte as it was read. The model pushes these itself;
// nothing else needs to build them.
#pragma once

#include <QUndoCommand>
#include <utility>
#include <vector>

#include "ui/table_model.h"

namespace kaskom {

class CellsCommand : public QUndoCommand {
  public:
    CellsCommand(TableModel& model, std::vector<RecordEdit> edits, const QString& text);
    void redo() override { model_.ApplyEdits(edits_, true); }
    void undo() override { model_.ApplyEdits(edits_, false); }

  private:
    TableModel& model_;
    std::vector<RecordEdit> edits_;
};

class InsertRecordsCommand : public QUndoCommand {
  public:
    /// `records` in ascending order of their places after the insertion.
    InsertRecordsCommand(TableModel& model, std::vector<std::pair<int, TableRecord>> records,
                         const QString& text);
    void redo() override;
    void undo() override;

  private:
    TableModel& model_;
    std::vector<std::pair<int, TableRecord>> records_;
    std::vector<int> rows_;
};

class RemoveRecordsCommand : public QUndoCommand {
  public:
    /// `rows` in ascending order.
    RemoveRecordsCommand(TableModel& model, std::vector<int> rows, const QString& text);
    void redo() override { records_ = model_.TakeRecords(rows_); }
    void undo() override { model_.InsertRecords(records_); }

  private:
    TableModel& model_;
    std::vector<int> rows_;
    std::vector<std::pair<int, TableRecord>> records_;
};

class ReplaceAllCommand : public QUndoCommand {
  public:
    ReplaceAllCommand(TableModel& model, std::vector<TableRecord> records, const QString& text);
    void redo() override { records_ = model_.SwapAll(std::move(records_)); }
    void undo() override { records_ = model_.SwapAll(std::move(records_)); }

  private:
    TableModel& model_;
    std::vector<TableRecord> records_;
};

}  // namespace kaskom
