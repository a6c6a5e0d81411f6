// RunStatusModel: the table of the last runs in the remembered program directories.
//
// One row per directory with the cells of `kaskom --status` (app/status_command.h): the
// directory, its last run's time, the command files whose log holds it, the age of each
// command file's last good run and the outcome with the error's text. The headings are the
// window's own (Czech). A row whose last run failed (a failure, a register that did not
// answer, a directory that cannot be read) has a red background and a red mark beside
// its outcome; a last run that succeeded reads green. Read-only; GUI thread only.
//
//   model.SetRows({RunStatusLineOf(directory, status, std::time(nullptr))});
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <ctime>
#include <vector>

#include "app/run_status.h"
#include "app/status_command.h"

namespace kaskom {

/// One directory's row, ready to show.
struct RunStatusLine {
    QString directory;  ///< as the remembered list names it
    StatusRow cells;
    RunOutcome outcome = RunOutcome::NeverRun;
    bool failed = false;  ///< LastRunFailed
};

/// The row of `status`, read from `directory` (a path as the list keeps it), at `now`.
RunStatusLine RunStatusLineOf(const QString& directory, DirectoryStatus status, std::time_t now);

/// The mark beside a failed outcome: a red disk with a white bar (GUI thread).
QIcon FailedMark();

class RunStatusModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<RunStatusLine> rows);
    /// Takes the row of `directory` out (nothing when there is none).
    void RemoveDirectory(const QString& directory);
    const RunStatusLine& Line(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<RunStatusLine> rows_;
    QIcon failedMark_ = FailedMark();
};

}  // namespace kaskom
