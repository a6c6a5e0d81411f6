#include "core/builtin_command_files.h"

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

}  // namespace

std::span<const BuiltInFile> BuiltInCommandFiles() {
    return kFiles;
}

void WriteBuiltInCommandFiles(Session& session) {
    for (const BuiltInFile& file : kFiles) {
        const std::string path = ProgramPath(session, file.name);
        if (FileExists(path)) continue;
        // Linked in whole: a file that appeared meanwhile is kept, and a failed write (a
        // full disk) leaves no empty file that would count as present from then on.
        CreateFileContents(path, file.text);
    }
}

}  // namespace kaskom
