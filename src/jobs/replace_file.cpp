#include "jobs/replace_file.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"

namespace kaskom {
namespace {

/// Raises the code and place of a replacement that failed.
void RaiseUnlessReplaced(ReplaceVerdict verdict) {
    switch (verdict) {
        case ReplaceVerdict::Replaced:
            return;
        // A file the user may not write stays as it is, as when it is opened for writing.
        case ReplaceVerdict::NotWritable:
            RaiseSystemError(kErrFileOpen, 1);
        case ReplaceVerdict::TemporaryNotCreated:
            RaiseSystemError(kErrCommandFileRewrite, 171);
        case ReplaceVerdict::NotWritten:
            RaiseSystemError(kErrCommandFileRewrite, kReplaceWriteFailed);
        case ReplaceVerdict::NotRenamed:
            RaiseSystemError(kErrCommandFileRewrite, 173);
    }
}

}  // namespace

void ReplaceFileWhole(std::string_view path, std::string_view content) {
    RaiseUnlessReplaced(ReplaceFileContents(path, content));
}

}  // namespace kaskom
