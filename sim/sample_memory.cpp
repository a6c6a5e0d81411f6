/*
 * Builds the sample contents of register memory: for every distinct file code of the format table
 * it makes one data set, taking the header from HeaderFitting and the expanded template from
 * SelectFormat, and fills it with FillSet. FillSet gives a few codes hand-made contents (tax
 * table, transaction texts, journal, logos, clock). Every other code is generated item by item
 * with SampleRecordDigits, which walks the template through ItemsOf. All values are hex digits of
 * bytes, kept either as one stream or as a list of records. EnsureSampleMemory fills only an empty
 * memory, stamped with the local time, and FillSampleMemory stores the status digits after the
 * files.
 */
#include "sim/sample_memory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "convert/format_selection.h"
#include "convert/format_table.h"
#include "convert/hex.h"
#include "convert/set_header.h"
#include "core/text_format.h"

namespace kaskom::sim {
namespace {

// Position in the header digits where SetCapacity writes four hex digits of capacity.
constexpr std::size_t kCapacityAt = 4;
constexpr unsigned kRecordsPerFile = 5;
// The PLU files (codes 11 and 32) get this many records, and kPluNames holds exactly this many
// names.
constexpr unsigned kPluItems = 20;
// Capacity claimed in the header of file 11, whatever its record count.
constexpr unsigned kPluCapacity = 4000;

constexpr std::array<const char*, kPluItems> kPluNames = {
    "ROHLIK",       "CHLEB KMINOVY", "MLEKO 1L",     "MASLO 250G", "JOGURT BILY",
    "EIDAM 30%",    "SUNKA VYBER",   "JABLKA",       "BANANY",     "RAJCATA",
    "BRAMBORY 2KG", "CUKR 1KG",      "MOUKA HLADKA", "VEJCE 10KS", "KAVA MLETA",
    "CAJ CERNY",    "MINERALKA",     "PIVO 0,5L",    "VINO BILE",  "COKOLADA"};

struct TextEntry {
    const char* code;  ///< the N2 field: four digits
    const char* text;
};

/// Transaction texts: the tax lines ("200x", "210x", "F31x") carry their rates.
constexpr std::array<TextEntry, 15> kTransactionTexts = {{
    {"1001", "HOTOVOST"},
    {"1002", "KARTA"},
    {"1003", "STRAVENKY"},
    {"2001", "DPH A 21%"},
    {"2002", "DPH B 15%"},
    {"2003", "DPH C 10%"},
    {"2101", "ZAKLAD 21%"},
    {"2102", "ZAKLAD 15%"},
    {"2103", "ZAKLAD 10%"},
    {"3001", "MEZISOUCET"},
    {"3002", "CELKEM"},
    {"3003", "VRACENO"},
    {"F311", "SAZBA 21%"},
    {"F312", "SAZBA 15%"},
    {"F313", "SAZBA 10%"},
}};

// One rate per tax-table line; TaxTableStream writes one line per element, so six lines, the last
// three at rate 0.
constexpr std::array<unsigned, 6> kTaxRates = {21, 15, 10, 0, 0, 0};

/// `value` as `digits` decimal digits (packed decimal shows as these hex digits).
std::string Decimal(unsigned long long value, std::size_t digits) {
    // Fills from the right and stops once the value runs out, leaving leading zeros; higher digits
    // that do not fit are dropped, e.g. Decimal(7, 3) gives "007" and Decimal(1234, 2) gives "34".
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0 && value > 0; value /= 10) {
        text[i] = static_cast<char>('0' + value % 10);
    }
    return text;
}

// Each of the first `length` characters becomes the hex of its byte; a shorter text is padded with
// spaces and a longer one is cut.
std::string TextDigits(std::string_view text, std::size_t length) {
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) {
        AppendByteHex(digits, static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
    }
    return digits;
}

// One template item: its kind letter and its size in bytes.
struct Item {
    char kind = 'C';
    std::size_t length = 0;
};

/// The items of an expanded template, in order ("C" ends it).
std::vector<Item> ItemsOf(std::string_view expanded) {
    std::vector<Item> items;
    std::size_t at = 0;
    // Each item runs up to the next '+' or ';', and the list ends at 'C' or where no separator
    // follows; e.g. "N4+T12;C" gives N of 4 and T of 12, then stops at 'C'.
    while (at < expanded.size() && expanded[at] != 'C') {
        const std::size_t end = expanded.find_first_of("+;", at);
        if (end == std::string_view::npos) break;
        Item item{expanded[at], 1};
        // A 'B' item keeps length 1 whatever follows its letter; other lengths come from at most
        // two digits after the letter, and a non-digit ends the number early.
        if (item.kind != 'B') {
            std::size_t length = 0;
            for (std::size_t i = at + 1; i < end && i < at + 3; ++i) {
                if (expanded[i] < '0' || expanded[i] > '9') break;
                length = length * 10 + static_cast<std::size_t>(expanded[i] - '0');
            }
            item.length = length;
        }
        items.push_back(item);
        at = end + 1;
    }
    return items;
}

std::string TextFor(std::string_view fileCode, unsigned record, std::size_t textIndex) {
    // PLU files take a name, cycling after 20 records; other files get a made-up text with the
    // 1-based record and text index, e.g. file "A5", record 0, text index 1 gives "TEXT A5-1-2".
    if (fileCode == "11" || fileCode == "32") return kPluNames[record % kPluNames.size()];
    return Sprintf("TEXT %s-%u-%zu", std::string(fileCode).c_str(), record + 1, textIndex + 1);
}

void SetCapacity(DataSet& set, unsigned capacity) {
    // Keeps only the low 16 bits, in four upper-case hex digits, e.g. 4000 becomes "0FA0"; the
    // header must reach past position kCapacityAt.
    set.Header.replace(kCapacityAt, 4, Sprintf("%04X", capacity & 0xFFFF));
}

std::string TaxTableStream() {
    std::string stream;
    for (std::size_t line = 0; line < kTaxRates.size(); ++line) {
        // Each line starts with its 1-based number in two digits, "01", its rate in four digits
        // and four zeros, e.g. the first line begins "01" "01" "0021" "0000".
        stream += Decimal(line + 1, 2) + "01" + Decimal(kTaxRates[line], 4) + "0000";
        stream += "0000" + Decimal(0, 8) + "0000" + Decimal(0, 6) + std::string(73 * 2, '0');
    }
    return stream;
}

std::vector<std::string> TransactionTextRecords() {
    std::vector<std::string> records;
    for (const TextEntry& entry : kTransactionTexts) {
        // The four-character code goes in as it stands, followed by 12 bytes of space-padded text.
        records.push_back(std::string(entry.code) + TextDigits(entry.text, 12));
    }
    return records;
}

/// A journal control record: receipt kind, receipt number, the marker bytes 01 02 and the
/// number of text records that follow plus one.
std::string ControlRecord(unsigned receipt, unsigned lines) {
    // E.g. receipt 2 with 4 text lines gives "01", "000002", 44 zeros, "0102" and "0005".
    return "01" + Decimal(receipt, 6) + std::string(22 * 2, '0') + "0102" +
           Sprintf("%04X", lines + 1);
}

std::vector<std::string> JournalRecords(const std::tm& now) {
    std::vector<std::string> records;
    struct Sale {
        const char* name;
        unsigned cents;
    };
    const std::array<std::array<Sale, 2>, 3> receipts = {{
        {{{"ROHLIK", 350}, {"MLEKO 1L", 2490}}},
        {{{"CHLEB KMINOVY", 3990}, {"MASLO 250G", 5490}}},
        {{{"PIVO 0,5L", 2190}, {"COKOLADA", 3290}}},
    }};
    unsigned receipt = 1;
    for (const auto& sales : receipts) {
        std::vector<std::string> lines;
        // The first text line carries the given time and the receipt's four-digit number.
        lines.push_back(Sprintf("%02d.%02d.%04d %02d:%02d   C.%04u", now.tm_mday, now.tm_mon + 1,
                                now.tm_year + 1900, now.tm_hour, now.tm_min, receipt));
        unsigned total = 0;
        for (const Sale& sale : sales) {
            lines.push_back(
                Sprintf("%-17s%8u.%02u A", sale.name, sale.cents / 100, sale.cents % 100));
            total += sale.cents;
        }
        lines.push_back(Sprintf("CELKEM            %8u.%02u", total / 100, total % 100));
        // The control record comes before its text lines; with two sales there are four lines
        // (header, two items, total), so it carries 5.
        records.push_back(ControlRecord(receipt, static_cast<unsigned>(lines.size())));
        for (const std::string& line : lines) records.push_back(TextDigits(line, 30));
        ++receipt;
    }
    return records;
}

/// A 384 x 130 dot logo: a frame and a band across the middle.
std::string LogoStream(unsigned logo) {
    // Each row is 48 bytes, eight dots to a byte, for 384 dots.
    constexpr unsigned kRows = 130;
    constexpr unsigned kRowBytes = 48;
    std::string stream;
    for (unsigned row = 0; row < kRows; ++row) {
        for (unsigned column = 0; column < kRowBytes; ++column) {
            std::uint8_t byte = 0;
            // Rows 0-1 and 128-129 are solid, and the two outer dots on each side are set in every
            // row.
            if (row < 2 || row >= kRows - 2) byte = 0xFF;
            if (column == 0) byte |= 0xC0;
            if (column == kRowBytes - 1) byte |= 0x03;
            // Rows 60 to 69 are solid in every (logo + 1)-th byte, column 0 included, so logo 1
            // (EE) fills every second byte and logo 2 (EF) every third.
            if (row >= 60 && row < 70 && column % (logo + 1) == 0) byte = 0xFF;
            AppendByteHex(stream, byte);
        }
    }
    return stream;
}

std::string ClockStream(const std::tm& now) {
    // Two digits each of the year within its century, the 1-based month and the day, then "00",
    // the hour, the minute and "00".
    return Decimal(static_cast<unsigned>(now.tm_year % 100), 2) +
           Decimal(static_cast<unsigned>(now.tm_mon + 1), 2) +
           Decimal(static_cast<unsigned>(now.tm_mday), 2) + "00" +
           Decimal(static_cast<unsigned>(now.tm_hour), 2) +
           Decimal(static_cast<unsigned>(now.tm_min), 2) + "00";
}

std::string StatusDigits(const std::tm& now) {
    // "0100", record number 1 in six digits, the current date as year, month and day, a fixed
    // eight-digit value and sixteen zeros.
    return "0100" + Decimal(1, 6) + Decimal(static_cast<unsigned>(now.tm_year % 100), 2) +
           Decimal(static_cast<unsigned>(now.tm_mon + 1), 2) +
           Decimal(static_cast<unsigned>(now.tm_mday), 2) + Decimal(42, 8) + Decimal(0, 16);
}

/// Generic contents along the template, or the file's own sample contents.
void FillSet(DataSet& set, std::string_view code, const std::string& expanded, const std::tm& now) {
    // Hand-made codes are matched first; any other code is generated as one stream when the header
    // selects stream mode, or as records otherwise.
    if (code == "D6") {
        set.Stream = TaxTableStream();
    } else if (code == "A2") {
        set.Records = TransactionTextRecords();
    } else if (code == "A0") {
        set.Records = JournalRecords(now);
    } else if (code == "EE" || code == "EF") {
        set.Stream = LogoStream(code == "EE" ? 1 : 2);
    } else if (code == "D0") {
        set.Stream = ClockStream(now);
    } else if (set.StreamMode()) {
        set.Stream = SampleRecordDigits(code, expanded, 0);
    } else {
        // PLU files get 20 records so that every name is used once; other files get 5.
        const unsigned count = code == "11" || code == "32" ? kPluItems : kRecordsPerFile;
        for (unsigned r = 0; r < count; ++r) {
            // A few descriptions cover more or fewer bytes than their sizes add up to; the
            // register always sends records of the header's length.
            std::string record = SampleRecordDigits(code, expanded, r);
            // The record is in hex digits, so it is padded with '0' or cut to twice the header's
            // record length.
            record.resize(std::size_t{set.RecordLength()} * 2, '0');
            set.Records.push_back(std::move(record));
        }
    }
    if (!set.StreamMode()) {
        const unsigned records = static_cast<unsigned>(set.Records.size());
        // Capacity is the record count but at least 50, except file 11, which claims 4000; in
        // stream mode the header keeps its fitted capacity.
        SetCapacity(set, code == "11" ? kPluCapacity : std::max(records, 50u));
    }
}

}  // namespace

