// WindowSlips: mistakes a person at the window makes in choosing a command file.
//
// In windowed mode (no command file on the command line) nobody waits for an exit code, so
// three slips end no run: "Komunikuj!" before any command file was named (error 50, place 1),
// a command file with another extension (50/3) and one the program directory does not hold
// (30/1). They write the log line and the status files and show their box as the error end
// does, and the window stays open. A background run ends on them exactly as before.
//
// The command-file chooser makes the last slip hard: a file picked outside the program
// directory is not run; CommandFileOutsideNote says why.
//
//   StartChosenTransfer(session);   // in place of StartTransfer from the menu
#pragma once

#include <QString>

namespace kaskom {

class Failure;
struct Session;
struct Settings;

/// True for a failure of starting the window's command file that is one of the slips above.
bool IsCommandFileSlip(const Settings& settings, const Failure& failure);

/// StartTransfer for the menu: a slip runs the error end without ending the program; every
/// other failure is raised on, to the caller's error end.
void StartChosenTransfer(Session& session);

/// The message for a chosen command file that is not in `programDir`, or an empty text when
/// it is there (links followed on both sides).
QString CommandFileOutsideNote(const QString& path, const QString& programDir);

}  // namespace kaskom
