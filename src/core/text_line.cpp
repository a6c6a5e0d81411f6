#include "core/text_line.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/program_file.h"

namespace kaskom {

bool ReadTextLine(ProgramFile& file, std::string& line, std::size_t size) {
    line.clear();
    for (;;) {
        const int byte = file.ReadByte();
        if (byte < 0) return false;
        if (byte == '\r' || byte == '\n') {
            if (byte == '\r') {
                // Consume the LF of a CR LF pair; any other byte starts the next line.
                const int next = file.ReadByte();
                if (next >= 0 && next != '\n') file.Seek(file.Tell() - 1);
            }
            return true;
        }
        line.push_back(static_cast<char>(byte));
        if (line.size() >= size) RaiseError(kErrInternal, 1);
    }
}

}  // namespace kaskom
