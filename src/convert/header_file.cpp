#include "convert/header_file.h"

#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"

namespace kaskom {
namespace {

// Reads one field up to its terminator (consumed, not stored). The end of the file raises
// 52 with `placeAtStart` before the first character and `placeInside` after it.
void ReadField(ProgramFile& file, std::string& field, bool lineEndTerminates,
               std::uint32_t placeAtStart, std::uint32_t placeInside) {
    field.clear();
    for (;;) {
        const int c = file.ReadByte();
        if (c < 0) RaiseError(kErrFdsContent, field.empty() ? placeAtStart : placeInside);
        if (c == ',') return;
        if (lineEndTerminates && (c == '\r' || c == '\n')) return;
        field.push_back(static_cast<char>(c));
    }
}

}  // namespace

void ParseHeaderFile(ProgramFile& file, SetHeader& header) {
    for (std::size_t i = 0; i < kLeadingHeaderFields; ++i) {
        const auto place = static_cast<std::uint32_t>(3 + 2 * i);
        ReadField(file, HeaderField(header, i), false, place, place);
    }
    ApplyMode(header);
    for (std::size_t k = 0; k < header.FieldSizes.size(); ++k) {
        std::string& size = header.FieldSizes[k];
        if (k == 0) {
            ReadField(file, size, false, 16, 17);
        } else {
            ReadField(file, size, true, 18, 19);
        }
        FieldSizeValue(size);  // a size that is not hex fails here, in file order
    }
    ComputeRecordLength(header);
}

void ReadHeaderFile(Session& session, SetHeader& header) {
    ProgramFile file = OpenProgramFile(session, session.command.DescriptionFileName, 'r');
    ParseHeaderFile(file, header);
    file.Close();
}

}  // namespace kaskom
