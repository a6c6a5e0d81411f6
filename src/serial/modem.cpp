/*
 * Drives a Hayes-command modem over the serial line. DialModem reuses a carrier that is already
 * present; otherwise it checks the number, sends the dial command and polls the modem status once
 * per second. HangUpModem sends the escape sequence, waits the guard time and sends the hang-up
 * command, raising on a failed write. HangUpModemQuietly runs the same sequence without raising.
 * Every pause goes through the LineWait it is given.
 */
#include "serial/modem.h"

#include <cstdint>
#include <span>
#include <string>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr std::string_view kEscape = "+++";
constexpr std::string_view kHangUp = "ath\r";
constexpr auto kCarrierPoll = std::chrono::milliseconds(1000);
constexpr auto kEscapeGuard = std::chrono::milliseconds(1000);
constexpr auto kAfterHangUp = std::chrono::milliseconds(100);

// Reinterprets the characters as bytes for the line; nothing is appended, so any CR or LF must
// already be in `text`.
bool Write(SerialLine& line, std::string_view text) {
    return line.WriteBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool CarrierPresent(std::uint32_t status) {
    return (status & kModemRlsd) != 0;
}

}  // namespace

// Rejects control characters, DEL and every byte from 0x80 up, such as the bytes of UTF-8 letters,
// as well as ';'. An empty number passes.
bool IsSafeModemNumber(std::string_view number) {
    for (const char c : number) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == ';') return false;
    }
    return true;
}

bool DialModem(Session& session, SerialLine& line, const LineWait& wait) {
    const Settings& s = session.settings;
    // A carrier that is still up from an earlier call counts as success, so no dial command is
    // sent. A failed status read here just falls through to dialling.
    if (const auto status = line.ModemStatus(); status && CarrierPresent(*status)) return true;
    if (!IsSafeModemNumber(s.ModemNumber)) {
        PrintStatusIfDebug(session, "Číslo modemu obsahuje nepovolené znaky.\r", false);
        return false;
    }
    // The dial command is "atd" followed by the number, CR and LF. The number "555" sends
    // "atd555\r\n".
    const std::string dial = Sprintf("atd%s\r\n", s.ModemNumber.c_str());
    PrintStatusIfDebug(session, Sprintf("Do modemu posílám: %s", dial.c_str()), false);
    if (!Write(line, dial)) return false;
    // There is one poll per second of ModemWait. A ModemWait of 10 gives at most ten polls; zero
    // or a negative value gives none, and the call returns false. A failed status read ends the
    // wait at once.
    for (std::int32_t second = 0; second < s.ModemWait; ++second) {
        wait(kCarrierPoll);
        const auto status = line.ModemStatus();
        if (!status) return false;
        PrintStatusIfDebug(session, "*", false);
        PrintStatusIfRawDebug(
            session,
            Sprintf("CTS: %d   DSR: %d  RI: %d   RLSD: %d \r",
                    static_cast<int>(*status & kModemCts), static_cast<int>(*status & kModemDsr),
                    static_cast<int>(*status & kModemRi), static_cast<int>(*status & kModemRlsd)),
            false);
        if (CarrierPresent(*status)) return true;
    }
    return false;
}

void HangUpModem(SerialLine& line, const LineWait& wait) {
    if (!Write(line, kEscape)) RaiseSystemError(kErrModem, 2);
    // The modem only takes "+++" as an escape after a pause with no data, so the hang-up command
    // must wait this long.
    wait(kEscapeGuard);
    if (!Write(line, kHangUp)) RaiseSystemError(kErrModem, 3);
    wait(kAfterHangUp);
}

void HangUpModemQuietly(SerialLine& line, const LineWait& wait) noexcept {
    try {
        Write(line, kEscape);
        wait(kEscapeGuard);
        Write(line, kHangUp);
        wait(kAfterHangUp);
    } catch (...) {
        // Runs while a failure unwinds; the line is being given up anyway.
    }
}

// Sets the flag, opens the port without looking at the result, then hangs up. A failed write
// raises from HangUpModem, and the port stays open.
void HangUpCommand(Session& session, OpenableLine& port, const LineWait& wait) {
    session.settings.HangUpCommandRun = true;
    port.OpenPort();
    HangUpModem(port, wait);
}

}  // namespace kaskom
