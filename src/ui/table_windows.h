// TableWindows: the main window's open tables, and the tables opened last.
//
// Opening a data file that already has a window brings that window up instead of a second
// one. A file that cannot be read as a table is refused with a box that says why. The last
// files opened as tables are kept with QSettings ("tables/recent", newest first, at most
// kRecentTables) and offered in a menu that this fills. Before the program ends, CloseAll
// asks about each table's unsaved changes as the editor asks about its text.
//
//   TableWindows tables(session, output, mainWindow, startJob);
//   tables.Open("/dir/P_PLU.dat");
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "ui/table_window.h"

class QMenu;

namespace kaskom {

inline constexpr int kRecentTables = 8;

class TableWindows : public QObject {
    Q_OBJECT

  public:
    TableWindows(Session& session, QtOutput& output, QWidget* owner, TableJobStarter startJob);

    /// The window of `path`, opened now or already open; null (after a box) when the file
    /// cannot be read as a table.
    TableWindow* Open(const QString& path);
    /// Asks each table with unsaved changes; false when the user cancelled one.
    bool CloseAll();
    /// The open windows.
    std::vector<TableWindow*> Windows() const;
    /// The files opened last, newest first.
    static QStringList Recent();
    /// Fills `menu` with the recent files (done each time it opens).
    void FillRecentMenu(QMenu* menu);

  private:
    void Remember(const QString& path);

    Session& session_;
    QtOutput& output_;
    QWidget* owner_;
    TableJobStarter startJob_;
    std::vector<QPointer<TableWindow>> windows_;
};

}  // namespace kaskom
