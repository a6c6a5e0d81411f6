// CommandInterpreter: reads a command file and hands out its commands one at a time.
//
// A command file is a header line naming the link, the terminal, the port, the speed and the
// result log ("000001,1,7,1,era", "SDCARD,,,,era"), then one command per line such as
// "/20-00/D6/;P_TAX". The first NextCommand after StartTransfer loads the whole file (its
// name from Settings.CommandFileName, extension CommandExtension, in ProgramDir), checks and
// stores the header in Settings and session.commandFile, and prepares the first command in
// session.command; every further call prepares the next one. Problems with the file itself
// raise ErrorCode 50, problems with its content ErrorCode 51, each with its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaskom {

struct Session;

/// Prepares the next CommandEntry in session.command. Returns false when the file holds no
/// further command. The first call after StartTransfer (HeaderParsed off) loads the file.
bool NextCommand(Session& session);

/// Reads the header of a command file's `text` into session.commandFile as the first
/// NextCommand does, without loading a file: afterwards LogFileName names its result log and
/// Position is the first command line. Raises 51 with its place for a faulty header. For
/// readers of a directory's command files ("kaskom --status"); a run uses NextCommand.
void ReadCommandFileHeader(Session& session, std::string_view text);

/// Forgets the loaded command file so that the next NextCommand loads it again.
void ForgetCommandFile(Session& session);

/// The data name with its first "xxxx" replaced by the next free four-digit number: one more
/// than the number of the newest prefix*.dat in ProgramDir, or "0000" when there is none.
std::string NumberDataFile(Session& session, std::string_view name);

}  // namespace kaskom
