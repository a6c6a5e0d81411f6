// The start-up of kaskom-gui: the same steps as the headless program, with the window.
//
// Order: check the system, parse the command line, set the defaults, read KASKOM.INI, show
// the window (always when no command file is named), run a single-action mode or start the
// command file's transfer as a job of the window, write the missing built-in command files,
// then run the event loop
// until the run ends: the window closed (exit code 0), the job done in the background, a
// single action finished, or a failure on any thread, whose box is shown first. The exit
// code is the same as the headless program's.
#pragma once

#include <span>
#include <string>

#include "app/startup.h"

namespace kaskom {

struct Session;
class QtOutput;
class MainWindow;

/// True when kaskom-gui started with `args` should open its window: a display (or a Qt
/// platform that needs none, such as offscreen) is there and the run asks for a window or
/// message boxes. Otherwise it runs as
/// the headless program does.
bool WindowRunWanted(std::span<const std::string> args);

/// Runs the window program in the QApplication that exists; returns the exit code.
/// `windowMade` (may be empty) is called with the window once it exists (tests).
int RunWindowProgram(Session& session, QtOutput& output, std::span<const std::string> args,
                     const SingleActions& actions,
                     const std::function<void(MainWindow&)>& windowMade = {});

}  // namespace kaskom
