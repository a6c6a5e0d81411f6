/*
 * Builds a ColumnTable from a header. PlaceItems splits the selected template into items and tags
 * each with its template group. ForHeader turns every item that is not P into one TableField and
 * one Column, or one Column per bit group for B, names them, and then SetSeparators records what
 * follows each field. Fields and columns are filled in the same pass, so Column::Field and
 * TableField::FirstColumn point at each other. User renames are applied last and checked for
 * clashes, and HeaderFileOf and ReadTableHeader locate and read the header the table is built
 * from.
 */
#include "tables/column_table.h"

#include <algorithm>

#include "convert/format_selection.h"
#include "convert/header_file.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/program_file.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

/// An item of the template with the group it came from.
struct PlacedItem {
    // The index among the template's groups, the same number that appears in structural names.
    TemplateItem Item;
    std::size_t Group = 0;
};

std::vector<PlacedItem> PlaceItems(const ExpandedFormat& format, bool streamMode) {
    std::vector<TemplateItem> items = SplitTemplate(format.Items, streamMode ? 52 : 51);
    std::vector<PlacedItem> placed;
    placed.reserve(items.size());
    std::size_t pos = 0;
    std::size_t group = 0;
    for (TemplateItem& item : items) {
        while (group < format.GroupEnds.size() && pos >= format.GroupEnds[group]) ++group;
        pos = TemplateTokenAt(format.Items, pos).End;
        // An item no conversion handles fails here, as the conversion fails when it meets it.
        if (item.ErrorCode != 0) RaiseError(item.ErrorCode, item.ErrorPlace);
        placed.push_back(PlacedItem{std::move(item), group});
    }
    return placed;
}

std::uint32_t TextWidthOf(const TemplateItem& item) {
    switch (item.Kind) {
        // Widths are in characters. N holds two digits per byte (4 bytes give 8), S the same minus
        // one (4 bytes give 7), T one per byte, X one less than its length, and B one per bit
        // group.
        case 'N':
            return item.Length * 2;
        case 'S':
            return item.Length * 2 - 1;
        case 'T':
            return item.Length;
        case 'X':
            return item.Length - 1;
        case 'B':
            return static_cast<std::uint32_t>(item.Bits.size());
        default:
            return 0;
    }
}

// N and any other kind become Number; ForHeader may later turn an N into a RawDigits column.
ColumnType TypeOf(char kind) {
    switch (kind) {
        case 'S':
            return ColumnType::SignedNumber;
        case 'T':
        case 'X':
            return ColumnType::Text;
        case 'B':
            return ColumnType::BitGroup;
        default:
            return ColumnType::Number;
    }
}

/// "b" and the bit digits of a group, highest first ("b10" for bits 1 and 0).
std::string BitDigits(const BitGroup& bits) {
    std::string digits = "b";
    // Bits are listed from 7 down, so a mask of 0x06 gives "b21".
    for (int bit = 7; bit >= 0; --bit) {
        if (bits.mask & (1u << bit)) digits.push_back(static_cast<char>('0' + bit));
    }
    return digits;
}

/// The separators the download writes: a field's separator waits until the next field
/// starts, and a P item on the way replaces it by its own.
void SetSeparators(const std::vector<PlacedItem>& items, std::vector<TableField>& fields,
                   FieldSeparator& betweenRecords) {
    // `field` counts the items that are not P, the same order in which ForHeader filled `fields`,
    // so the two vectors line up.
    std::size_t field = 0;
    TableField* pending = nullptr;
    auto separatorOf = [](const TemplateItem& item) {
        return item.EndsLine ? FieldSeparator::LineEnd : FieldSeparator::Comma;
    };
    for (const PlacedItem& placed : items) {
        if (placed.Item.Kind == 'P') {
            // A P item after a field overwrites that field's separator; P items before any field
            // have no pending field and are handled below.
            if (pending) pending->After = separatorOf(placed.Item);
            continue;
        }
        pending = &fields[field++];
        pending->After = separatorOf(placed.Item);
    }
    // The P items before a record's first field replace the separator after the record
    // before it.
    betweenRecords = fields.empty() ? FieldSeparator::LineEnd : fields.back().After;
    for (const PlacedItem& placed : items) {
        if (placed.Item.Kind != 'P') break;
        betweenRecords = separatorOf(placed.Item);
    }
}

}  // namespace

std::string_view ColumnTypeName(ColumnType type) {
    switch (type) {
        case ColumnType::Number:
            return "number";
        case ColumnType::SignedNumber:
            return "signed";
        case ColumnType::Text:
            return "text";
        case ColumnType::BitGroup:
            return "bits";
        case ColumnType::RawDigits:
            return "digits";
    }
    // Reached only for a value outside the enumerators.
    return "number";
}

