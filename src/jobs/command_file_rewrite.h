// Rewriting port, speed and terminal number in every command file of the program directory.
//
// A user who moves the register to another port, speed or terminal number, and the register
// search once it has found one, write the new values into the headers of all serial command
// files at once; network and SD-card command files stay as they are. The values written are
// PortNumber, BaudRate and TerminalNumber of Settings (port in decimal, the speed code digit,
// the terminal as six digits). Each changed file is replaced whole, never left half-written.
//
//   RewriteCommandFiles(session, kRewritePort, true, false, dialog);  // menu, first pass
//   RewriteFoundValues(session);                                     // register search
#pragma once

#include <cstdint>
#include <string_view>

#include "jobs/link_dialog_fields.h"

namespace kaskom {

struct Session;

/// What to rewrite: a bit set. The callers use port, speed, terminal and all three; port
/// and speed together are handled too; other values change nothing.
inline constexpr unsigned kRewritePort = 1;
inline constexpr unsigned kRewriteSpeed = 2;
inline constexpr unsigned kRewriteTerminal = 4;
inline constexpr unsigned kRewriteAll = kRewritePort | kRewriteSpeed | kRewriteTerminal;

/// Rewrites the command files with CommandExtension in ProgramDir. `interactive`: the values
/// come from `dialog` first (Cancel, or no dialog at all, ends with 0 and changes nothing).
/// `report`: a line on the status screen says what was rewritten. Returns 1 when the files
/// were processed (also when there was none). Failures raise 89/9, 89/10 (listing the
/// directory) and those of the single rewrites.
int RewriteCommandFiles(Session& session, unsigned what, bool interactive, bool report,
                        const PortSpeedTerminalDialog& dialog = {});

/// The menu action: the command files with the dialog, then, when not cancelled, the
/// program's own ".cmx" files with the same values and a report. Returns the first result.
int RewriteFromMenu(Session& session, unsigned what, const PortSpeedTerminalDialog& dialog);

/// The register search's rewrite: all three values into the command files, then into the
/// ".cmx" files with a report; CommandExtension is restored afterwards.
void RewriteFoundValues(Session& session);

/// The single rewrites of one file (name relative to ProgramDir). Each first classifies the
/// header: a file starting with a letter (SD card) or whose header has a "." before its
/// first "," (network address) stays untouched. Errors: 51 with the places 51, 52, 152 and
/// 153 (port), 54, 55, 57, 58 (speed), 59, 60 (terminal).
void RewritePort(Session& session, std::string_view fileName);
void RewriteSpeed(Session& session, std::string_view fileName);
void RewriteTerminal(Session& session, std::string_view fileName);

}  // namespace kaskom
