// Shared by the table tests: a program directory with a session, and fixture files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/recording_output.h"
#include "core/session.h"
#include "support/temp_dir.h"

namespace kaskom::test {

class TableDirTest : public ::testing::Test {
  protected:
    TableDirTest() : session(output) { session.settings.ProgramDir = dir.Prefix(); }

    TempDir dir;
    RecordingOutput output;
    Session session;
};

inline std::string Fixture(const std::string& name) {
    return ReadFile(std::string(KASKOM_FIXTURE_DIR) + "/" + name);
}

}  // namespace kaskom::test

#include <fcntl.h>

#include "core/file_system.h"
#include "core/part_file.h"
#include "tables/table_export.h"
#include "tables/table_import.h"

namespace kaskom::test {

/// The table of data file `name` in `dir`, exported as `options` say.
inline std::string ExportText(Session& session, const TempDir& dir, const ColumnTable& table,
                              const std::string& name, const ExportOptions& options) {
    const std::string path = (dir / "export.out").string();
    {
        FileDescriptor fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
        TextOutput out(fd.Get(), path);
        ProgramFile data = OpenProgramFile(session, name, 'r');
        ExportTable(table, data, out, options);
    }
    return dir.Read("export.out");
}

/// Imports `text` (JSON when `json`, else CSV) into data file `name` of `dir`; the file is
/// replaced only when the import found no fault.
inline ImportOutcome ImportText(Session& session, const TempDir& dir, const ColumnTable& table,
                                const std::string& text, bool json, const std::string& name) {
    dir.Write("import.in", text);
    FileDescriptor fd = OpenFile((dir / "import.in").string(), O_RDONLY);
    TextInput in(fd.Get(), "import.in");
    PartFile part(session, name);
    DatWriter writer(table, part.File());
    ImportOutcome outcome = json ? ImportJson(table, in, writer) : ImportCsv(table, in, writer);
    if (outcome.Faults.empty()) {
        writer.Finish();
        part.Commit();
    } else {
        part.Discard();
    }
    return outcome;
}

/// The fault lines of an outcome, as the command line prints them.
inline std::vector<std::string> FaultLines(const ImportOutcome& outcome, const char* table) {
    std::vector<std::string> lines;
    for (const ImportFault& fault : outcome.Faults) lines.push_back(FaultLine(table, fault));
    return lines;
}

}  // namespace kaskom::test
