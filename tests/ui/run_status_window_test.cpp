// The run-status window: the last runs in the program directories the window remembers.
//
// Three directories written by hand as runs leave them (one whose last run succeeded, one
// whose last run failed, one never run) and the rows they give, with the cells written out
// here; the list of directories kept across a restart of the window, and one removed.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <memory>

#include "box_watcher.h"
#include "core/session.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/qt_output.h"
#include "ui/run_status_model.h"
#include "ui/run_status_window.h"
#include "ui/status_directories.h"

namespace kaskom::test {
namespace {

/// One start of the window in `programDir`; the directory chooser answers `chosen`.
struct RunningWindow {
    explicit RunningWindow(const std::string& programDir) : session(output) {
        session.settings.ProgramDir = programDir;
        window = std::make_unique<MainWindow>(session, output);
        window->SetFileChooser([this](QWidget*, const FileChoice& choice) {
            EXPECT_EQ(choice.kind, FileChoice::Directory);
            return chosen;
        });
        window->show();
    }
    ~RunningWindow() {
        window.reset();
        output.Close();
    }

    QtOutput output;
    Session session;
    std::unique_ptr<MainWindow> window;
    QString chosen;
};

class RunStatusWindowTest : public ::testing::Test {
  protected:
    RunStatusWindowTest() {
        QSettings().remove(QStringLiteral("status/directories"));
        for (const char* name : {"ok", "failed", "never"}) {
            std::filesystem::create_directory(root / name);
        }
        // ok: this evening's run of day.cmd went well.
        Write("ok/day.cmd", "000001,1,7,1,shop\r\n/10-00/;P_TIME\r\n");
        Write("ok/shop.log", "10-12-2026,18:05,00,000001,/10-00/;1,0000\r\n");
        Write("ok/err", "0");
        // failed: last night's first command failed; the night before went well.
        Write("failed/night.cmd", "000001,2,7,1,era\r\n/20-00/D6/;P_TAX\r\n/10-00/;P_TIME\r\n");
        Write("failed/era.log",
              "09-12-2026,02:00,00,000001,/20-00/D6/;2,0000\r\n"
              "09-12-2026,02:01,00,000001,/10-00/;2,0000\r\n"
              "10-12-2026,02:00,38,000001,/20-00/D6/;2,0002\r\n");
        Write("failed/err", "1");
        // never: a command file, nothing else.
        Write("never/night.cmd", "000001,1,7,1,era\r\n/10-00/;P_TIME\r\n");
    }

    void Write(const std::string& name, const std::string& bytes) const {
        WriteFile(root / name, bytes);
    }
    QString Dir(const char* name) const { return QString::fromStdString((root / name).string()); }

    /// Opens the window through its menu entry, counting ages from 10 December 2026, 20:35.
    static RunStatusWindow* Open(MainWindow& window) {
        window.Action(QStringLiteral("runStatus"))->trigger();
        auto* status = window.findChild<RunStatusWindow*>();
        EXPECT_NE(status, nullptr);
        if (status == nullptr) return nullptr;
        EXPECT_TRUE(status->isVisible());
        status->SetClock([] { return LogTime{2026, 12, 10, 20, 35}.Seconds(); });
        return status;
    }

    /// Reads again and waits until the table shows that read.
    static void Reread(RunStatusWindow& status) {
        QSignalSpy read(&status, &RunStatusWindow::Refreshed);
        status.Refresh();
        ASSERT_TRUE(read.wait(30000));
    }

    static void Click(RunStatusWindow& status, const char* button) {
        auto* push = status.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(push, nullptr) << button;
        push->click();
    }

    /// The cells of the table as shown.
    static std::vector<QStringList> Rows(const RunStatusWindow& status) {
        const QAbstractItemModel& model = *status.Table()->model();
        std::vector<QStringList> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column) {
                cells.append(model.index(row, column).data().toString());
            }
            rows.push_back(cells);
        }
        return rows;
    }

    TempDir root;
    BoxWatcher boxes;
};

