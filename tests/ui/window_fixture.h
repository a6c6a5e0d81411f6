// A main window on a fresh session whose program directory is a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "box_watcher.h"
#include "core/session.h"
#include "support/temp_dir.h"
#include "ui/editor.h"
#include "ui/main_window.h"
#include "ui/qt_output.h"

namespace kaskom::test {

class WindowTest : public ::testing::Test {
  protected:
    WindowTest() : session(output) {
        session.settings.ProgramDir = dir.Prefix();
        window = std::make_unique<MainWindow>(session, output);
        // Choosers answer with the path the test set.
        window->SetFileChooser([this](QWidget*, const FileChoice&) { return chosen; });
        window->show();
        window->activateWindow();  // shortcuts reach the active window only
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    ~WindowTest() override {
        window.reset();
        output.Close();
    }

    QString Path(const char* name) const { return QString::fromStdString((dir / name).string()); }

    TempDir dir;
    QtOutput output;
    Session session;
    std::unique_ptr<MainWindow> window;
    BoxWatcher boxes;
    QString chosen;
};

}  // namespace kaskom::test
