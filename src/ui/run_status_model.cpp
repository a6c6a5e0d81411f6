/*
 * Turns each directory's status into a row that is ready to show, and serves those rows to a Qt
 * table view. RunStatusLineOf builds each row once: its cells come from StatusRowOf and its failed
 * flag from LastRunFailed. SetRows replaces every row inside a model reset, while RemoveDirectory
 * drops a single row with a row-removal notice so the view keeps the others. For each role, data
 * derives the background, text colour, bold font and failure mark from the stored outcome and
 * failed flag. The mark is drawn once per model.
 */
#include "ui/run_status_model.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace kaskom {
namespace {

/// The headings of kStatusColumns, in the window's language.
constexpr std::array<const char*, kStatusColumns.size()> kHeadings = {
    "Adresář", "Poslední běh", "Příkazový soubor", "Poslední úspěšný běh", "Výsledek"};
// The outcome is the last column, so its index is the column count minus one: with the five
// headings that is 4.
constexpr int kOutcomeColumn = static_cast<int>(kStatusColumns.size()) - 1;

}  // namespace

QIcon FailedMark() {
    // Drawn here rather than taken from the style: the style scales its large images on
    // Qt's thread pool, which the window's tests would see as other threads' work.
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 0, 0));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setBrush(Qt::white);
    // The bar spans x 4 to 12 and y 7 to 9, so it sits centred on the disk, which spans 1 to 15 in
    // the 16-pixel square.
    painter.drawRect(QRectF(4, 7, 8, 2));
    return QIcon(mark);
}

RunStatusLine RunStatusLineOf(const QString& directory, DirectoryStatus status, std::time_t now) {
    // The cell shows the directory as the list names it, not its file-system bytes.
    status.directory = directory.toStdString();
    return {directory, StatusRowOf(status, now), status.outcome, LastRunFailed(status)};
}

void RunStatusModel::SetRows(std::vector<RunStatusLine> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void RunStatusModel::RemoveDirectory(const QString& directory) {
    // Only the first row whose directory equals `directory` exactly is removed, so the caller must
    // pass the same string form the row holds.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].directory != directory) continue;
        const int row = static_cast<int>(i);
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        return;
    }
}

int RunStatusModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children, so any valid parent reports none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RunStatusModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kStatusColumns.size());
}

QVariant RunStatusModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields an empty value instead of reaching Line, whose vector::at would
    // throw.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RunStatusLine& line = Line(index.row());
    const bool outcome = index.column() == kOutcomeColumn;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip repeats the cell, so text cut off by a narrow column can still be read
            // in full.
            return QString::fromStdString(line.cells.at(static_cast<std::size_t>(index.column())));
        case Qt::BackgroundRole:
            return line.failed ? QVariant(QColor(255, 205, 205)) : QVariant();
        case Qt::ForegroundRole:
            // Dark text on the red background whatever the desktop's theme.
            if (line.failed) return QColor(outcome ? QColor(150, 0, 0) : QColor(Qt::black));
            // Green is reached only for rows that are not failed, because failed rows already
            // returned above.
            if (outcome && line.outcome == RunOutcome::Succeeded) return QColor(0, 110, 0);
            return {};
        case Qt::FontRole: {
            if (!outcome || !line.failed) return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        case Qt::DecorationRole:
            if (!outcome || !line.failed) return {};
            return failedMark_;
        default:
            return {};
    }
}

QVariant RunStatusModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromUtf8(kHeadings.at(static_cast<std::size_t>(section)));
}

}  // namespace kaskom
