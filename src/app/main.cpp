// kaskom: the program's entry point.
//
// Runs the headless program (app/program_parts.h, app/startup.h). A run that wants a window
// or message boxes hands over to kaskom-gui when a display is there (app/handover.h).
#include <csignal>
#include <string>
#include <vector>

#include "app/handover.h"
#include "app/program_parts.h"

int main(int argc, char** argv) {
    // A message to a standard error whose reader has gone fails like any other write: the
    // run goes on and ends with its own exit code, log line and status files.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    return kaskom::RunHeadlessProgram(args, kaskom::HandOverToWindow);
}
