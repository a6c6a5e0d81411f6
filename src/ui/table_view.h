// TableProxy: the table window's view of a TableModel, sorted and filtered for looking only.
//
// Clicking a column header sorts the view; the file's order (the model's) changes only when
// the user edits it, and "Původní pořadí" shows the file's order again. A sort stays as it
// was sorted while cells change (no row jumps away under the cursor). Sorting reads each
// row's key once: 60,001 records sort in a moment. The filter keeps rows whose cell in one
// column (or in any column) contains a text, or equals it; what the filter shows is also
// what a change by range may be applied to ("a department's prices").
//
//   TableProxy proxy;  proxy.setSourceModel(&model);
//   proxy.SetFilter(department, QStringLiteral("3"), TableProxy::Equals);
#pragma once

#include <QSortFilterProxyModel>
#include <vector>

namespace kaskom {

class TableModel;

class TableProxy : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    enum Match { Contains, Equals };
    explicit TableProxy(QObject* parent = nullptr);

    /// Keeps rows whose `column` (-1: any column) matches `text`; an empty text keeps all.
    void SetFilter(int column, const QString& text, Match match);
    bool Filtered() const { return !filterText_.isEmpty(); }
    /// The model rows the view shows now, in the model's order.
    std::vector<int> ShownRows() const;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

  private:
    const TableModel* Table() const;

    int filterColumn_ = -1;
    QString filterText_;
    Match match_ = Contains;
    std::vector<QVariant> keys_;  ///< the sort column's key of every model row
};

}  // namespace kaskom
