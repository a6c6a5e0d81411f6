/*
 * Builds the undo steps, each keeping what its TableModel calls need to go both ways. QUndoStack
 * calls redo when a command is pushed, so the records move between the command and the model on
 * every redo and undo.
 */
#include "ui/table_commands.h"

namespace kaskom {

CellsCommand::CellsCommand(TableModel& model, std::vector<RecordEdit> edits, const QString& text)
    : QUndoCommand(text), model_(model), edits_(std::move(edits)) {}

InsertRecordsCommand::InsertRecordsCommand(TableModel& model,
                                           std::vector<std::pair<int, TableRecord>> records,
                                           const QString& text)
    : QUndoCommand(text), model_(model), records_(std::move(records)) {
    // The places are kept apart because undo takes the records back by place, and what it takes
    // refills `records_` for the next redo.
    for (const auto& [row, record] : records_) rows_.push_back(row);
}

void InsertRecordsCommand::redo() {
    model_.InsertRecords(records_);
}

void InsertRecordsCommand::undo() {
    // TakeRecords returns the records together with their places, which the next redo inserts
    // again.
    records_ = model_.TakeRecords(rows_);
}

RemoveRecordsCommand::RemoveRecordsCommand(TableModel& model, std::vector<int> rows,
                                           const QString& text)
    : QUndoCommand(text), model_(model), rows_(std::move(rows)) {}

// `records_` first holds the new list; each redo or undo swaps it with the model's, so it
// alternately holds the old and the new list.
ReplaceAllCommand::ReplaceAllCommand(TableModel& model, std::vector<TableRecord> records,
                                     const QString& text)
    : QUndoCommand(text), model_(model), records_(std::move(records)) {}

}  // namespace kaskom
