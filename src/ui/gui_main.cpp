// kaskom-gui: the program with its window.
//
// The same start as kaskom (app/program_main.h): a run that asks for no window, or that finds
// no display, runs as kaskom does, so that kaskom-gui started directly behaves like the
// hand-over from kaskom.
//
// KASKOM_GUI_QUIT_AFTER_PAINT=1 ends the program (exit code 0) once the window has painted
// its status screen for the first time: the start-up benchmark measures that.
#include <QApplication>
#include <QEvent>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/program_main.h"
#include "app/program_parts.h"
#include "core/session.h"
#include "ui/czech_translations.h"
#include "ui/main_window.h"
#include "ui/qt_output.h"
#include "ui/terminal_view.h"
#include "ui/window_program.h"

namespace {

/// Ends the event loop after the first paint of the object it watches.
class QuitAfterPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

/// The window part of the program; nothing when this run opens no window.
std::optional<int> RunWithWindow(int argc, char** argv, std::span<const std::string> args) {
    if (!kaskom::WindowRunWanted(args)) return std::nullopt;
    QApplication app(argc, argv);
    // The window's size and place are kept in ~/.config/kaskom/kaskom-gui.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("kaskom"));
    QCoreApplication::setApplicationName(QStringLiteral("kaskom-gui"));
    kaskom::InstallCzechTranslations(app);
    kaskom::QtOutput output;
    kaskom::Session session(output);
    kaskom::PlugInLinks(session);
    QuitAfterPaint quitAfterPaint;
    const char* bench = std::getenv("KASKOM_GUI_QUIT_AFTER_PAINT");
    const bool quitEarly = bench != nullptr && std::string(bench) == "1";
    return kaskom::RunWindowProgram(session, output, args, kaskom::ProgramActions(),
                                    [&](kaskom::MainWindow& window) {
                                        if (quitEarly) {
                                            window.Terminal()->installEventFilter(&quitAfterPaint);
                                        }
                                    });
}

}  // namespace

int main(int argc, char** argv) {
    return kaskom::ProgramMain(argc, argv, {}, RunWithWindow);
}
