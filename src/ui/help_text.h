// The built-in help text of the window, in Czech (UTF-8).
#pragma once

namespace kaskom {

/// The text of "Stručný popis programu": command line, INI keys, command files, the log,
/// the status files, the error codes and the set-up on Linux. Laid out in columns for a
/// fixed-pitch font, at most kHelpColumns characters a line.
const char* HelpText();

/// The width and the visible height of the help text, in characters and lines.
inline constexpr int kHelpColumns = 92;
inline constexpr int kHelpRows = 32;

}  // namespace kaskom
