// ReadStatus: the special command "/99-00/", which reads the register's status.
//
// The register answers the command with one status block; ReadStatus runs the reading
// session on the port (opening it when it is closed) and turns that block of work01.tmp into
// one line of the command's data file: the four hex digits of the block's head, then 18 hex
// pairs, each behind a comma, ended by CR LF. The register search calls it with the enquiry
// already answered, a command file without.
#pragma once

namespace kaskom {

struct Session;
class OpenableLine;

/// Opens the port when it is closed (failure: 92/1), runs the reading session for the current
/// command, closes the port unless the command keeps the connection, and writes the status
/// line into the data file. work01.tmp is kept.
void ReadStatus(Session& session, OpenableLine& port, bool enquiryAnswered);

/// Turns the status block of work01.tmp into the status line of the current data file.
/// Errors 45: end of the work file at places 1, 3, 5 to 7; no STX 2; sequence digit not "0"
/// 4; a character that is not a hex digit 5 (head), 6 and 7 (first and second digit of a pair).
void ConvertStatusBlock(Session& session);

}  // namespace kaskom
