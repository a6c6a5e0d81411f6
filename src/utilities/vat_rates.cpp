/*
 * Changes the two VAT rates kept in the register. ChangeVatRates reads the transaction texts and
 * the tax table through utility transfers, loads the data files those reads leave, rewrites the
 * two-digit rates and sends both tables back. The line editors are plain string functions fed
 * piece by piece by ForEachLine, so they work without a register. ReplaceRateAt is the one place a
 * rate is matched, always as two zero-padded digits.
 */
#include "utilities/vat_rates.h"

#include <optional>

#include "core/output.h"
#include "core/session.h"
#include "core/text_format.h"
#include "utilities/builtin_transfer.h"
#include "utilities/utility_context.h"
#include "utilities/utility_files.h"

namespace kaskom {
namespace {

/// Longest line read at once; a longer one is read in pieces.
constexpr std::size_t kMaxLine = 1024;
/// Largest data file read for editing.
constexpr std::size_t kMaxDataFile = 16 * 1024 * 1024;
// Windows overlap and each spans two characters, so they cover the quote and the 12 characters
// after it.
constexpr std::size_t kRatePositions = 12;
// Only this many tax-table lines reach the output; later lines are dropped.
constexpr int kTaxLines = 6;

/// Replaces the two characters at `at` when they are the old low rate, then when they are
/// the old high rate.
void ReplaceRateAt(std::string& line, std::size_t at, const VatRates& rates) {
    // A window running past the end leaves the line unchanged.
    if (at + 1 >= line.size()) return;
    // The "%02d" padding matches a rate 5 as "05".
    const std::string oldLow = Sprintf("%02d", rates.oldLow);
    const std::string oldHigh = Sprintf("%02d", rates.oldHigh);
    if (line.compare(at, 2, oldLow) == 0) line.replace(at, 2, Sprintf("%02d", rates.newLow));
    if (line.compare(at, 2, oldHigh) == 0) line.replace(at, 2, Sprintf("%02d", rates.newHigh));
}

template <class EachLine>
void ForEachLine(std::string_view file, EachLine each) {
    while (!file.empty()) {
        // With no LF left, find gives npos and the minimum makes the piece the whole rest;
        // otherwise the piece keeps its LF.
        std::size_t end = std::min(file.find('\n'), file.size() - 1) + 1;
        // A 3000-byte line with no LF comes as pieces of 1024, 1024 and 952 bytes, each edited as
        // a line of its own.
        end = std::min(end, kMaxLine);
        if (!each(file.substr(0, end))) return;
        file.remove_prefix(end);
    }
}

std::optional<std::string> ReadDataFile(const UtilityContext& context, std::string_view name) {
    // Reads at most kMaxDataFile bytes; a file that cannot be opened gives nothing, which
    // ChangeVatRates reports as an open error.
    return ReadFileBounded(UtilityFilePath(context.session, name), kMaxDataFile);
}

/// Sends with one built-in file; a job that ended without completing says so in `failed`.
TransferOutcome SendBack(UtilityContext& context, std::string_view commandFile,
                         std::string_view failed) {
    const TransferOutcome outcome = RunUtilityTransfer(context, commandFile);
    // Only NotCompleted is reported here; Failed goes back to the caller, which stops on it.
    if (outcome == TransferOutcome::NotCompleted) {
        context.session.output.ShowMessage(failed, MessageIcon::Exclamation);
    }
    return outcome;
}

/// Both reads; false when one did not complete.
std::optional<bool> ReadTextsAndTax(UtilityContext& context) {
    TransferOutcome outcome = RunUtilityRead(context, "trntxtu.cmx");
    // The tax table is read only after the texts read completed.
    if (outcome == TransferOutcome::Completed) outcome = RunUtilityRead(context, "taxu.cmx");
    // nullopt for a failed read, false when a read did not complete, true when both completed.
    if (outcome == TransferOutcome::Failed) return std::nullopt;
    return outcome == TransferOutcome::Completed;
}

}  // namespace

std::string EditTransactionTextLine(std::string_view line, const VatRates& rates) {
    std::string edited(line);
    const std::string_view kind = line.substr(0, 3);
    const bool carriesRates = (kind == "200" || kind == "210" || kind == "F31") &&
                              line.size() > 3 && line[3] >= '1' && line[3] <= '6';
    const std::size_t quote = line.find('"');
    // Example: "2003,\"20\"" has kind "200", digit 3 and a quote at 5; the window at 6 finds "20"
    // and gives "2003,\"21\"".
    if (!carriesRates || quote == std::string_view::npos) return edited;
    for (std::size_t at = quote; at < quote + kRatePositions; ++at)
        ReplaceRateAt(edited, at, rates);
    return edited;
}

std::string EditTaxLine(std::string_view line, const VatRates& rates) {
    std::string edited(line);
    // Indices 8 and 9; a line shorter than ten characters stays as it is.
    ReplaceRateAt(edited, 8, rates);
    return edited;
}

std::string EditTransactionTexts(std::string_view file, const VatRates& rates) {
    std::string out;
    ForEachLine(file, [&](std::string_view line) {
        out += EditTransactionTextLine(line, rates);
        return true;
    });
    return out;
}

std::string EditTaxTable(std::string_view file, const VatRates& rates) {
    std::string out;
    int lines = 0;
    ForEachLine(file, [&](std::string_view line) {
        out += EditTaxLine(line, rates);
        return ++lines < kTaxLines;
    });
    return out;
}

int ChangeVatRates(UtilityContext& context, const VatRates& rates) {
    Session& session = context.session;
    context.findRegister(session);
    const std::optional<bool> read = ReadTextsAndTax(context);
    if (!read) return 1;  // a read failed: its error end has run
    std::optional<std::string> texts, tax;
    // An incomplete read leaves texts empty, so it ends below like a file that could not be
    // opened.
    if (*read) texts = ReadDataFile(context, "P_TRNTX.DAT");
    if (texts) tax = ReadDataFile(context, "P_TAX.DAT");
    if (!texts || !tax) {
        session.output.ShowMessage("Chyba při otevírání souboru", MessageIcon::Exclamation);
        return 1;
    }
    const std::string editedTexts = EditTransactionTexts(*texts, rates);
    const std::string editedTax = EditTaxTable(*tax, rates);
    // The copies are written first, so when one of them raises, both originals still hold what was
    // read.
    ReplaceUtilityFile(session, "P_TRNTX2.DAT", editedTexts);
    ReplaceUtilityFile(session, "P_TAX2.DAT", editedTax);
    ReplaceUtilityFile(session, "P_TAX.DAT", editedTax);
    ReplaceUtilityFile(session, "P_TRNTX.DAT", editedTexts);

    // Tax goes first; a failed send returns 0 at once and the texts are not sent.
    const TransferOutcome taxSent = SendBack(context, "taxd.cmx", "Nahrání DPH se nepodařilo :-(");
    if (taxSent == TransferOutcome::Failed) return 0;
    const TransferOutcome textsSent =
        SendBack(context, "trntxtd.cmx", "Nahrání textů se nepodařilo :-(");
    if (textsSent == TransferOutcome::Failed) return 0;
    // Anything short of two completed sends gives the message that the edited files wait on disk.
    if (taxSent == TransferOutcome::Completed && textsSent == TransferOutcome::Completed) {
        session.output.ShowMessage(
            Sprintf("DPH v kase je upraveno na %d a %d%%.", rates.newLow, rates.newHigh),
            MessageIcon::Information);
    } else {
        session.output.ShowMessage(
            "DPH se nepodařilo nahrát :-( \r\nSoubory jsou ale připravené k nahrání :-)",
            MessageIcon::Exclamation);
    }
    return 0;
}

}  // namespace kaskom
