#include "core/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/error.h"
#include "core/file_names.h"
#include "core/session.h"

namespace kaskom {

PartFile::PartFile(Session& session, std::string_view name, bool fullName)
    : target_(ResolveFileName(fullName ? std::string(name) : ProgramPath(session, name))),
      file_(OpenProgramFile(session, target_ + std::string(kPartExtension), 'w', true)) {}

void PartFile::Commit() {
    file_.Flush();
    const std::string part = file_.Path();
    {
        // The bytes are on the disk before the name points at them.
        const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced) RaiseError(26, 4);
    }
    file_.Close();
    if (std::rename(part.c_str(), target_.c_str()) != 0) RaiseError(26, 4);
}

}  // namespace kaskom
