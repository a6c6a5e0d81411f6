#include "core/part_file.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/failure_detail.h"
#include "core/file_names.h"
#include "core/file_system.h"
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
      file_(OpenProgramFile(session, FreshPartName(target_), 'w', true)),
      keepPart_(session.settings.Debug) {}

PartFile::~PartFile() {
    if (committed_) return;
    const std::string part = file_.Path();
    file_ = ProgramFile();  // closes without raising
    if (!keepPart_ && !part.empty()) DeleteFile(part);
}

void PartFile::Commit() {
    file_.Sync();
    file_.Close();
    if (!InstallFile(file_.Path(), target_)) RaiseSystemError(kErrFileWrite, 4);
    committed_ = true;
}

void ReplaceOwnFile(std::string_view path, std::string_view content) {
    switch (ReplaceFileEntryContents(path, content)) {
        case ReplaceVerdict::Replaced:
            return;
        case ReplaceVerdict::TemporaryNotCreated:
            RaiseSystemError(kErrFileOpen, 1, ShownPath(path));
        case ReplaceVerdict::NotWritable:
        case ReplaceVerdict::NotWritten:
        case ReplaceVerdict::NotRenamed:
            RaiseSystemError(kErrFileWrite, 4, ShownPath(path));
    }
}

void PartFile::Discard() noexcept {
    const std::string part = file_.Path();
    try {
        file_.Close();
    } catch (...) {  // the part goes away whatever its last write did
    }
    if (!part.empty()) RemovePath(part);
}

}  // namespace kaskom
