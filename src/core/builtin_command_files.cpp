#include "core/builtin_command_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <array>
#include <string>

#include "core/file_names.h"
#include "core/file_system.h"
#include "core/session.h"

namespace kaskom {
namespace {

// "00,<code>,0000,00,0000," and 82 fields "00": 87 fields in all.
#define KASKOM_FDS_TAIL                                                                    \
    "00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00," \
    "00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00," \
    "00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00\r\n"

constexpr std::array kFiles = {
    BuiltInFile{"timd.cmx", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n"},
    BuiltInFile{"P_TIME.FDS", "00,D0,0000,00,0000," KASKOM_FDS_TAIL},
    BuiltInFile{"fdsu.cmx", "000001,1,7,1,era\r\n/90-00/;FDS\r\n"},
    BuiltInFile{"glog1.cmx", "000001,1,7,1,era\r\n/10-00/;GLOGO1\r\n"},
    BuiltInFile{"glog2.cmx", "000001,1,7,1,era\r\n/10-00/;GLOGO2\r\n"},
    BuiltInFile{"taxd.cmx", "000001,1,7,1,ERA\r\n/10-00/;P_TAX\r\n"},
    BuiltInFile{"taxu.cmx", "000001,1,7,1,ERA\r\n/20-00/D6/;P_TAX\r\n"},
    BuiltInFile{"trntxtu.cmx", "000001,1,7,1,ERA\r\n/20-00/A2/;P_TRNTX\r\n"},
    BuiltInFile{"trntxtd.cmx", "000001,1,7,1,ERA\r\n/10-00/;P_TRNTX\r\n"},
    BuiltInFile{"glogo1.fds", "00,EE,0000,00,0000," KASKOM_FDS_TAIL},
    BuiltInFile{"glogo2.fds", "00,EF,0000,00,0000," KASKOM_FDS_TAIL},
};

#undef KASKOM_FDS_TAIL

/// Writes `text` to a temporary file and links it in under `path` only once it is complete:
/// a file that appeared meanwhile is not overwritten, and a failed write (a full disk)
/// leaves no empty file that would count as present from then on.
void WriteIfMissing(const std::string& path, std::string_view text) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool complete = ::fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; complete && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        complete = n > 0;
        if (complete) done += static_cast<std::size_t>(n);
    }
    complete = ::fsync(fd) == 0 && complete;
    complete = ::close(fd) == 0 && complete;
    // A file that appeared meanwhile (EEXIST) stays as it is; so does a failed link.
    if (complete && ::link(temporary.c_str(), path.c_str()) != 0) {
    }
    ::unlink(temporary.c_str());
}

}  // namespace

std::span<const BuiltInFile> BuiltInCommandFiles() {
    return kFiles;
}

void WriteBuiltInCommandFiles(Session& session) {
    for (const BuiltInFile& file : kFiles) {
        const std::string path = ProgramPath(session, file.name);
        if (FileExists(path)) continue;
        WriteIfMissing(path, file.text);
    }
}

}  // namespace kaskom
