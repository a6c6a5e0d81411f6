/*
 * Reads the program's .ini file into session.settings one line at a time. A line that is not a
 * "//" comment is first tried as a "comN = device" port line. Otherwise it is searched for every
 * key of kKeys as a substring, so one line may apply several keys, and its timeouts are then
 * clamped. Settings the command line already gave (Settings::Given) keep their values. Reading
 * stops at a line containing "konec" or after kMaxCountedLines counted lines. A file that cannot
 * be opened leaves SettingsFileFound false.
 */
#include "core/ini_file.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ascii_case.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_line.h"

namespace kaskom {
namespace {

// Counts port lines and key lines, including lines that match no key, but not "//" comments. The
// loop stops after the 1002nd counted line, and everything after it is ignored.
constexpr int kMaxCountedLines = 1002;

/// The text after the first "=", leading spaces skipped; raises 29 with `place` when none.
std::string_view ValueOf(std::string_view line, std::uint32_t place) {
    // The value starts after the first "=", so "a=b=c" gives "b=c". Only spaces are skipped, not
    // tabs. The place code tells the callers apart.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) RaiseError(kErrIniFile, place);
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return value;
}

/// Decimal integer in the manner of atoi: optional sign, leading digits, else 0. Values
/// beyond the 32-bit range are held at its ends.
std::int32_t NumberOf(std::string_view line) {
    // strtoll reads the leading digits: "12abc" gives 12, "abc" gives 0, and "5000000000" is held
    // at INT_MAX. A missing "=" raises with place 5.
    const std::string value(ValueOf(line, 5));
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(number);
}

// The limit applies before trailing spaces are trimmed, so they count toward it. With limit 7,
// "exe    " passes and one more space raises with place 4. A missing "=" raises with place 3.
std::string TextOf(std::string_view line, std::size_t limit) {
    std::string_view value = ValueOf(line, 3);
    if (value.size() > limit) RaiseError(kErrIniFile, 4);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return std::string(value);
}

// Checks the values now in Settings after each line that names the key. With timeout=0,
// ReceiveTimeout becomes 1 and a message is shown. The ranges are 1 to 100 seconds and 1 to 100000
// ms.
void ClampTimeouts(Session& session, std::string_view line) {
    Settings& s = session.settings;
    if (line.find("timeout") != std::string_view::npos) {
        if (s.ReceiveTimeout > 100) {
            s.ReceiveTimeout = 100;
            session.output.ShowMessage(
                "V souboru .ini je prilis velka hodnota timeoutu.\rNastavuji 100 sec.",
                MessageIcon::Exclamation);
        } else if (s.ReceiveTimeout < 1) {
            s.ReceiveTimeout = 1;
            session.output.ShowMessage(
                "V souboru .ini je prilis mala hodnota timeoutu.\rNastavuji 1 sec.",
                MessageIcon::Exclamation);
        }
    }
    if (line.find("btout") != std::string_view::npos) {
        if (s.ByteTimeout > 100000) {
            s.ByteTimeout = 100000;
            session.output.ShowMessage(
                "V souboru .ini je prilis velka hodnota btimeoutu.\rNastavuji 100000 msec.",
                MessageIcon::Exclamation);
        } else if (s.ByteTimeout < 1) {
            s.ByteTimeout = 1;
            session.output.ShowMessage(
                "V souboru .ini je prilis mala hodnota btimeoutu.\rNastavuji 1 msec.",
                MessageIcon::Exclamation);
        }
    }
}

// A substring to find in the line, and the function that takes the line's value.
struct KeyRule {
    std::string_view key;
    void (*apply)(Settings&, std::string_view line);
};

// Tested in this order for every line.
constexpr std::array kKeys = {
    KeyRule{"pripona_cmd", [](Settings& s, std::string_view l) { s.CommandExtension = TextOf(l, 7); }},
    KeyRule{"cislo_modem", [](Settings& s, std::string_view l) { s.ModemNumber = TextOf(l, 21); }},
    KeyRule{"timeout", [](Settings& s, std::string_view l) { s.ReceiveTimeout = NumberOf(l); }},
    KeyRule{"btout", [](Settings& s, std::string_view l) { s.ByteTimeout = NumberOf(l); }},
    KeyRule{"ticho",
            [](Settings& s, std::string_view l) {
                // A value given on the command line wins over the file; the other Given checks
                // below work the same way.
                if (!s.Given.Quiet) s.Quiet = NumberOf(l) != 0;
            }},
    KeyRule{"zvuk", [](Settings& s, std::string_view l) { s.BeepSound = NumberOf(l); }},
    KeyRule{"komunikace_modem", [](Settings& s, std::string_view l) { s.ModemUse = NumberOf(l); }},
    KeyRule{"wait_modem", [](Settings& s, std::string_view l) { s.ModemWait = NumberOf(l); }},
    KeyRule{"zpozdeni", [](Settings& s, std::string_view l) { s.CommandDelay = NumberOf(l); }},
    KeyRule{"simulace", [](Settings& s, std::string_view l) { s.Simulation = NumberOf(l) != 0; }},
    KeyRule{"nokomun",
            [](Settings& s, std::string_view l) {
                if (!s.Given.NoComm) s.NoComm = NumberOf(l) != 0;
            }},
    KeyRule{"progres", [](Settings& s, std::string_view l) { s.ShowProgress = NumberOf(l) != 0; }},
    KeyRule{"okno",
            [](Settings& s, std::string_view l) {
                if (!s.Given.WindowShown) s.WindowShown = NumberOf(l) != 0;
            }},
    KeyRule{"debug",
            [](Settings& s, std::string_view l) {
                if (!s.Given.Debug) s.Debug = NumberOf(l) != 0;
            }},
    KeyRule{"rawdebug",
            [](Settings& s, std::string_view l) {
                // The "debug" rule has already run on this line, since "rawdebug" contains
                // "debug". RawDebug also turns Debug on unless Debug came from the command line.
                if (s.Given.RawDebug) return;
                s.RawDebug = NumberOf(l) != 0;
                if (s.RawDebug && !s.Given.Debug) s.Debug = true;
            }},
    KeyRule{"hlaseni",
            [](Settings& s, std::string_view l) {
                if (!s.Given.ReportResult) s.ReportResult = NumberOf(l) != 0;
            }},
    KeyRule{"konverze",
            [](Settings& s, std::string_view l) {
                if (!s.Given.CharConversion) s.CharConversion = NumberOf(l) != 0;
            }},
    // Recognised keys whose values change nothing; only a missing "=" is an error.
    KeyRule{"usbsimul",
            [](Settings& s, std::string_view l) {
                // The key's presence alone, whatever its value, sets UsbSimulation; the value is
                // only checked for an "=".
                ValueOf(l, 3);
                s.UsbSimulation = true;
            }},
    KeyRule{"pripona_davky", [](Settings&, std::string_view l) { ValueOf(l, 3); }},
    KeyRule{"verze", [](Settings&, std::string_view l) { ValueOf(l, 3); }},
    KeyRule{"terminal", [](Settings&, std::string_view l) { ValueOf(l, 3); }},
    KeyRule{"port", [](Settings&, std::string_view l) { ValueOf(l, 3); }},
    KeyRule{"SD_customer", [](Settings&, std::string_view l) { ValueOf(l, 3); }},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// A line "comN = DEVICE" (N from 1 to 99, "com" in any letter case, blanks around the
/// parts): stores the device of port N. Any other line is left to the keys.
bool ReadPortLine(Settings& s, std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.size() < 4 || !EqualsIgnoringCase(line.substr(0, 3), "com")) return false;
    line.remove_prefix(3);
    std::uint32_t number = 0;
    std::size_t digits = 0;
    // Up to three digits are read so that a third digit can be seen and rejected. "com100=x" and
    // "com0=x" fall through to the keys, while "com07=x" is port 7.
    while (digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9') {
        number = number * 10 + static_cast<std::uint32_t>(line[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 2 || number < 1) return false;
    line.remove_prefix(digits);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    // Only blanks may stand between the number and "=", so "com1x = y" is not a port line.
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    // A bare name such as "ttyUSB0" is a device node.
    s.PortDevices[number] = line.empty() || line.find('/') != std::string_view::npos
                                ? std::string(line)
                                : "/dev/" + std::string(line);
    return true;
}

}  // namespace

void ReadSettingsFile(Session& session) {
    Settings& s = session.settings;
    s.SettingsFileFound = false;
    ProgramFile file = OpenProgramFile(session, s.ProgramBaseName + ".ini", 'R');
    if (!file) return;

    std::string line;
    int counted = 0;
    while (ReadTextLine(file, line)) {
        // Comment lines are skipped before counting.
        if (line.starts_with("//")) continue;
        // A port line is counted but skips the keys and the "konec" test.
        if (ReadPortLine(s, line)) {
            if (++counted >= kMaxCountedLines) break;
            continue;
        }
        // Every matching key applies, in table order. "rawdebug=1" applies both "debug" and
        // "rawdebug".
        for (const KeyRule& rule : kKeys) {
            if (line.find(rule.key) != std::string::npos) rule.apply(s, line);
        }
        ClampTimeouts(session, line);
        // The keys on the "konec" line have already been applied before reading stops.
        if (line.find("konec") != std::string::npos) break;
        if (++counted >= kMaxCountedLines) break;
    }
    file.Close();
    // Set even when reading stopped early at "konec" or at the line limit.
    s.SettingsFileFound = true;
}

}  // namespace kaskom
