/*
 * Searches the port numbers that the port object lists for a register that answers an enquiry with
 * ACK. Each helper writes the port, speed and terminal number it tries into Settings, so the
 * values left there are the last ones tried. FindRegister tries terminal 1 at five speeds, with
 * DTR and two enquiries per speed. FindRegisterTerminals tries terminals 1 to N at five speeds,
 * with one enquiry each. ReportFound turns the values into a /99-00/ status read and a report, and
 * NotFound closes the port and writes the "NE" verdict or shows a message.
 */
#include "serial/register_search.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "core/file_names.h"
#include "core/part_file.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "link/speed_table.h"
#include "serial/block_protocol.h"
#include "serial/openable_line.h"
#include "serial/read_status.h"

namespace kaskom {
namespace {

// The speed in Settings while a port is being opened; ApplySearchSpeed replaces it with a table
// speed before any enquiry.
constexpr std::uint32_t kSearchStartBaud = 57600;
constexpr auto kSearchDtrSettling = std::chrono::milliseconds(150);
constexpr std::uint32_t kSearchReadTimeoutMs = 1000;
// Answer windows handed to AwaitAnswerMs: 400 then 500 ms for the two enquiries of FindRegister,
// 250 ms for each enquiry of the terminal search.
constexpr std::uint32_t kFirstAnswerMs = 400;
constexpr std::uint32_t kSecondAnswerMs = 500;
constexpr std::uint32_t kTerminalAnswerMs = 250;

/// Speed codes in the order each search tries them.
constexpr std::array<std::size_t, 5> kTerminalOneSpeeds = {6, 7, 5, 4, 8};
// Indexes into SpeedTable; the two searches try the same five codes in different orders.
constexpr std::array<std::size_t, 5> kTerminalSpeeds = {8, 7, 6, 5, 4};

const char* Outcome(bool ok) {
    return ok ? "O.K." : "nepovedlo se.";
}

bool OpenSearchedPort(Session& session, OpenableLine& port, std::uint32_t number) {
    // PortNumber stays at this number even when opening fails, so after a fruitless search it
    // holds the last port tried.
    session.settings.PortNumber = number;
    const bool opened = port.OpenPort();
    PrintStatusIfDebug(session, Sprintf("Otviram port COM%u - %s\r", number, Outcome(opened)),
                       false);
    return opened;
}

/// Sets and applies the speed of a code; shows the outcome (a "*" per speed without Debug).
/// `terminal`: the one asked for when the search goes through several.
bool ApplySearchSpeed(Session& session, OpenableLine& port, std::size_t code,
                      std::optional<std::uint32_t> terminal) {
    // The tick comes before the speed is applied, so a refused speed is counted too.
    session.output.ProgressTick(ProgressKind::Search);
    session.settings.BaudRate = SpeedTable[code];
    session.output.ShowSearchAttempt(
        {session.settings.PortNumber, session.settings.BaudRate, terminal});
    const bool applied = port.ApplyLineSettings();
    if (session.settings.Debug) {
        session.output.PrintStatus(Sprintf("Nastavuji rychlost %u baud - %s\r",
                                           session.settings.BaudRate, Outcome(applied)),
                                   false);
    } else {
        session.output.PrintStatus("*", false);
    }
    return applied;
}

void SetSearchedTerminal(Session& session, std::uint32_t terminal) {
    session.settings.TerminalNumber = terminal;
    // Zero-padded to six digits: terminal 7 gives "000007".
    session.settings.TerminalText = Sprintf("%06u", terminal);
}

bool Answered(BlockProtocol& protocol, std::uint32_t ms) {
    // Only a zero result with the ACK flag set counts; any other answer or a time-out counts as
    // silence.
    return protocol.AwaitAnswerMs(ms) == 0 && protocol.Flags().AckSeen;
}

/// One attempt of FindRegister at the speed in force: two enquiries, DTR dropped when the
/// register stayed silent. A write that timed out ends the attempt.
bool EnquireTerminalOne(Session& session, OpenableLine& port, const LineWait& wait) {
    port.SetDtr();  // also with NoDtr: a register may need DTR to answer at all
    wait(kSearchDtrSettling);
    SetSearchedTerminal(session, 1);
    port.SetReadTimeout(kSearchReadTimeoutMs);
    // A fresh protocol object per attempt, so no flag of an earlier attempt is seen here.
    BlockProtocol protocol(session, port);
    if (protocol.SendEnquiry(true) != 0) return false;
    if (Answered(protocol, kFirstAnswerMs)) return true;
    if (protocol.SendEnquiry(true) != 0) return false;
    if (Answered(protocol, kSecondAnswerMs)) return true;
    // Reached only after two silent enquiries; a register that answered keeps DTR raised for the
    // status read that follows.
    port.ClearDtr();
    return false;
}

/// Tries the speeds of FindRegister on an open port; leaves it open when found.
bool SearchPortForTerminalOne(Session& session, OpenableLine& port, const LineWait& wait) {
    for (const std::size_t code : kTerminalOneSpeeds) {
        // A speed the device refuses ends the search on this port, not only that speed.
        if (!ApplySearchSpeed(session, port, code, std::nullopt)) return false;
        if (EnquireTerminalOne(session, port, wait)) return true;
    }
    return false;
}

bool SearchPortForTerminal(Session& session, OpenableLine& port, std::uint32_t terminal) {
    SetSearchedTerminal(session, terminal);
    PrintStatusIfDebug(session, Sprintf("Hledám terminál %u.\r", terminal), false);
    // One protocol object serves every speed of this terminal.
    BlockProtocol protocol(session, port);
    for (const std::size_t code : kTerminalSpeeds) {
        if (!ApplySearchSpeed(session, port, code, terminal)) return false;
        port.SetReadTimeout(kSearchReadTimeoutMs);
        // A failed enquiry write moves on to the next speed; in EnquireTerminalOne it ends the
        // attempt.
        if (protocol.SendEnquiry(true) == 0 && Answered(protocol, kTerminalAnswerMs)) return true;
    }
    return false;
}

void WriteVerdict(Session& session, bool found) {
    PartFile verdict(session, kFindVerdictFile, true);
    verdict.File().Write(found ? "ANO\r\n" : "NE\r\n");
    verdict.Commit();
}

/// The end of a search that found nothing.
void NotFound(Session& session, OpenableLine& port, bool showMessage) {
    // Closed in every case, including FindMode.
    port.ClosePort();
    if (session.settings.FindMode) {
        WriteVerdict(session, false);
    } else if (showMessage) {
        session.output.ShowMessage("Nenalezl jsem zadnou pokladnu.\nZkuste hledání opakovat.",
                                   MessageIcon::Exclamation);
    }
}

/// The command that reads the status of a found register into sts.dat.
void PrepareStatusCommand(Session& session) {
    // Replaces the current command entirely; digit '9' with subcommand '9' is the pair that
    // PerformSerialCommand routes to ReadStatus.
    session.commandFile.LogFileName = "era.log";
    CommandEntry& command = session.command;
    command = CommandEntry{};
    command.CommandText = "/99-00/";
    command.CommandDigit = '9';
    command.SubCommand = '9';
    command.Direction = 1;
    command.DataFileName = "sts.dat";
    command.DescriptionFileName = "sts.fds";
}

}  // namespace

bool FindRegister(Session& session, OpenableLine& port, const LineWait& wait) {
    bool found = false;
    {
        const ProgressIconScope icon(session.output, ProgressKind::Search);
        session.settings.BaudRate = kSearchStartBaud;
        // The break stops at the first port that answers and leaves it open for ReportFound; every
        // port that opened but stayed silent is closed.
        for (const std::uint32_t number : port.SearchedPortNumbers()) {
            if (found) break;
            if (!OpenSearchedPort(session, port, number)) continue;
            found = SearchPortForTerminalOne(session, port, wait);
            if (!found) port.ClosePort();
        }
    }
    if (found) {
        ReportFound(session, port);
    } else {
        // No message here; FindRegisterFromMenu shows its own, and /find wants none.
        NotFound(session, port, false);
    }
    return found;
}

bool FindRegisterFromMenu(Session& session, OpenableLine& port, const LineWait& wait) {
    const bool found = FindRegister(session, port, wait);
    if (!found) {
        session.output.ShowMessage("Nenalezl jsem zadnou pokladnu.\nZkuste hledání opakovat.\n",
                                   MessageIcon::Exclamation);
    }
    return found;
}

bool FindRegisterTerminals(Session& session, OpenableLine& port, std::uint32_t highestTerminal) {
    if (!session.output.Ask("Pozor! Tato akce může trvat několik minut!\rMám spustit vyhledávání?",
                            false)) {
        return false;
    }
    bool found = false;
    {
        const ProgressIconScope icon(session.output, ProgressKind::Search);
        session.settings.BaudRate = kSearchStartBaud;
        for (const std::uint32_t number : port.SearchedPortNumbers()) {
            if (found) break;
            if (!OpenSearchedPort(session, port, number)) continue;
            // Each terminal is tried at all five speeds, so highestTerminal 10 means up to 50
            // enquiries per port.
            for (std::uint32_t terminal = 1; terminal <= highestTerminal && !found; ++terminal) {
                found = SearchPortForTerminal(session, port, terminal);
            }
            // The found port is closed too; ReadStatus reopens it with the port and speed left in
            // Settings.
            port.ClosePort();
        }
    }
    if (found) {
        ReportFound(session, port);
    } else {
        NotFound(session, port, true);
    }
    return found;
}

void ReportFound(Session& session, OpenableLine& port) {
    PrepareStatusCommand(session);
    // true: the enquiry was already answered during the search.
    ReadStatus(session, port, true);
    // Closes it again in case the status command kept the connection.
    port.ClosePort();

    const Settings& settings = session.settings;
    std::string report = Sprintf(
        "Nalezl jsem pokladnu na portu %u, \rkomunikuje rychlosti %u, \ra ma cislo terminalu "
        "%06u. \r",
        settings.PortNumber, settings.BaudRate, settings.TerminalNumber);
    // A bell character after the report text.
    report += '\a';
    if (!settings.FindMode) session.output.PrintStatus(report, false);

    // In FindMode the Ask is never called, so the values are always written.
    const bool rewrite =
        settings.FindMode ||
        session.output.Ask("Mám nalezené hodnoty zapsat do prikazovych souborů?", false);
    if (!rewrite) return;
    // The hook may be absent; the verdict or the confirmation still follows.
    if (session.transfer.writeFoundValues) session.transfer.writeFoundValues(session);
    if (settings.FindMode) {
        WriteVerdict(session, true);
    } else {
        session.output.PrintStatus("Příkazové soubory byly přepsány nalezenými hodnotami.\r",
                                   false);
    }
}

int RunFindModeOn(Session& session, OpenableLine& port, const LineWait& wait) {
    DeleteFile(kFindVerdictFile);
    bool found = FindRegister(session, port, wait);
    // A second full search only after a fruitless first one. Each search writes its own verdict,
    // so a later "ANO" overwrites an earlier "NE".
    if (!found) found = FindRegister(session, port, wait);
    return found ? 99 : 0;
}

}  // namespace kaskom
