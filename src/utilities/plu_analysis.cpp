/*
 * Parses format-description lines of fds.dat into numbered hexadecimal fields and reports the PLU
 * file's price layout and capacity. AnalysePlu first fetches fds.dat from the register.
 * FindFormatLine then scans that file line by line for the "/HDR1/11" prefix and hands the rest of
 * the line to ParseFormatLine. ParseFormatLine reads eight fixed-width fields, then up to 79
 * comma-separated ones, and adds field 8 and every later field into recordLength.
 */
#include "utilities/plu_analysis.h"

#include <string>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/output.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "utilities/builtin_transfer.h"
#include "utilities/utility_context.h"
#include "utilities/utility_files.h"

namespace kaskom {
namespace {

/// Lines of fds.dat are read in pieces of at most this many characters.
constexpr std::size_t kMaxFdsLine = 274;
// Widths of fields 1 to 8, in hex digits; each of these fields must be followed by a comma. For
// example, field 3 has four digits.
constexpr std::size_t kFixedWidths[] = {2, 2, 4, 2, 4, 2, 2, 2};
constexpr std::size_t kFields = 87;
constexpr std::size_t kMaxFieldWidth = 3;

// Builds the value four bits per digit and accepts either case. An empty view gives 0, and more
// than eight digits shift the top ones out. Any character that is not a hex digit raises
// kErrNotHex.
std::uint32_t HexValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        int nibble = -1;
        if (c >= '0' && c <= '9') nibble = c - '0';
        if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        if (nibble < 0) RaiseError(kErrNotHex, 1);
        value = value << 4 | static_cast<std::uint32_t>(nibble);
    }
    return value;
}

}  // namespace

FormatLine ParseFormatLine(std::string_view text) {
    FormatLine line;
    std::size_t at = 0;
    for (std::size_t field = 1; field <= 8; ++field) {
        const std::size_t width = kFixedWidths[field - 1];
        // The comma test also catches a line that is too short for the field: when at + width
        // reaches the end, the error is 21 to 28 for fields 1 to 8.
        if (at + width >= text.size() || text[at + width] != ',') {
            RaiseError(kErrFdsContent, static_cast<std::uint32_t>(20 + field));
        }
        line.fields[field] = HexValue(text.substr(at, width));
        at += width + 1;
    }
    line.recordLength = line.fields[8];
    // From field 9 on, the loop stops when the text runs out, and the fields not reached stay 0. A
    // trailing comma ends parsing because at then equals size. An empty field between two commas
    // parses as 0.
    for (std::size_t field = 9; field <= kFields && at < text.size(); ++field) {
        // find gives npos when no comma is left; min turns that into the line's end, so the last
        // field takes the rest of the line.
        const std::size_t end = std::min(text.find(',', at), text.size());
        if (end - at > kMaxFieldWidth) RaiseError(kErrFdsContent, 29);
        line.fields[field] = HexValue(text.substr(at, end - at));
        line.recordLength += line.fields[field];
        at = end + 1;
    }
    return line;
}

std::optional<FormatLine> FindFormatLine(Session& session, std::string_view recordType) {
    ProgramFile fds = OpenProgramFile(session, "fds.dat", 'r');
    const std::string prefix = "/HDR1/" + std::string(recordType);
    std::string line;
    while (NextTextLine(fds, line, kMaxFdsLine)) {
        if (line.starts_with(prefix)) return ParseFormatLine(std::string_view(line).substr(6));
    }
    return std::nullopt;
}

void AnalysePlu(UtilityContext& context) {
    Session& session = context.session;
    if (RunUtilityRead(context, "fdsu.cmx") == TransferOutcome::Failed) return;
    // Without the PLU description there is no price layout to report.
    const std::optional<FormatLine> plu = FindFormatLine(session, "11");
    // A missing line gives layout 0, which raises the same error as a wrong layout, so plu is
    // never dereferenced empty below.
    const std::uint32_t layout = plu ? plu->fields[11] : 0;
    if (layout != 4 && layout != 8) RaiseError(kErrFdsWorkFormat, 7);
    // Layout 4 means one price per PLU, and 8 means two.
    const int prices = layout == 4 ? 1 : 2;
    session.output.PrintStatus(
        Sprintf("\rSoubor PLU má %d %s. \rDélka názvu je %d znaků (jako vždy :-)", prices,
                prices == 1 ? "cenu" : "ceny", 16),
        false);
    session.output.PrintStatus(
        Sprintf("\rV paměti je místo pro %u PLU. \r", static_cast<unsigned>(plu->fields[3])),
        false);
}

}  // namespace kaskom
