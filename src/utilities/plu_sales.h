// RegeneratePluSales: the menu action "Regeneruj závěrku PLU".
//
// Rebuilds the PLU sales of a period from a journal file: asks for the journal and the
// period (dialog "Regenerace uzávěrky"), reads every receipt whose key (YYYYMMDDhhmm of
// its header) lies in the period with the journal line parser, adds up each sold item
// (sales_list.h), numbers the items found only by name from "P_PLU.DAT" and writes
// "S_PLU.DAT" and "X_PLU.DAT". No serial traffic. The period is kept in the context for
// the next run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/sales_list.h"
#include "utilities/utility_dialogs.h"

namespace kaskom {

struct Session;
struct UtilityContext;

/// The keys of "Celý žurnál".
inline constexpr std::string_view kWholeJournalFrom = "00000000000";
inline constexpr std::string_view kWholeJournalTo = "99999999999";

/// The key YYYYMMDDhhmm of a date picker's text "day.month.year" and a time picker's text
/// "hour:minute" (day, month and hour of one or two digits); nothing when the texts do not
/// have that form.
std::optional<std::string> PeriodKey(std::string_view date, std::string_view time);

/// The picker texts ("5.12.2026", "9:07") of a key; empty texts for a key that is not a
/// date (the whole journal, or none yet).
void PickersOfKey(std::string_view key, std::string& date, std::string& time);

/// The sales of the receipts of `journal` (a full path) whose keys lie between `from` and
/// `to` (compared as text, both included). Raises 30/1 when the journal cannot be opened,
/// and what the line parser and RecordSale raise.
std::vector<SalesItem> CollectSales(Session& session, const std::string& journal,
                                    std::string_view from, std::string_view to);

/// The menu action. Shows "Byl vytvořen soubor S_PLU.DAT.\nSoučet částek je %d." after
/// writing the files; writes and shows nothing when no sale lies in the period.
void RegeneratePluSales(UtilityContext& context);

}  // namespace kaskom
