// ConversionState: what one download or upload command keeps while it converts.
//
// The current SetHeader and its ExpandedTemplate, the record buffer (hex text of the records
// being converted, at most 32768 digits) with its read index, the records of the current
// block, the end-of-set flag, the records converted so far and the sequence digit expected of
// the next serial block. The caller owns one state per command and passes it to the header,
// selection, reader and conversion operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "blocks/receive_limits.h"
#include "convert/set_header.h"

namespace kaskom {

struct ConversionState {
    SetHeader Header;                  ///< the header read last
    std::string ExpandedTemplate;      ///< built by SelectFormat for the first set of the command
    std::string RecordBuffer;          ///< hex digits, at most kRecordBufferSize
    std::size_t RecordIndex = 0;       ///< next digit of RecordBuffer to convert
    std::uint32_t RecordsInBlock = 0;  ///< records the reader delivered last
    bool EndOfSet = false;             ///< the reader met the end of the data set
    std::uint32_t RecordCount = 0;     ///< records converted by this command
    char ExpectedSequence = '0';       ///< sequence digit of the next serial block
};

/// Fills the current ExpandedTemplate from the current header (see format_selection.h).
void SelectFormat(ConversionState& state);

/// Appends hex digits to the record buffer; past kRecordBufferSize digits raises the given
/// code and place and leaves the buffer as it was.
void AppendToRecordBuffer(ConversionState& state, std::string_view digits, std::uint32_t code,
                          std::uint32_t place);

}  // namespace kaskom
