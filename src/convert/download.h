// Download conversion: turns what a link received into work01.tmp into the command's data
// file (".dat", one text line per record or record part) and its HeaderFile (".fds").
//
// RunDownloadConversion is the one entry point the links call after receiving: it opens
// work01.tmp, stores the serial header block as the HeaderFile (the SD-card link has written
// it already), reads it back, converts in record or stream mode, closes the work file and
// deletes it unless Debug is on. A journal command is converted by ConvertJournal (journal.h)
// instead, and its work01.tmp is kept. The steps are exposed for the links and for tests.
//
// Record mode converts every data set of the work file: the first into the data file, each
// further one (after its own header block) into the data file with the extension "0" plus
// its set number (P_PLU.dat, P_PLU.002, ...). Stream mode loads the stream and applies the
// template once. Fields: N hex digits, S sign and digits, T and X quoted text (through
// ToPcChar when CharConversion is on), B one character per bit group, P nothing.
//
// Failures besides those of the readers, ReadHeaderFile and SelectFormat: header block 31/1
// (no STX), 41/3 (sequence digit), 31/2 to 7 ("/HDR1/"); more than 60001 records 66/1; a
// record longer than the record buffer 66/2; a data file name too long for set numbering
// 50/6, a set number that is not two hex digits 52/20; unknown item 54/51 (record mode) or
// 54/52 (stream mode), malformed B item 54/54 to 56, X not ending in a zero byte 54/155 and
// 156; non-hex text or bit bytes 62/2 and 3; a record shorter than its template 35/55.
#pragma once

#include <string>
#include <string_view>

#include "convert/conversion_state.h"
#include "core/program_file.h"
#include "core/settings.h"

namespace kaskom {

struct Session;

/// The whole download conversion of the current command on `link` (Serial or SdCard).
void RunDownloadConversion(Session& session, LinkKind link);

/// Reads the header block at the current position of `work` and writes the HeaderFile.
void StoreSerialHeader(Session& session, ConversionState& state, ProgramFile& work);

/// Record mode: every data set from the current position of `work` to its end.
void ConvertRecordMode(Session& session, ConversionState& state, ProgramFile& work, LinkKind link);

/// Stream mode: the stream from the current position of `work`.
void ConvertStreamMode(Session& session, ConversionState& state, ProgramFile& work, LinkKind link);

/// The data file of a further set: `dataFile` up to and including its first ".", then "0"
/// and the set number ("P_PLU.dat", "02" -> "P_PLU.002").
std::string SetDataFileName(std::string_view dataFile, std::string_view setNumber);

}  // namespace kaskom