ColumnTable ColumnTable::ForHeader(const SetHeader& header, const ColumnNames& names) {
    ColumnTable table;
    table.streamMode_ = header.StreamMode;
    table.fileCode_ = header.FileCode;
    const std::vector<PlacedItem> items =
        PlaceItems(SelectFormatWithGroups(header), header.StreamMode);

    // The first pass counts each group's fields, because MeaningName calls a lone price "price"
    // but several "price_N".
    std::vector<std::size_t> fieldsInGroup;
    for (const PlacedItem& placed : items) {
        if (placed.Item.Kind == 'P') continue;
        if (fieldsInGroup.size() <= placed.Group) fieldsInGroup.resize(placed.Group + 1, 0);
        ++fieldsInGroup[placed.Group];
    }

    std::vector<std::size_t> position(fieldsInGroup.size(), 0);
    for (const PlacedItem& placed : items) {
        const TemplateItem& item = placed.Item;
        if (item.Kind == 'P') continue;
        TableField field;
        field.Kind = item.Kind;
        field.Length = item.Length;
        field.TextWidth = TextWidthOf(item);
        field.FirstColumn = table.columns_.size();
        field.Bits = item.Bits;
        // A B field owns one column per bit group, and all of them point at the same field.
        field.ColumnCount = item.Kind == 'B' ? item.Bits.size() : 1;

        Column column;
        column.Type = TypeOf(item.Kind);
        column.Field = table.fields_.size();
        column.Group = placed.Group;
        // Positions count from 1 within each group and cover fields only, so P items do not shift
        // them.
        column.Position = ++position[placed.Group];
        column.Width = field.TextWidth;
        const std::string structural = Sprintf("g%zu_%zu", column.Group, column.Position);
        if (item.Kind == 'B') {
            for (std::size_t g = 0; g < item.Bits.size(); ++g) {
                Column bits = column;
                bits.BitIndex = g;
                // Width is the group's largest value: a mask of 0x0C with shift 2 allows 3.
                bits.Width = static_cast<std::uint32_t>(item.Bits[g].mask >> item.Bits[g].shift);
                bits.BuiltInName = structural + "_" + BitDigits(item.Bits[g]);
                table.columns_.push_back(std::move(bits));
            }
        } else {
            const std::optional<KnownField> known = MeaningName(
                header.FileCode, column.Group, column.Position, fieldsInGroup[placed.Group]);
            column.BuiltInName = known ? known->Name : structural;
            // Only an N field becomes RawDigits; a known name on any other kind keeps that kind's
            // type.
            if (known && known->RawDigits && item.Kind == 'N') column.Type = ColumnType::RawDigits;
            table.columns_.push_back(std::move(column));
        }
        table.fields_.push_back(std::move(field));
    }
    SetSeparators(items, table.fields_, table.betweenRecords_);

    for (Column& column : table.columns_) {
        // Renames are looked up by the built-in name, so a user can rename either a known name or
        // a structural one.
        const auto renamed = names.RenameOf(table.fileCode_, column.BuiltInName);
        column.Name = renamed ? std::string(*renamed) : column.BuiltInName;
    }
    // Names must stay unique whatever the user renamed.
    std::vector<std::string_view> sorted;
    for (const Column& column : table.columns_) sorted.push_back(column.Name);
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal names next to each other. Any clash, whether between two renames or
    // between a rename and another column's name, raises kErrIniFile with 40 against the names
    // file.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        RaiseError(kErrIniFile, 40, std::string(kColumnNamesFile));
    }
    return table;
}

std::optional<std::size_t> ColumnTable::Find(std::string_view name) const {
    // Names are unique, so the first match is the only one.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].Name == name) return i;
    }
    return std::nullopt;
}

std::string HeaderFileOf(std::string_view dataFile) {
    const std::size_t slash = dataFile.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    // Only a dot inside the last path component counts, and only '/' separates components:
    // "v1.2/P_PLU" has no extension and gets "v1.2/P_PLU.fds".
    const std::size_t dot = dataFile.rfind('.');
    const std::size_t end =
        dot == std::string_view::npos || dot < nameStart ? dataFile.size() : dot;
    return std::string(dataFile.substr(0, end)) + ".fds";
}

SetHeader ReadTableHeader(Session& session, std::string_view headerFile, bool fullName) {
    ProgramFile file = OpenProgramFile(session, headerFile, 'r', fullName);
    SetHeader header;
    // Set before parsing, so a header that names no mode leaves the table in stream mode.
    header.StreamMode = true;
    ParseHeaderFile(file, header);
    return header;
}

}  // namespace kaskom