std::string SampleRecordDigits(std::string_view fileCode, std::string_view expandedTemplate,
                               unsigned record) {
    std::string digits;
    // The first N item of a record carries its 1-based number; later N items of four bytes carry a
    // price, and all other N items are zeros.
    bool numbered = false;
    // Counts T and X items, so each text item of a record asks TextFor with its own index.
    std::size_t texts = 0;
    for (const Item& item : ItemsOf(expandedTemplate)) {
        switch (item.kind) {
            case 'N':
                if (!numbered) {
                    digits += Decimal(record + 1, item.length * 2);  // the record's number
                    numbered = true;
                } else if (item.length == 4) {
                    // The price grows by 10.00 per record: record 0 gives "00001990", record 2
                    // gives "00003990".
                    digits += Decimal(1990 + 1000ULL * record, 8);  // a price in hundredths
                } else {
                    digits += Decimal(0, item.length * 2);
                }
                break;
            case 'S':
                digits += Decimal(0, item.length * 2 - 1) + "0";
                break;
            case 'T':
                digits += TextDigits(TextFor(fileCode, record, texts++), item.length);
                break;
            case 'X':
                // An X item holds length - 1 bytes of text and then one zero byte.
                digits += TextDigits(TextFor(fileCode, record, texts++), item.length - 1) + "00";
                break;
            case 'B':
                digits += "00";
                break;
            default:
                // Any other kind gives 2 * length zero digits, one zero byte per byte of size.
                digits += std::string(item.length * 2, '0');
                break;  // P and the rest
        }
    }
    return digits;
}

void FillSampleMemory(RegisterMemory& memory, const std::tm& now) {
    std::vector<std::string> done;
    for (const FormatTableEntry& entry : FormatTableEntries()) {
        const std::string code(entry.FileCode);
        // A code may appear in several table entries; only its first entry builds the data set.
        if (std::find(done.begin(), done.end(), code) != done.end()) continue;
        done.push_back(code);
        const SetHeader header = HeaderFitting(entry);
        // The set starts with the fitted header's digits and no records or stream.
        DataSet set{HeaderDigits(header), {}, {}};
        FillSet(set, code, SelectFormat(header), now);
        memory.Store(code, {set});
    }
    memory.StoreStatus(StatusDigits(now));
}

bool EnsureSampleMemory(RegisterMemory& memory) {
    // A memory that already holds files is left as it is, and false is returned.
    if (!memory.Empty()) return false;
    const std::time_t clock = std::time(nullptr);
    std::tm now{};
    localtime_r(&clock, &now);
    FillSampleMemory(memory, now);
    return true;
}

}  // namespace kaskom::sim
