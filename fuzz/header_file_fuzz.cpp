// A header file (".fds") read from memory, then the description chosen for it and its
// template expanded from the built-in table.
#include <sys/mman.h>
#include <unistd.h>

#include "convert/format_selection.h"
#include "convert/header_file.h"
#include "core/file_system.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kaskom;
    const int fd = ::memfd_create("fds", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    ProgramFile file(FileDescriptor(fd), "fds", 0);
    SetHeader header;
    header.StreamMode = size % 2 == 0;  // the mode a previous header left
    fuzz::Guarded([&] {
        ParseHeaderFile(file, header);
        const std::string expanded = SelectFormat(header);
        if (expanded.size() > kMaxExpandedTemplate) std::abort();
    });
    return 0;
}
