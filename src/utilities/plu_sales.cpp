#include "utilities/plu_sales.h"

#include "core/output.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "utilities/journal_line_parser.h"
#include "utilities/utility_context.h"

namespace kaskom {
namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// "5" -> "05", "12" -> "12"; nothing for anything else.
std::optional<std::string> TwoDigits(std::string_view text) {
    if (!AllDigits(text) || text.size() > 2) return std::nullopt;
    std::string digits(text.size() == 1 ? "0" : "");  // appended: "0" + std::string(...)
    digits += text;                                   // warns at -O3 (GCC bug 105329)
    return digits;
}

class SalesReader {
  public:
    SalesReader(Session& session, ProgramFile& journal, std::string_view from, std::string_view to)
        : output_(session.output), journal_(journal), from_(from), to_(to) {}

    std::vector<SalesItem> Run();

  private:
    JournalLineKind Next() { return ParseJournalLine(p_, journal_, output_); }
    bool InPeriod() const { return from_ <= p_.ReceiptKey && p_.ReceiptKey <= to_; }
    bool OpenReceipt();
    void RecordCurrentSale();

    Output& output_;
    ProgramFile& journal_;
    std::string_view from_;
    std::string_view to_;
    JournalParser p_;
    std::vector<SalesItem> items_;
};

/// Reads on to a receipt header unless a receipt is open; false at the end of the journal.
bool SalesReader::OpenReceipt() {
    while (!p_.InReceipt) {
        if (Next() == JournalLineKind::EndOfFile) return false;
    }
    return true;
}

void SalesReader::RecordCurrentSale() {
    if (!p_.HasCode) {
        RecordSale(items_, p_.Name, p_.Quantity, p_.Amount, p_.Code, false);
        p_.LastByCode = false;
        return;
    }
    RecordSale(items_, p_.Name, p_.Quantity, p_.Amount, p_.Code, true);
    p_.LastByCode = true;
    Next();  // the name line that follows the code line
}

std::vector<SalesItem> SalesReader::Run() {
    while (OpenReceipt()) {
        JournalLineKind kind = Next();
        // Every percentage line (a discount, a surcharge, several in a row) adds its amount
        // to the item recorded last; the line after them is read like any other.
        while (kind == JournalLineKind::Percent) {
            if (InPeriod()) RecordSale(items_, p_.Name, 0, p_.Amount, p_.Code, p_.LastByCode);
            kind = Next();
        }
        if (kind == JournalLineKind::EndOfFile) break;
        // Only a sale line starts a sale: SaleSeen outlives the name line of the last sale,
        // and the line after it (a receipt's end, a header) must not count that sale again.
        if (kind != JournalLineKind::Sale || !p_.SaleSeen || !InPeriod()) continue;
        // The code or name line of the sale; quantity and amount stay those of the sale.
        if (Next() == JournalLineKind::EndOfFile) break;
        RecordCurrentSale();
    }
    return std::move(items_);
}

/// The period from the dialog; nothing when the user cancelled.
std::optional<std::pair<std::string, std::string>> AskPeriod(UtilityContext& context) {
    PeriodPickers preset;
    PickersOfKey(context.salesFrom, preset.fromDate, preset.fromTime);
    PickersOfKey(context.salesTo, preset.toDate, preset.toTime);
    const PeriodAnswer answer = context.dialogs.AskPeriod(preset);
    if (answer.button == PeriodButton::WholeJournal) {
        return std::pair{std::string(kWholeJournalFrom), std::string(kWholeJournalTo)};
    }
    if (answer.button != PeriodButton::Ok) return std::nullopt;
    const PeriodPickers& p = answer.pickers;
    std::optional<std::string> from = PeriodKey(p.fromDate, p.fromTime);
    std::optional<std::string> to = PeriodKey(p.toDate, p.toTime);
    if (!from || !to) return std::nullopt;
    return std::pair{*from, *to};
}

}  // namespace

std::optional<std::string> PeriodKey(std::string_view date, std::string_view time) {
    const std::size_t dot1 = date.find('.');
    const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : date.find('.', dot1 + 1);
    const std::size_t colon = time.find(':');
    if (dot2 == std::string_view::npos || colon == std::string_view::npos) return std::nullopt;
    const std::string_view year = date.substr(dot2 + 1, 4);
    const std::string_view minute = time.substr(colon + 1, 2);
    const auto day = TwoDigits(date.substr(0, dot1));
    const auto month = TwoDigits(date.substr(dot1 + 1, dot2 - dot1 - 1));
    const auto hour = TwoDigits(time.substr(0, colon));
    if (!day || !month || !hour || year.size() != 4 || !AllDigits(year) || minute.size() != 2 ||
        !AllDigits(minute)) {
        return std::nullopt;
    }
    return std::string(year) + *month + *day + *hour + std::string(minute);
}

void PickersOfKey(std::string_view key, std::string& date, std::string& time) {
    date.clear();
    time.clear();
    if (key.size() != 12 || !AllDigits(key)) return;
    const auto number = [&](std::size_t at) { return std::stoi(std::string(key.substr(at, 2))); };
    date = Sprintf("%d.%d.%s", number(6), number(4), std::string(key.substr(0, 4)).c_str());
    time = Sprintf("%d:%s", number(8), std::string(key.substr(10, 2)).c_str());
}

std::vector<SalesItem> CollectSales(Session& session, const std::string& journal,
                                    std::string_view from, std::string_view to) {
    ProgramFile file = OpenProgramFile(session, journal, 'r', true);
    return SalesReader(session, file, from, to).Run();
}

void RegeneratePluSales(UtilityContext& context) {
    Session& session = context.session;
    const OpenFileRequest request{{{"*.TXT", "*.txt"}, {"Všechny soubory", "*.*"}},
                                  "txt",
                                  session.settings.ProgramDir,
                                  "Otevři žurnál pro regeneraci závěrky PLU"};
    const std::optional<std::string> journal = context.dialogs.ChooseFileToOpen(request);
    if (!journal) return;
    const auto period = AskPeriod(context);
    if (!period) return;
    context.salesFrom = period->first;
    context.salesTo = period->second;

    std::vector<SalesItem> items = CollectSales(session, *journal, period->first, period->second);
    if (items.empty()) return;
    ResolveNames(session, items, "P_PLU.DAT");
    const std::int32_t sum = WriteSales(session, items, "S_PLU.DAT");
    session.output.ShowMessage(
        Sprintf("Byl vytvořen soubor S_PLU.DAT.\nSoučet částek je %d.", static_cast<int>(sum)),
        MessageIcon::Information);
}

}  // namespace kaskom
