// The transfer operations of the serial link: one per command digit.
//
// The serial worker hands every command to PerformSerialCommand, which picks the operation
// by the command digit: 1 SendToRegister, 2 ReadFromRegister, 3 CommandOnly, 4 SendFileRaw,
// 5 ReadFileRaw, 9 SpecialCommand (by the third character: 0 ReadFormatDescriptions, 2
// SendTextLines, 7 HangUpCommand, 9 ReadStatus). Each opens the port when it is closed
// (92 with the operation's place when that fails), runs one block-protocol session, calls
// the conversion before or after it, and closes the port again unless the command keeps
// the connection ("/21-..."). NoComm skips every serial step (conversions still run),
// Simulation skips the sessions and reads downloads from a ".da?" -> ".das" copy.
//
// work02.tmp is deleted after a converted upload unless Debug is on; raw transfers and the
// special commands keep their work files.
#pragma once

#include "serial/line_wait.h"
#include "serial/openable_line.h"

namespace kaskom {

struct Session;

/// What the operations work on: the port (kept open across commands or not) and the pause.
struct SerialContext {
    OpenableLine& port;
    LineWait wait;
};

/// Places of ErrorCode 92 (port cannot be opened) per operation.
inline constexpr unsigned kOpenPlaceRead = 1;
inline constexpr unsigned kOpenPlaceSend = 2;
inline constexpr unsigned kOpenPlaceCommand = 3;
inline constexpr unsigned kOpenPlaceRawSend = 4;

/// Runs the operation of session.command.CommandDigit; another digit raises 51/63.
void PerformSerialCommand(Session& session, SerialContext& link);

void SendToRegister(Session& session, SerialContext& link);
void ReadFromRegister(Session& session, SerialContext& link);
void CommandOnly(Session& session, SerialContext& link);
void SendFileRaw(Session& session, SerialContext& link);
void ReadFileRaw(Session& session, SerialContext& link);
/// By the third character of the command; another one raises 51/62.
void SpecialCommand(Session& session, SerialContext& link);
void ReadFormatDescriptions(Session& session, SerialContext& link);
void SendTextLines(Session& session, SerialContext& link);

}  // namespace kaskom
