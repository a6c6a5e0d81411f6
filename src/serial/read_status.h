// ReadStatus: the special command "/99-00/", which reads the register's status.
//
// The register answers the command with one status block; ReadStatus runs the reading
// session on the port (opening it when it is closed) and hands that block of work01.tmp to
// the status-block conversion (convert/status_block.h), which writes the command's data line.
// The register search calls it with the enquiry already answered, a command file without.
#pragma once

namespace kaskom {

struct Session;
class OpenableLine;

/// Opens the port when it is closed (failure: 92/1), runs the reading session for the current
/// command, closes the port unless the command keeps the connection, and writes the status
/// line into the data file (ConvertStatusBlock). work01.tmp is kept.
void ReadStatus(Session& session, OpenableLine& port, bool enquiryAnswered);

}  // namespace kaskom
