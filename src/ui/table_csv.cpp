// TableDocument's CSV export and import, through the table library's CSV writer and its
// import (the checks of "kaskom --import").
//
// Export writes the records as they stand in the window, edited ones included, with the
// library's CsvWriter and FormatCell: the same table "kaskom --export" writes for the saved
// file. Import lets the library read and check the table into a scratch data file beside the
// table's own, then reads that file's records back; the open table takes them only when no
// cell was refused, and the scratch file is removed whatever happened.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/file_system.h"
#include "core/program_file.h"
#include "core/session.h"
#include "tables/csv.h"
#include "tables/dat_records.h"
#include "tables/table_import.h"
#include "tables/text_io.h"
#include "ui/table_document.h"

namespace kaskom {
namespace {

/// The scratch file an import is checked into, removed when this goes.
class ScratchFile {
  public:
    explicit ScratchFile(std::string path) : path_(std::move(path)) {}
    ~ScratchFile() { RemovePath(path_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

[[noreturn]] void SystemFailure(const std::string& what, const std::string& path) {
    throw TableFileError(what + " " + path + ": " + std::strerror(errno));
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void TableDocument::ExportCsv(const std::string& path) const {
    const std::string temporary = path + ".part";
    try {
        {
            FileDescriptor fd = OpenFile(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
            if (!fd) SystemFailure("Nelze vytvořit soubor", temporary);
            TextOutput out(fd.Get(), temporary);
            CsvWriter csv(out, CsvDialect{});
            for (const Column& column : table_.Columns.Columns()) csv.Field(column.Name);
            csv.EndRow();
            std::string cell;
            for (const TableRecord& record : table_.Records) {
                for (std::size_t column = 0; column < columns_.size(); ++column) {
                    if (!HasCell(table_.Columns, record, column)) break;  // a stream cut short
                    cell.clear();
                    AppendCell(table_.Columns, record, column, cell);
                    csv.Field(cell);
                }
                csv.EndRow();
            }
            out.Flush();
            if (!SyncFile(fd.Get())) SystemFailure("Nelze zapsat soubor", temporary);
        }
        if (!InstallFile(temporary, path)) SystemFailure("Nelze zapsat soubor", path);
    } catch (const Failure& failure) {
        RemovePath(temporary);
        throw TableFileError(failure.what());
    } catch (const TableFileError&) {
        RemovePath(temporary);
        throw;
    }
}

std::vector<TableRecord> TableDocument::ImportCsv(const std::string& path) const {
    FileDescriptor fd = OpenFile(path, O_RDONLY | O_CLOEXEC);
    if (!fd) SystemFailure("Nelze otevřít soubor", path);
    const ScratchFile scratch(path_ + ".import");
    try {
        TextInput in(fd.Get(), path);
        ImportOutcome outcome;
        {
            ProgramFile out = OpenProgramFile(*session_, scratch.Path(), 'w', true);
            DatWriter writer(table_.Columns, out);
            outcome = kaskom::ImportCsv(table_.Columns, in, writer);
            if (outcome.Faults.empty()) writer.Finish();
            out.Close();
        }
        if (!outcome.Faults.empty()) {
            std::string faults;
            for (const ImportFault& fault : outcome.Faults) {
                faults += FaultLine(FileNameOf(path), fault) + "\n";
            }
            if (outcome.MoreFaults) faults += "…\n";
            throw TableFileError(faults);
        }
        ProgramFile checked = OpenProgramFile(*session_, scratch.Path(), 'r', true);
        DatReader reader(table_.Columns, checked);
        std::vector<TableRecord> records;
        TableRecord record;
        while (reader.Next(record)) records.push_back(record);
        return records;
    } catch (const Failure& failure) {
        throw TableFileError(failure.what());
    }
}

}  // namespace kaskom
