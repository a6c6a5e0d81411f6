/*
 * Wraps a DataTable read from one path so the table window can show and edit it. Open reads the
 * file through OpenDataTable, and the constructor builds one TableColumnInfo per column, holding a
 * Czech description and whether the column holds a number. Cell and TrySetCell go through
 * FormatCell and SetCell with the table's column layout. InsertRecords, TakeRecords and
 * ReplaceRecords splice, take out or swap whole records in table_.Records. Open and Save turn a
 * Failure into a TableFileError whose message carries the failure's code, place, text and detail.
 */
#include "ui/table_document.h"

#include <iterator>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/session.h"

namespace kaskom {
namespace {

// The text is built from the column's type and width, so a Number column of width 8 gives "číslo,
// nejvýše 8 číslic". A type value outside the listed cases falls through to an empty description.
std::string Describe(const Column& column) {
    const std::string width = std::to_string(column.Width);
    switch (column.Type) {
        case ColumnType::Number:
            return "číslo, nejvýše " + width + " číslic";
        case ColumnType::SignedNumber:
            return "číslo se znaménkem, nejvýše " + width + " číslic";
        case ColumnType::Text:
            return "text, nejvýše " + width + " znaků";
        case ColumnType::BitGroup:
            return "bitová skupina, 0 až " + width;
        case ColumnType::RawDigits:
            return "číslice, přesně " + width;
    }
    return {};
}

// Number, signed number and bit group columns count as numeric. The model uses this flag to
// right-align their cells and to sort them as numbers.
bool HoldsNumber(ColumnType type) {
    return type == ColumnType::Number || type == ColumnType::SignedNumber ||
           type == ColumnType::BitGroup;
}

// Being noreturn lets the catch blocks of Open and Save end without a return. The message reads
// "Chyba <code>, <place>: <text>", then a newline, then the failure's detail.
[[noreturn]] void RaiseTableError(const Failure& failure) {
    throw TableFileError("Chyba " + std::to_string(failure.Code()) + ", " +
                         std::to_string(failure.Place()) + ": " +
                         std::string(ErrorMessage(failure.Code())) + "\n" + FailureDetail(failure));
}

}  // namespace

// A check that converts to true means the value was accepted, so an empty string stands for
// success throughout the window code.
std::string CellFaultText(const CellCheck& check) {
    return check ? std::string() : CellCheckTextCzech(check);
}

TableDocument::TableDocument(Session& session, std::string path, DataTable table)
    : session_(&session), path_(std::move(path)), table_(std::move(table)) {
    for (const Column& column : table_.Columns.Columns()) {
        columns_.push_back({column.Name, Describe(column), HoldsNumber(column.Type)});
    }
}

TableDocument TableDocument::Open(Session& session, const std::string& path) {
    try {
        // Only a Failure is translated here. Any other exception passes through unchanged.
        return TableDocument(session, path, OpenDataTable(session, path, true));
    } catch (const Failure& failure) {
        RaiseTableError(failure);
    }
}

std::string TableDocument::Cell(std::size_t row, std::size_t column) const {
    const TableRecord& record = table_.Records[row];
    // A field that HasCell reports as absent shows as an empty cell instead of being formatted.
    if (!HasCell(table_.Columns, record, column)) return {};
    return FormatCell(table_.Columns, record, column);
}

std::string TableDocument::TrySetCell(TableRecord& record, std::size_t column,
                                      std::string_view text) const {
    // This changes only the record passed in and never table_, which is why it is const. Callers
    // put the record back afterwards with PutRecord.
    return CellFaultText(SetCell(table_.Columns, column, text, record));
}

void TableDocument::InsertRecords(std::size_t at, std::vector<TableRecord> records) {
    auto& all = table_.Records;
    // The unsigned index is cast for iterator arithmetic, and at == size appends. Move iterators
    // hand the records over without copying them.
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(at),
               std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

std::vector<TableRecord> TableDocument::TakeRecords(std::size_t at, std::size_t count) {
    auto& all = table_.Records;
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(at);
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    // The records are moved out before erase removes their moved-from slots. Erasing first would
    // invalidate first and last.
    std::vector<TableRecord> taken(std::make_move_iterator(first), std::make_move_iterator(last));
    all.erase(first, last);
    return taken;
}

std::vector<TableRecord> TableDocument::ReplaceRecords(std::vector<TableRecord> records) {
    // After the swap the parameter holds the old records, so returning it hands them to the
    // caller, for undo, without a copy.
    std::swap(table_.Records, records);
    return records;
}

void TableDocument::Save() const {
    try {
        // Failures here are translated in the same way as in Open.
        SaveDataTable(*session_, table_, path_, true);
    } catch (const Failure& failure) {
        RaiseTableError(failure);
    }
}

}  // namespace kaskom
