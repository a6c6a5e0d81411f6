// The fields of the port, speed and terminal dialog, without the dialog itself.
//
// Before the window's dialog "Nastav port a rychlost" opens, ReadDialogPresets takes its
// preset values from the header of "timd.cmx" (or from the values last set); after OK,
// AcceptDialogFields turns what the user chose into PortNumber, BaudRate and TerminalNumber
// of Settings, from which the command files are then rewritten. The dialog only shows and
// returns DialogFields.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kaskom {

struct Session;

struct DialogFields {
    std::uint32_t PortNumber = 1;  ///< 1 to 99: selects the entry "COM<n>" (entry n - 1)
    char SpeedCode = '7';          ///< '4' to '8': selects entry SpeedCode - '4' of the speeds
    std::string TerminalText;      ///< the text of the terminal field, as shown or typed
};

/// Texts of the five entries of the speed list, for the codes '4' to '8'.
inline constexpr const char* kDialogSpeedTexts[] = {"4800", "9600", "19.2k", "38.4k", "56k"};

/// The modal dialog: shown with the presets, returns the chosen fields on OK and nothing on
/// Cancel. The window supplies it; without a window there is none.
using PortSpeedTerminalDialog = std::function<std::optional<DialogFields>(const DialogFields&)>;

/// The presets: the header of "timd.cmx" when it can be opened, else the values last set.
/// A "timd.cmx" shorter than 22 bytes raises 50/4, one longer than 48 bytes 50/5.
DialogFields ReadDialogPresets(Session& session);

/// Stores the chosen values in Settings: the terminal text read as a number (above 255 it
/// becomes 255, below 0 it becomes 1), the port, and the baud rate of the speed code.
void AcceptDialogFields(Session& session, const DialogFields& chosen);

}  // namespace kaskom
