#include "core/part_file.h"

#include <cstdio>

#include "core/error.h"
#include "core/file_names.h"
#include "core/session.h"

namespace kaskom {

namespace {

/// The part of an earlier run is removed first: a link left under its name is never
/// written through.
std::string FreshPartName(const std::string& target) {
    std::string part = target + std::string(kPartExtension);
    DeleteFile(part);
    return part;
}

}  // namespace

PartFile::PartFile(Session& session, std::string_view name, bool fullName)
    : target_(ResolveFileName(fullName ? std::string(name) : ProgramPath(session, name))),
      file_(OpenProgramFile(session, FreshPartName(target_), 'w', true)) {}

void PartFile::Commit() {
    file_.Close();
    // No sync: the rename alone keeps the file whole when the process dies, and a sync per
    // data file would cost the line its pace on a busy disk.
    if (std::rename(file_.Path().c_str(), target_.c_str()) != 0) RaiseSystemError(26, 4);
}

}  // namespace kaskom
