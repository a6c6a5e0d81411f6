// Journal download: the register's electronic journal becomes a section of a text file.
//
// A journal command does not use a format description: its records (30 bytes, text lines
// and control records) become the lines of a new section appended to the journal file,
// which the section's signature then closes (see journal_section.h). The file is named
// after the command's data file: its name up to and including the first ".", then "txt".
// The download conversion calls ConvertJournal in place of the ordinary conversion, after
// the header has been read; work01.tmp is closed afterwards and kept.
#pragma once

#include <string>
#include <string_view>

#include "convert/conversion_state.h"
#include "core/program_file.h"
#include "core/settings.h"

namespace kaskom {

struct Session;

/// "JOURNAL.dat" -> "JOURNAL.txt"; a name without "." gets ".txt" appended.
std::string JournalFileName(std::string_view dataFileName);

/// Appends a section holding the journal records of `work` (positioned after the header)
/// to the journal file and signs it; closes `work`. Failures: a header whose record length
/// is not 30 35/66; serial blocks without STX 31/53, with a wrong sequence digit 41/6; SD
/// card records not followed by CR LF 35/64, 35/65; non-hex digits 62. A failure leaves the
/// section unsigned in the file.
void ConvertJournal(Session& session, ConversionState& state, ProgramFile& work, LinkKind link);

}  // namespace kaskom
