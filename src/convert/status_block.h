// The status block: the register's answer to the status command "/99-00/" as a data line.
//
// The reading session leaves one status block in work01.tmp; ConvertStatusBlock turns it into
// one line of the command's data file: the four hex digits of the block's head, then 18 hex
// pairs, each behind a comma, ended by CR LF.
#pragma once

namespace kaskom {

struct Session;

/// Turns the status block of work01.tmp into the status line of the current data file.
/// Errors 45: end of the work file at places 1, 3, 5 to 7; no STX 2; sequence digit not "0"
/// 4; a character that is not a hex digit 5 (head), 6 and 7 (first and second digit of a pair).
/// The whole line is checked before the data file is touched.
void ConvertStatusBlock(Session& session);

}  // namespace kaskom
