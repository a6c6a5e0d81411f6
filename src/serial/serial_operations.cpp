/*
 * Carries out one command of a serial command file, chosen by CommandDigit and, for '9', by
 * SubCommand. Each command prepares or converts its files around a BlockProtocol session on the
 * port in SerialContext. The port is opened when closed and is closed afterwards unless the
 * command keeps the connection. NoComm skips the port entirely while keeping the file work, and
 * Simulation opens the port but skips the sending sessions, with the read replaced by a file copy.
 */
#include "serial/serial_operations.h"

#include <chrono>
#include <string>
#include <string_view>

#include "blocks/block_framing.h"
#include "blocks/work_file.h"
#include "convert/download.h"
#include "convert/format_descriptions.h"
#include "convert/text_line_blocks.h"
#include "convert/upload.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_names.h"
#include "core/file_system.h"
#include "core/part_file.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "serial/block_protocol.h"
#include "serial/modem.h"
#include "serial/port_access.h"
#include "serial/read_status.h"

namespace kaskom {
namespace {

using std::chrono::milliseconds;

constexpr auto kRaisedDtrSettling = milliseconds(150);
constexpr auto kBeforeReading = milliseconds(100);

void OpenIfNeeded(const Session& session, SerialContext& link, unsigned place) {
    if (!link.port.PortOpen() && !link.port.OpenPort()) {
        RaisePortNotOpened(session, link.port, kErrPortOpen, place);
    }
}

void CloseUnlessKept(Session& session, SerialContext& link) {
    if (!session.command.KeepConnection) link.port.ClosePort();
}

void RaiseDtr(Session& session, SerialContext& link) {
    // NoDtr skips both raising DTR and the 150 ms settling pause.
    if (session.settings.NoDtr) return;
    link.port.SetDtr();
    link.wait(kRaisedDtrSettling);
}

/// Shows the transfer icon while it lives, when ShowProgress is on.
ProgressIconScope TransferIcon(Session& session) {
    return {session.output, ProgressKind::Transfer, session.settings.ShowProgress};
}

/// Copies `from` over `to` byte for byte; a source that cannot be read raises `code`/`place`.
void CopyProgramFile(Session& session, std::string_view from, std::string_view to,
                     std::uint32_t code, std::uint32_t place) {
    ProgramFile source = OpenProgramFile(session, from, 'R');
    // A source that is missing or unreadable raises before the target is created.
    if (!source) RaiseSystemError(code, place);
    PartFile target(session, to);
    CopyBytes(source, target.File());
    // Committed only after the whole copy; a raise during the copy leaves the target uncommitted.
    target.Commit();
}

/// Open the port, run the reading session into work01.tmp, close it unless kept.
void ReceiveFromRegister(Session& session, SerialContext& link) {
    if (session.settings.NoComm) return;
    OpenIfNeeded(session, link, kOpenPlaceRead);
    // Reading raises no DTR; there is only a 100 ms pause after opening before the session starts.
    link.wait(kBeforeReading);
    {
        const ProgressIconScope icon = TransferIcon(session);
        BlockProtocol(session, link.port).ReadSession(false);
    }
    CloseUnlessKept(session, link);
}

/// Open the port, send work02.tmp as it stands, close it unless kept. work02.tmp stays.
void SendWorkFileRaw(Session& session, SerialContext& link) {
    if (session.settings.NoComm) return;
    OpenIfNeeded(session, link, kOpenPlaceRawSend);
    RaiseDtr(session, link);
    // Simulation still opens the port and raises DTR; only the transfer is skipped.
    if (!session.settings.Simulation) BlockProtocol(session, link.port).SendSession();
    CloseUnlessKept(session, link);
}

/// The simulated download: "X.dat" comes from "X.das".
std::string SimulationSource(std::string_view dataFile) {
    std::string source(dataFile);
    // Only the last character changes: "sts.dat" gives "sts.das", and an empty name stays empty.
    if (!source.empty()) source.back() = 's';
    return source;
}

}  // namespace

void PerformSerialCommand(Session& session, SerialContext& link) {
    switch (session.command.CommandDigit) {
        case '1':
            SendToRegister(session, link);
            break;
        case '2':
            ReadFromRegister(session, link);
            break;
        case '3':
            CommandOnly(session, link);
            break;
        case '4':
            SendFileRaw(session, link);
            break;
        case '5':
            ReadFileRaw(session, link);
            break;
        case '9':
            SpecialCommand(session, link);
            break;
        default:
            RaiseError(kErrCommandFileContent, 63);
    }
}

void SendToRegister(Session& session, SerialContext& link) {
    ConversionState state;
    // The upload is prepared before the NoComm check, so the work file is built even without
    // communication.
    PrepareUpload(session, state);
    if (session.settings.NoComm) return;
    OpenIfNeeded(session, link, kOpenPlaceSend);
    RaiseDtr(session, link);
    // Two stop bits for the sending session only; the line goes back to one afterwards.
    link.port.SetStopBits(2);
    {
        const ProgressIconScope icon = TransferIcon(session);
        if (!session.settings.Simulation) BlockProtocol(session, link.port).SendSession();
    }
    link.port.SetStopBits(1);
    // With Debug on, the work file stays for inspection.
    if (!session.settings.Debug) DeleteFile(ProgramPath(session, kSendWorkFile));
    CloseUnlessKept(session, link);
}

void ReadFromRegister(Session& session, SerialContext& link) {
    if (session.settings.Simulation) {
        const std::string& dataFile = session.command.DataFileName;
        CopyProgramFile(session, SimulationSource(dataFile), dataFile, kErrFileOpen, 1);
        // The simulated read signals the worker itself and skips the download conversion.
        session.transfer.WorkerDoneEvent.Set();
        return;
    }
    ReceiveFromRegister(session, link);
    RunDownloadConversion(session, LinkKind::Serial);
}

void CommandOnly(Session& session, SerialContext& link) {
    // Unlike the other commands, Simulation skips this one before the port is opened.
    if (session.settings.Simulation || session.settings.NoComm) return;
    OpenIfNeeded(session, link, kOpenPlaceCommand);
    RaiseDtr(session, link);
    BlockProtocol(session, link.port).CommandSession();
    CloseUnlessKept(session, link);
}

void SendFileRaw(Session& session, SerialContext& link) {
    // The data file is copied to the send work file first, so the raw send always works from a
    // copy.
    CopyProgramFile(session, session.command.DataFileName, kSendWorkFile, kErrFileCopy, 1);
    SendWorkFileRaw(session, link);
}

void ReadFileRaw(Session& session, SerialContext& link) {
    ReceiveFromRegister(session, link);
    // With NoComm no reading happens, and the copy takes whatever received work file already
    // exists.
    CopyProgramFile(session, kReceivedWorkFile, session.command.DataFileName, kErrFileCopy, 2);
}

void SpecialCommand(Session& session, SerialContext& link) {
    switch (session.command.SubCommand) {
        case '0':
            ReadFormatDescriptions(session, link);
            break;
        case '2':
            SendTextLines(session, link);
            break;
        case '7':
            // Without communication the modem is not touched either.
            if (!session.settings.NoComm) HangUpCommand(session, link.port, link.wait);
            break;
        case '9':
            if (session.settings.NoComm) {
                PrintStatusIfDebug(session, "Bez komunikace: /99-00/ nic neprevadi.", true);
                break;
            }
            // false: no enquiry was answered beforehand, unlike the call from the register search.
            ReadStatus(session, link.port, false);
            break;
        default:
            RaiseError(kErrCommandFileContent, 62);
    }
}

void ReadFormatDescriptions(Session& session, SerialContext& link) {
    ReceiveFromRegister(session, link);
    // The conversion also runs under NoComm, on the received work file left from before.
    ConvertFormatDescriptions(session);
}

void SendTextLines(Session& session, SerialContext& link) {
    BuildTextLineBlocks(session);
    SendWorkFileRaw(session, link);
}

}  // namespace kaskom
