/*
 * Starts both programs: with SIGPIPE ignored, a table mode answers first, then the window entry
 * when one is given, and the headless program runs when neither returns a code.
 */
#include "app/program_main.h"

#include <csignal>
#include <cstdio>
#include <vector>

#include "app/program_parts.h"
#include "app/table_modes.h"

namespace kaskom {

int ProgramMain(int argc, char** argv, const HandOver& handOver, const WindowEntry& window) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    if (const std::optional<int> code = RunTableMode(args, 1, stderr)) return *code;
    if (window) {
        if (const std::optional<int> code = window(argc, argv, args)) return *code;
    }
    return RunHeadlessProgram(args, handOver);
}

}  // namespace kaskom
