#include "utilities/clock_and_firmware.h"

#include <fcntl.h>

#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"
#include "core/output.h"
#include "core/session.h"
#include "core/text_format.h"
#include "jobs/replace_file.h"
#include "utilities/builtin_transfer.h"
#include "utilities/utility_context.h"
#include "utilities/utility_files.h"

namespace kaskom {
namespace {

/// Failures of ReplaceFileWhole that mean "cannot be created": no file of that name can be
/// opened for writing, its temporary file cannot be made, or it cannot take the name (a
/// directory of that name). Only the bytes failing to go in is a write failure.
bool IsCreateFailure(const Failure& failure) {
    return failure.Code() == kErrFileOpen ||
           (failure.Code() == kErrCommandFileRewrite && failure.Place() != kReplaceWriteFailed);
}

/// Writes "p_time.dat"; a failure only shows its message when Debug (or the window) asks.
void WriteClockFile(Session& session, const std::string& line) {
    const Settings& s = session.settings;
    try {
        ReplaceUtilityFile(session, "p_time.dat", line);
    } catch (const Failure& failure) {
        // The register keeps its old time file then; the transfer still runs.
        if (IsCreateFailure(failure)) {
            if (s.Debug) {
                session.output.ShowMessage("Nepodarilo se otevrit soubor data a casu.",
                                           MessageIcon::Exclamation);
            }
        } else if (s.WindowShown || s.Debug) {
            session.output.ShowMessage("\nNepodarilo se zapsat do souboru data a casu.",
                                       MessageIcon::Exclamation);
        }
    }
}

/// Size of the file beside the program, or nothing when it cannot be opened.
std::optional<std::uint64_t> SizeOf(const Session& session, std::string_view name) {
    const std::string path = UtilityFilePath(session, name);
    if (!IsRegularFile(path)) return std::nullopt;
    const FileDescriptor file = OpenFile(path, O_RDONLY);
    if (!file) return std::nullopt;
    return FileSize(file.Get());
}

/// Both reads: Completed, or the outcome of the first that was not.
TransferOutcome ReadFirmwareFiles(UtilityContext& context) {
    const TransferOutcome texts = RunUtilityRead(context, "trntxtu.cmx");
    if (texts != TransferOutcome::Completed) return texts;
    return RunUtilityRead(context, "keyatbu.cmx");
}

/// The exit code of a single action: the code a failed job's error end requested, if any.
int ExitCodeOf(Session& session, int code) {
    if (const std::optional<int> requested = session.exit.Code(); requested && *requested != 0) {
        return *requested;
    }
    return code;
}

}  // namespace

std::string ClockLine(const std::tm& time) {
    return Sprintf("%02d%02d%02d,%02d%02d,00\r\n", time.tm_year % 100, time.tm_mon + 1,
                   time.tm_mday, time.tm_hour, time.tm_min);
}

void SendClock(UtilityContext& context) {
    Session& session = context.session;
    WriteClockFile(session, ClockLine(context.clock()));
    switch (RunUtilityTransfer(context, "timd.cmx")) {
        case TransferOutcome::TimedOut:
            RaiseError(kErrNoRegister, 33);
        case TransferOutcome::Completed:
            session.output.ShowMessage("Čas je v pokladně.", MessageIcon::Information);
            break;
        case TransferOutcome::NotCompleted:
            session.output.ShowMessage("Nahrání času se nepodařilo :-(", MessageIcon::Exclamation);
            break;
        case TransferOutcome::Failed:
            break;
    }
}

int FirmwareOfSizes(std::uint64_t textsSize, std::uint64_t attributesSize) {
    for (const FirmwareVersion& row : kFirmwareTable) {
        if (row.textsSize == textsSize && row.attributesSize == attributesSize) return row.version;
    }
    return 0;
}

int DetectFirmware(UtilityContext& context) {
    Session& session = context.session;
    const TransferOutcome read = ReadFirmwareFiles(context);
    if (read == TransferOutcome::Failed) return 0;  // its error end has run
    int version = 0;
    // Files left from an earlier read must not tell the version of this register.
    if (read == TransferOutcome::Completed) {
        const auto texts = SizeOf(session, "P_TRNTX.DAT");
        const auto attributes = SizeOf(session, "P_KEYATB.DAT");
        if (texts && attributes) version = FirmwareOfSizes(*texts, *attributes);
    }
    ReplaceUtilityFile(session, "verze", Sprintf("%03d\r\n", version));
    if (!session.settings.FirmwareMode) {
        const std::string digits = Sprintf("%03d", version);
        session.output.ShowMessage(
            version != 0
                ? Sprintf("Verze firmwaru pokladny je %c.%c%c ", digits[0], digits[1], digits[2])
                : std::string("Verzi pokladny se nepodařilo zjistit."),
            MessageIcon::Information);
    }
    return version;
}

int RunTimeMode(Session& session) {
    HeadlessUtilityDialogs dialogs;
    UtilityContext context(session, dialogs);
    SendClock(context);
    return ExitCodeOf(session, 0);
}

int RunFirmwareMode(Session& session) {
    HeadlessUtilityDialogs dialogs;
    UtilityContext context(session, dialogs);
    const int version = DetectFirmware(context);
    return ExitCodeOf(session, version != 0 ? 0 : 1);
}

}  // namespace kaskom
