// "kaskom --plu-sales": the menu's PLU sales regeneration (utilities/plu_sales.h) for a
// period given on the command line, over one or more journal files added up in order.
//
// Writes "S_PLU.DAT" and "X_PLU.DAT" in the program directory as the menu does (nothing when
// no sale lies in the period) and prints the sales as a table: CSV with the columns "code",
// "name", "quantity", "amount" (in the journal's smallest unit), or with Json the object
// {"columns":[...],"records":[{"code":"1","name":"ROHLIK","quantity":2,"amount":3980},...]}.
// An item keyed by its code in the journal takes its name from the PLU file when
// "P_PLU.DAT" has its ".fds" beside it; an item the PLU file does not number has no code.
#pragma once

#include <string>
#include <vector>

namespace kaskom {

struct Session;

struct PluSalesRequest {
    std::vector<std::string> Journals;  ///< paths as given
    std::string From;                   ///< period keys YYYYMMDDhhmm, both included
    std::string To;
    bool Json = false;
};

/// Runs the regeneration and prints the table to `outFd`; returns 0. Raises what the menu's
/// regeneration raises (30/1 a journal or "P_PLU.DAT" that cannot be opened, 74, 100, 89).
int RunPluSales(Session& session, const PluSalesRequest& request, int outFd);

}  // namespace kaskom
