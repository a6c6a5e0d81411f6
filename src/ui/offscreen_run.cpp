/*
 * Sets the platform and config environment, then builds a QApplication with the program's names
 * and runs the body inside it.
 */
#include "ui/offscreen_run.h"

#include <stdlib.h>

#include <QApplication>

namespace kaskom {

int RunOffscreen(int& argc, char** argv, const std::string& configDir,
                 const std::function<int()>& body) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    // Both variables are set before the application is built, since Qt reads them when it starts.
    const QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("kaskom");
    QCoreApplication::setApplicationName("kaskom-gui");
    return body();
}

}  // namespace kaskom
