// Sample register memory: what a freshly started simulator holds, so that every command has
// something plausible to read.
//
// One data set for every file code of the built-in format table, shaped by the code's first
// description (record mode with the listed field sizes, or stream mode), with its records
// generated item by item along the expanded template. Some files get contents a person
// recognises: PLU items with names and prices (11), the tax table (D6), transaction texts
// (A2), a journal of a few receipts with control records (A0), the two logos (EE, EF) and
// the clock (D0); the status block for "/99-00/" is written too.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "sim/register_memory.h"

namespace kaskom::sim {

/// Writes the sample files into `memory`, replacing files of the same codes.
void FillSampleMemory(RegisterMemory& memory, const std::tm& now);

/// Fills `memory` only when it holds no register file yet. True when it filled it.
bool EnsureSampleMemory(RegisterMemory& memory);

/// The bytes of one record (record mode) or of the stream, as hex digits, for an expanded
/// template; `record` numbers the record and varies its values.
std::string SampleRecordDigits(std::string_view fileCode, std::string_view expandedTemplate,
                               unsigned record);

}  // namespace kaskom::sim
