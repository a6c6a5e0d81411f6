// The fields of a serial command file's header ("000001,1,7,1,era"): how long the terminal
// and port fields may be and which numbers they may hold.
//
// The command interpreter refuses a header outside these bounds; the port/speed/terminal
// dialog (link_dialog_fields.h) presets and accepts its fields within the same bounds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kaskom {

/// Characters of the terminal field, before its comma.
inline constexpr std::size_t kLongestTerminalField = 6;
/// Characters of the port field, before its comma.
inline constexpr std::size_t kLongestPortField = 3;
/// Terminal numbers run from 0 to this.
inline constexpr std::uint32_t kHighestTerminal = 255;
/// Port numbers (COMn) run from 1 to this.
inline constexpr std::uint32_t kHighestPort = 99;

}  // namespace kaskom
