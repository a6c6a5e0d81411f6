/*
 * Fills and reads back the fields of the port, speed and terminal dialog. ReadDialogPresets starts
 * from the values in Settings through LastSetFields, then overrides them from the first line of
 * "timd.cmx" when that file opens, raising when its size is outside 22 to 48 bytes.
 * AcceptDialogFields writes the chosen fields back to Settings. It clamps the terminal number and
 * skips a port or speed out of range, so those settings keep their earlier values.
 */
#include "jobs/link_dialog_fields.h"

#include <string_view>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "jobs/serial_header_fields.h"
#include "link/speed_table.h"

namespace kaskom {
namespace {

// Checked against the file's size before anything is read.
constexpr std::uint64_t kShortestPresetFile = 22;
constexpr std::uint64_t kLongestPresetFile = 48;
// Only this much of the file is searched for the end of the header line.
constexpr std::size_t kLongestHeader = 254;

// Only the five speeds the dialog lists are taken; any other code leaves the preset as it was.
bool IsDialogSpeedCode(char code) {
    return code >= '4' && code <= '8';
}

/// The terminal field read as a signed number: spaces around it are allowed; any other
/// text that is not a number counts as 0.
long long TerminalFieldValue(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        // Digits after the value reaches 1000000 are still checked but no longer added, so
        // "99999999" gives 9999999 instead of overflowing.
        if (value < 1000000) value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

DialogFields LastSetFields(const Settings& settings) {
    DialogFields fields;
    if (settings.PortNumber >= 1 && settings.PortNumber <= kHighestPort) {
        fields.PortNumber = settings.PortNumber;
    }
    const std::optional<char> code = SpeedCodeOfBaudRate(settings.BaudRate);
    if (code && IsDialogSpeedCode(*code)) fields.SpeedCode = *code;
    // Zero-padded to six digits: terminal 1 becomes "000001".
    fields.TerminalText = Sprintf("%06u", settings.TerminalNumber);
    return fields;
}

/// Takes terminal, port and speed from a "timd.cmx" header line. A field that cannot be
/// taken stops the reading; the fields after it keep their values.
void TakeHeaderFields(std::string_view header, DialogFields& fields) {
    const auto terminalEnd = header.find(',');
    if (terminalEnd == std::string_view::npos || terminalEnd > kLongestTerminalField) return;
    const std::string_view terminal = header.substr(0, terminalEnd);
    // A terminal over 255 presets "1"; otherwise the field's text is kept exactly as written.
    fields.TerminalText = LeadingNumber(terminal) > kHighestTerminal ? "1" : std::string(terminal);

    header.remove_prefix(terminalEnd + 1);
    const auto portEnd = header.find(',');
    const std::uint32_t port =
        portEnd == std::string_view::npos ? 0 : LeadingNumber(header.substr(0, portEnd));
    // A missing comma, a field over three characters or a port outside 1 to 99 presets port 1 and
    // leaves the speed as last set: "000001,0,7," gives port 1.
    if (portEnd > kLongestPortField || port == 0 || port > kHighestPort) {
        fields.PortNumber = 1;
        return;
    }
    fields.PortNumber = port;

    header.remove_prefix(portEnd + 1);
    // The speed must be one character followed by a comma, as "7," in "000001,1,7,1,era".
    if (header.size() >= 2 && header[1] == ',' && IsDialogSpeedCode(header[0])) {
        fields.SpeedCode = header[0];
    }
}

}  // namespace

DialogFields ReadDialogPresets(Session& session) {
    DialogFields fields = LastSetFields(session.settings);
    ProgramFile file = OpenProgramFile(session, "timd.cmx", 'R');
    if (!file) return fields;
    const std::uint64_t size = file.Size();
    if (size < kShortestPresetFile) RaiseError(kErrCommandFile, 4);
    if (size > kLongestPresetFile) RaiseError(kErrCommandFile, 5);
    std::string text = file.ReadRest();
    if (text.size() > kLongestHeader) text.resize(kLongestHeader);
    // The header ends at the first CR or LF, or at the end of the kept text.
    const std::string_view header(text.data(), text.find_first_of("\r\n") == std::string::npos
                                                   ? text.size()
                                                   : text.find_first_of("\r\n"));
    TakeHeaderFields(header, fields);
    return fields;
}

void AcceptDialogFields(Session& session, const DialogFields& chosen) {
    Settings& settings = session.settings;
    long long terminal = TerminalFieldValue(chosen.TerminalText);
    // "300" becomes 255, "-5" becomes 1, and "abc" reads as 0.
    if (terminal > kHighestTerminal) terminal = kHighestTerminal;
    if (terminal < 0) terminal = 1;
    settings.TerminalNumber = static_cast<std::uint32_t>(terminal);
    settings.TerminalText = Sprintf("%06u", settings.TerminalNumber);
    if (chosen.PortNumber >= 1 && chosen.PortNumber <= kHighestPort) {
        settings.PortNumber = chosen.PortNumber;
    }
    if (IsDialogSpeedCode(chosen.SpeedCode)) {
        // The speed table is indexed by the code's digit value, 4 to 8, not by the dialog's list
        // entry.
        settings.BaudRate = *BaudRateOfSpeedCode(static_cast<std::size_t>(chosen.SpeedCode - '0'));
    }
}

}  // namespace kaskom
