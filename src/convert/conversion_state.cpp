/*
 * Small operations on ConversionState: the template chosen from the current header, and growth of
 * the record buffer kept within its limit.
 */
#include "convert/conversion_state.h"

#include "blocks/work_file.h"
#include "convert/format_selection.h"
#include "core/error.h"

namespace kaskom {

void SelectFormat(ConversionState& state) {
    state.ExpandedTemplate = SelectFormat(state.Header);
}

void AppendToRecordBuffer(ConversionState& state, std::string_view digits, std::uint32_t code,
                          std::uint32_t place) {
    // Exactly 32768 digits still fit; only going past them raises.
    if (state.RecordBuffer.size() + digits.size() > kRecordBufferSize) RaiseError(code, place);
    state.RecordBuffer += digits;
}

}  // namespace kaskom
