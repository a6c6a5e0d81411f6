/*
 * Builds a record with one string per table field, each made from TextWidth characters chosen by
 * the field's kind.
 */
#include "tables/table_record.h"

#include "tables/column_table.h"

namespace kaskom {

TableRecord BlankRecord(const ColumnTable& table) {
    TableRecord record;
    record.Fields.reserve(table.Fields().size());
    for (const TableField& field : table.Fields()) {
        switch (field.Kind) {
            case 'S':
                // The sign comes on top of the width: a width of 3 gives "+000".
                record.Fields.push_back("+" + std::string(field.TextWidth, '0'));
                break;
            case 'T':
            case 'X':
                record.Fields.emplace_back(field.TextWidth, ' ');
                break;
            default:  // N digits, B one "0" per group
                record.Fields.emplace_back(field.TextWidth, '0');
                break;
        }
    }
    return record;
}

}  // namespace kaskom
