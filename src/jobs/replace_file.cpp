#include "jobs/replace_file.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"

namespace kaskom {

void ReplaceFileWhole(std::string_view path, std::string_view content) {
    switch (ReplaceFileContents(path, content)) {
        case ReplaceVerdict::Replaced:
            return;
        // A file the user may not write stays as it is, as when it is opened for writing.
        case ReplaceVerdict::NotWritable:
            RaiseError(kErrFileOpen, 1);
        case ReplaceVerdict::TemporaryNotCreated:
            RaiseError(kErrCommandFileRewrite, 171);
        case ReplaceVerdict::NotWritten:
            RaiseError(kErrCommandFileRewrite, 172);
        case ReplaceVerdict::NotRenamed:
            RaiseError(kErrCommandFileRewrite, 173);
    }
}

}  // namespace kaskom
