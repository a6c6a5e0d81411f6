/*
 * Sorts and filters a TableModel for display without changing the model's own row order. sort()
 * reads each model row's key for the chosen column into keys_ once. lessThan() then compares those
 * cached keys by source row, and falls back to the base comparison when a row has no cached key.
 * filterAcceptsRow() tests the trimmed filter text against one column or every column, ignoring
 * case. ShownRows() maps the rows that pass back to model rows.
 */
#include "ui/table_view.h"

#include <algorithm>

#include "ui/table_model.h"

namespace kaskom {

TableProxy::TableProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    // With dynamic sorting off, an edited cell does not move its row; the order changes only when
    // sort() is called again.
    setDynamicSortFilter(false);
}

const TableModel* TableProxy::Table() const {
    return static_cast<const TableModel*>(sourceModel());
}

void TableProxy::SetFilter(int column, const QString& text, Match match) {
    filterColumn_ = column;
    filterText_ = text.trimmed();
    match_ = match;
    invalidateFilter();
}

std::vector<int> TableProxy::ShownRows() const {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row) rows.push_back(mapToSource(index(row, 0)).row());
    // Proxy rows follow the current sort, so they are put back in model order. For example, shown
    // rows 7, 2, 5 are returned as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TableProxy::sort(int column, Qt::SortOrder order) {
    keys_.clear();
    // Column -1 (file order) leaves keys_ empty, so lessThan falls back to the base class, and the
    // base sort with -1 returns to source order.
    if (column >= 0 && Table() != nullptr) {
        const int rows = Table()->rowCount();
        keys_.reserve(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) keys_.push_back(Table()->SortKey(row, column));
    }
    QSortFilterProxyModel::sort(column, order);
}

bool TableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto l = static_cast<std::size_t>(left.row());
    const auto r = static_cast<std::size_t>(right.row());
    if (l < keys_.size() && r < keys_.size()) {
        // Keys that cannot be ordered against each other compare as not less.
        return QVariant::compare(keys_[l], keys_[r]) == QPartialOrdering::Less;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

bool TableProxy::filterAcceptsRow(int row, const QModelIndex& parent) const {
    if (filterText_.isEmpty()) return true;
    const QAbstractItemModel* model = sourceModel();
    const auto accepts = [&](int column) {
        const QString cell = model->index(row, column, parent).data().toString();
        return match_ == Equals ? cell.compare(filterText_, Qt::CaseInsensitive) == 0
                                : cell.contains(filterText_, Qt::CaseInsensitive);
    };
    if (filterColumn_ >= 0) return accepts(filterColumn_);
    for (int column = 0; column < model->columnCount(parent); ++column) {
        if (accepts(column)) return true;
    }
    return false;
}

}  // namespace kaskom