TEST_F(RunStatusWindowTest, ThreeDirectoriesGiveTheirRows) {
    // Started in "never" (the program directory as the command line gives it, with its "/"),
    // then "ok" and "failed" added through the directory chooser: most recent first.
    RunningWindow start((root / "never").string() + "/");
    RunStatusWindow* status = Open(*start.window);
    ASSERT_NE(status, nullptr);
    for (const char* name : {"ok", "failed"}) {
        start.chosen = Dir(name);
        Click(*status, "addDirectory");
    }
    Reread(*status);
    const std::vector<QStringList> expected = {
        {Dir("failed"), "2026-12-10 02:00", "night.cmd", "night.cmd 1 d 18 h ago",
         "failed at /20-00/D6/: error 38, place 2: Pokladna se nehlasi"},
        {Dir("ok"), "2026-12-10 18:05", "day.cmd", "day.cmd 2 h 30 min ago", "ok"},
        {Dir("never"), "-", "-", "night.cmd never", "never run"},
    };
    EXPECT_EQ(Rows(*status), expected);
    const QAbstractItemModel& model = *status->Table()->model();
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Adresář"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Výsledek"));
    // The failed run is marked on its whole row, with a sign beside its outcome; the others
    // are not.
    EXPECT_TRUE(model.index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model.index(0, 4).data(Qt::DecorationRole).isValid());
    for (const int row : {1, 2}) {
        EXPECT_FALSE(model.index(row, 0).data(Qt::BackgroundRole).isValid()) << row;
        EXPECT_FALSE(model.index(row, 4).data(Qt::DecorationRole).isValid()) << row;
    }
    // Read-only.
    EXPECT_FALSE(model.flags(model.index(0, 4)) & Qt::ItemIsEditable);
    // Reading took no lock and wrote nothing.
    for (const char* name : {"ok", "failed", "never"}) {
        EXPECT_FALSE(std::filesystem::exists(root / name / "kaskom.lock")) << name;
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('\n').toStdString();
}

TEST_F(RunStatusWindowTest, TheListSurvivesARestartAndARemovedDirectoryIsGone) {
    {
        RunningWindow first((root / "never").string());
        RunStatusWindow* status = Open(*first.window);
        ASSERT_NE(status, nullptr);
        first.chosen = Dir("failed");
        Click(*status, "addDirectory");
        first.chosen.clear();  // a cancelled chooser adds nothing
        Click(*status, "addDirectory");
    }
    // The second start runs in "ok", which comes first; the others stay.
    {
        RunningWindow second((root / "ok").string());
        RunStatusWindow* status = Open(*second.window);
        ASSERT_NE(status, nullptr);
        Reread(*status);
        std::vector<QStringList> rows = Rows(*status);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][0], Dir("ok"));
        EXPECT_EQ(rows[1][0], Dir("failed"));
        EXPECT_EQ(rows[2][0], Dir("never"));
        // "failed" selected and removed: gone from the table and from the list.
        status->Table()->selectRow(1);
        Click(*status, "removeDirectory");
        rows = Rows(*status);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0], Dir("ok"));
        EXPECT_EQ(rows[1][0], Dir("never"));
    }
    RunningWindow third((root / "never").string());
    RunStatusWindow* status = Open(*third.window);
    ASSERT_NE(status, nullptr);
    Reread(*status);
    const std::vector<QStringList> rows = Rows(*status);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], Dir("never"));
    EXPECT_EQ(rows[1][0], Dir("ok"));
}

TEST_F(RunStatusWindowTest, TheListIsBoundedMostRecentFirst) {
    for (int i = 0; i < kRememberedDirectories + 4; ++i) {
        RememberDirectory(QStringLiteral("/srv/shop%1").arg(i));
    }
    RememberDirectory(QStringLiteral("/srv/./shop10/"));  // the same directory moves up
    QStringList expected = {QStringLiteral("/srv/shop10")};
    for (int i = kRememberedDirectories + 3; expected.size() < kRememberedDirectories; --i) {
        if (i != 10) expected.append(QStringLiteral("/srv/shop%1").arg(i));
    }
    EXPECT_EQ(RememberedDirectories(), expected);
    ForgetDirectory(QStringLiteral("/srv/shop10/"));
    expected.removeFirst();
    EXPECT_EQ(RememberedDirectories(), expected);
}

}  // namespace
}  // namespace kaskom::test
