// The hand-over from kaskom to kaskom-gui.
//
// kaskom links no Qt. When a run asks for a window or for message boxes (no command file,
// "/window" or "okno = 1", "/mess" or "hlaseni = 1") and a display is there (DISPLAY or
// WAYLAND_DISPLAY set), it executes kaskom-gui from its own directory with the same
// arguments, before it has written anything, so that the window program runs in the same
// process. Without a display or without kaskom-gui the run goes on headless.
//
//   RunProgram(session, args, actions, &output, HandOverToWindow);
#pragma once

#include <span>
#include <string>

namespace kaskom {

struct Session;

/// True when the run, as parsed from the command line, wants a window or message boxes once
/// KASKOM.INI is taken into account. Reads the INI file in a scratch session: nothing is
/// shown, written or raised (an INI file that fails leaves the command line's wish).
bool WantsWindow(const Session& parsed);

/// True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool DisplayAvailable();

/// "kaskom-gui" in the directory of the running executable (empty when it is unknown).
std::string WindowProgramPath();

/// The hook for RunProgram: executes the window program when the run wants it and a display
/// is there. Returns only when it does not hand over (or the exec failed).
void HandOverToWindow(Session& session, std::span<const std::string> args);

}  // namespace kaskom
