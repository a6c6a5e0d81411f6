// TableDocument's CSV export and import, through the table library's CSV reader and writer.
#include "ui/table_document.h"

namespace kaskom {

void TableDocument::ExportCsv(const std::string& path) const {
    throw TableFileError("CSV není v tomto sestavení k dispozici: " + path);
}

std::vector<TableRecord> TableDocument::ImportCsv(const std::string& path) const {
    throw TableFileError("CSV není v tomto sestavení k dispozici: " + path);
}

}  // namespace kaskom
