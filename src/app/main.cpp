// kaskom: the program's entry point.
//
// Runs the headless program (app/program_main.h). A run that wants a window or message
// boxes hands over to kaskom-gui when a display is there (app/handover.h).
#include "app/handover.h"
#include "app/program_main.h"

int main(int argc, char** argv) {
    return kaskom::ProgramMain(argc, argv, kaskom::HandOverToWindow);
}
