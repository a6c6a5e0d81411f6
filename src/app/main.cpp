// kaskom: the program's entry point.
//
// Runs the headless program (app/program_parts.h, app/startup.h). A run that wants a window
// or message boxes hands over to kaskom-gui when a display is there (app/handover.h).
// "--verify-journal FILE..." only checks journal files and touches nothing else; "--export",
// "--import" and "--plu-sales" are the table modes (app/table_modes.h).
#include <csignal>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/handover.h"
#include "app/program_parts.h"
#include "app/table_modes.h"
#include "utilities/journal_check.h"

int main(int argc, char** argv) {
    // A message to a standard error whose reader has gone fails like any other write: the
    // run goes on and ends with its own exit code, log line and status files.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() > 1 && args[1] == "--verify-journal") {
        if (args.size() == 2) {
            std::fputs("kaskom: --verify-journal needs one or more journal files\n", stderr);
            return 2;
        }
        return kaskom::RunVerifyJournal(std::span(args).subspan(2), stdout, stderr);
    }
    if (const std::optional<int> code = kaskom::RunTableMode(args, 1, stderr)) return *code;
    return kaskom::RunHeadlessProgram(args, kaskom::HandOverToWindow);
}
