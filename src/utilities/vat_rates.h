// ChangeVatRates: changes the two VAT rates programmed in the register.
//
// Reads the transaction texts ("trntxtu.cmx" -> P_TRNTX.DAT) and the tax table ("taxu.cmx"
// -> P_TAX.DAT), replaces the old two-digit rates by the new ones in the lines that carry
// them (edited copies P_TRNTX2.DAT and P_TAX2.DAT, then copied over the originals) and sends
// both back ("taxd.cmx", "trntxtd.cmx"). The window calls it with 14 -> 15 and 20 -> 21
// when Shift is held on "Datum a čas".
#pragma once

#include <string>
#include <string_view>

namespace kaskom {

struct UtilityContext;

struct VatRates {
    int oldLow = 14;
    int newLow = 15;
    int oldHigh = 20;
    int newHigh = 21;
};

/// The transaction-text line with the rates replaced: lines starting "200", "210" or "F31"
/// followed by a digit 1 to 6, in the 12 positions from the first double quote on.
std::string EditTransactionTextLine(std::string_view line, const VatRates& rates);

/// The tax-table line with the rates replaced in its characters 9 and 10.
std::string EditTaxLine(std::string_view line, const VatRates& rates);

/// The whole files: every transaction-text line (edited where it carries rates), and the
/// first six tax-table lines. Lines are those ended by LF, at most 1024 bytes.
std::string EditTransactionTexts(std::string_view file, const VatRates& rates);
std::string EditTaxTable(std::string_view file, const VatRates& rates);

/// The action. Returns 0 when the files could be edited (sent or not), 1 when a file could
/// not be opened ("Chyba při otevírání souboru") or a read failed. Raises 109/2 when a read
/// times out, and what replacing the files raises.
int ChangeVatRates(UtilityContext& context, const VatRates& rates);

}  // namespace kaskom
