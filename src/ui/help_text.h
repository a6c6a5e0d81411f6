// The built-in help text of the window, in Czech (UTF-8).
#pragma once

namespace kaskom {

/// The text of "Stručný popis programu": command line, INI keys, command files, the log,
/// the status files and the error codes.
const char* HelpText();

}  // namespace kaskom
