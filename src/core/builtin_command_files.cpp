#include "core/builtin_command_files.h"

#include <fcntl.h>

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

void WriteIfMissing(const std::string& path, std::string_view text) {
    // O_EXCL: a file that appeared meanwhile is not overwritten either.
    // A file that cannot be written is left as far as it got: the built-in commands that
    // need it then fail on its content.
    const FileDescriptor fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd) WriteAll(fd.Get(), text);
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
