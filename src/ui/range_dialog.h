// RangeDialog: asks what a change by range does ("Hromadná změna").
//
// The user picks the rows (the selected ones, or those the filter shows), the column, and
// the change: set the column to a value, add an amount (a minus lowers), or add a
// percentage, whose result is rounded to the chosen multiple ("Zaokrouhlit na násobky"),
// halves away from zero. OK stays disabled until the value reads as the change needs.
//
//   std::optional<RangeRequest> asked = AskRange(parent, columnNames, numberColumns,
//                                                selected, shown, filtered);
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "ui/range_change.h"

class QWidget;

namespace kaskom {

struct RangeRequest {
    bool filteredRows = false;  ///< the rows the filter shows, not the selected ones
    int column = 0;
    RangeChange change;
};

/// The rounding steps offered for a percentage.
inline constexpr std::int64_t kRoundingSteps[] = {1, 10, 50, 100, 1000};

/// What the dialog offers: the columns, which of them hold numbers, and how many rows each
/// choice covers (`filtered`: whether a filter is set at all).
struct RangeOffer {
    QStringList columns;
    std::vector<bool> numberColumns;
    int currentColumn = 0;
    int selectedRows = 0;
    int shownRows = 0;
    bool filtered = false;
};

/// Shows the dialog; nothing when cancelled.
std::optional<RangeRequest> AskRange(QWidget* parent, const RangeOffer& offer);

/// The change a filled-in dialog stands for: `kind` 0 set, 1 amount, 2 percentage. Nothing
/// when `value` does not read as that kind needs.
std::optional<RangeChange> RangeChangeFrom(int kind, const QString& value, std::int64_t step);

}  // namespace kaskom
