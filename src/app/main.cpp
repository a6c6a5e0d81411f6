// kaskom: the program's entry point.
//
// Runs the headless program (app/program_parts.h, app/startup.h). A run that wants a window
// or message boxes hands over to kaskom-gui when a display is there (app/handover.h).
#include <string>
#include <vector>

#include "app/handover.h"
#include "app/program_parts.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return kaskom::RunHeadlessProgram(args, kaskom::HandOverToWindow);
}
