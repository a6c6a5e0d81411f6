// kaskom-gui: the program with its window.
//
// A run that asks for no window, or that finds no display, runs as kaskom does, so that
// kaskom-gui started directly behaves like the hand-over from kaskom.
#include <QApplication>
#include <string>
#include <vector>

#include "app/program_parts.h"
#include "core/session.h"
#include "ui/qt_output.h"
#include "ui/window_program.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (!kaskom::WindowRunWanted(args)) return kaskom::RunHeadlessProgram(args);
    QApplication app(argc, argv);
    kaskom::QtOutput output;
    kaskom::Session session(output);
    kaskom::PlugInLinks(session);
    return kaskom::RunWindowProgram(session, output, args, kaskom::ProgramActions());
}
