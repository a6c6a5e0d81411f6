// ReadHeaderFile: parses the HeaderFile (".fds") of the current command into a SetHeader.
//
// Every conversion reads the header back from this file first, the download right after
// storing it, the upload before building its blocks. Only the characters up to the end of
// the 87th field are read; anything after them is ignored.
//
// Failures: a missing file 30/1; the file ending inside one of the seven leading fields
// 52/3, 5, 7, 9, 11, 13 or 15 (field 1 to 7); ending at or inside size field 0 52/16 or 17,
// at or inside field sizes 1 to 79 52/18 or 19; a size that is not hex 25/1.
#pragma once

#include "convert/set_header.h"
#include "core/program_file.h"

namespace kaskom {

struct Session;

/// Opens the HeaderFile of the current command (session.command.DescriptionFileName),
/// parses it into `header` and closes it. A file that names no mode (see ApplyMode) takes
/// the mode of the last header read in the run; the session keeps the mode for the next.
void ReadHeaderFile(Session& session, SetHeader& header);

/// Parses an open HeaderFile from its current position.
void ParseHeaderFile(ProgramFile& file, SetHeader& header);

}  // namespace kaskom
