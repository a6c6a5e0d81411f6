/*
 * Writes a data file's records as CSV or JSON. ExportTable opens a DatReader on the data file and
 * hands it to one of the two writers. Each writer walks the records in order and renders every
 * cell with AppendCell, stopping at the first cell HasCell denies. The JSON writer fills one
 * reused string per record before passing it to TextOutput. The final Flush writes whatever is
 * left.
 */
#include "tables/table_export.h"

#include "tables/cells.h"
#include "tables/dat_records.h"

namespace kaskom {
namespace {

void ExportCsv(const ColumnTable& table, DatReader& reader, TextOutput& out, CsvDialect dialect) {
    CsvWriter csv(out, dialect);
    const std::vector<Column>& columns = table.Columns();
    // The header row always names every column, even when later rows are shorter.
    for (const Column& column : columns) csv.Field(column.Name);
    csv.EndRow();
    TableRecord record;
    std::string cell;
    while (reader.Next(record)) {
        // The loop stops at the first cell the record lacks, so a stream cut short gives a shorter
        // row.
        for (std::size_t c = 0; c < columns.size() && HasCell(table, record, c); ++c) {
            cell.clear();
            AppendCell(table, record, c, cell);
            csv.Field(cell);
        }
        csv.EndRow();
    }
}

void ExportJson(const ColumnTable& table, DatReader& reader, TextOutput& out) {
    const std::vector<Column>& columns = table.Columns();
    std::string text = "{\"file_code\":";
    AppendJsonString(text, table.FileCode());
    text += table.StreamMode() ? ",\"mode\":\"stream\"" : ",\"mode\":\"record\"";
    text += ",\n\"columns\":[";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        text += c == 0 ? "{\"name\":" : ",\n{\"name\":";
        AppendJsonString(text, columns[c].Name);
        text += ",\"type\":\"";
        text += ColumnTypeName(columns[c].Type);
        text += "\",\"width\":" + std::to_string(columns[c].Width) + "}";
    }
    text += "],\n\"records\":[";
    out.Write(text);

    // Each column's key, written once.
    std::vector<std::string> keys;
    for (const Column& column : columns) {
        std::string key;
        AppendJsonString(key, column.Name);
        keys.push_back(key + ":");
    }
    TableRecord record;
    std::string cell;
    bool first = true;
    while (reader.Next(record)) {
        // Each record begins a new line, with the comma before it from the second record on, so
        // the array has no trailing comma and every record stands on a line of its own.
        text.assign(first ? "\n{" : ",\n{");
        first = false;
        for (std::size_t c = 0; c < columns.size() && HasCell(table, record, c); ++c) {
            if (c > 0) text.push_back(',');
            text += keys[c];
            cell.clear();
            AppendCell(table, record, c, cell);
            // Cells IsJsonNumber accepts go in bare; every other cell is quoted.
            if (IsJsonNumber(columns[c], cell)) {
                text += cell;
            } else {
                AppendJsonString(text, cell);
            }
        }
        text.push_back('}');
        out.Write(text);
    }
    out.Write("\n]}\n");
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
}

void ExportTable(const ColumnTable& table, ProgramFile& data, TextOutput& out,
                 const ExportOptions& options) {
    DatReader reader(table, data);
    if (options.Format == TableFormat::Json) {
        ExportJson(table, reader, out);
    } else {
        ExportCsv(table, reader, out, options.Dialect);
    }
    // Flushing here lets a failed write raise to the caller, which the destructor would swallow.
    out.Flush();
}

}  // namespace kaskom
