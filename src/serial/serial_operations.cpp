#include "serial/serial_operations.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/char_tables.h"
#include "convert/download.h"
#include "convert/hex.h"
#include "convert/upload.h"
#include "convert/work_file.h"
#include "core/error.h"
#include "core/file_names.h"
#include "core/part_file.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "serial/block_framing.h"
#include "serial/block_protocol.h"
#include "serial/modem.h"
#include "serial/read_status.h"

namespace kaskom {
namespace {

using std::chrono::milliseconds;

constexpr auto kDtrSettling = milliseconds(150);
constexpr auto kBeforeReading = milliseconds(100);

void OpenIfNeeded(SerialContext& link, unsigned place) {
    if (!link.port.PortOpen() && !link.port.OpenPort()) RaiseError(92, place);
}

void CloseUnlessKept(Session& session, SerialContext& link) {
    if (!session.command.KeepConnection) link.port.ClosePort();
}

void RaiseDtr(Session& session, SerialContext& link) {
    if (session.settings.NoDtr) return;
    link.port.SetDtr();
    link.wait(kDtrSettling);
}

/// Shows the transfer icon while it lives, when ShowProgress is on.
class TransferIcon {
  public:
    explicit TransferIcon(Session& session) : session_(session) {
        if (session_.settings.ShowProgress) {
            session_.output.StartProgressIcon(ProgressKind::Transfer, 1);
        }
    }
    ~TransferIcon() {
        if (session_.settings.ShowProgress)
            session_.output.StopProgressIcon(ProgressKind::Transfer);
    }
    TransferIcon(const TransferIcon&) = delete;
    TransferIcon& operator=(const TransferIcon&) = delete;

  private:
    Session& session_;
};

/// Copies `from` over `to` byte for byte; a source that cannot be read raises `code`/`place`.
void CopyProgramFile(Session& session, std::string_view from, std::string_view to,
                     std::uint32_t code, std::uint32_t place) {
    ProgramFile source = OpenProgramFile(session, from, 'R');
    if (!source) RaiseError(code, place);
    PartFile target(session, to);
    char chunk[8192];
    while (const std::size_t n = source.Read(chunk)) target.File().Write({chunk, n});
    target.Commit();
}

/// Open the port, run the reading session into work01.tmp, close it unless kept.
void ReceiveFromRegister(Session& session, SerialContext& link) {
    if (session.settings.NoComm) return;
    OpenIfNeeded(link, kOpenPlaceRead);
    link.wait(kBeforeReading);
    {
        TransferIcon icon(session);
        BlockProtocol(session, link.port).ReadSession(false);
    }
    CloseUnlessKept(session, link);
}

/// Open the port, send work02.tmp as it stands, close it unless kept. work02.tmp stays.
void SendWorkFileRaw(Session& session, SerialContext& link) {
    if (session.settings.NoComm) return;
    OpenIfNeeded(link, kOpenPlaceRawSend);
    RaiseDtr(session, link);
    if (!session.settings.Simulation) BlockProtocol(session, link.port).SendSession();
    CloseUnlessKept(session, link);
}

/// The simulated download: "X.dat" comes from "X.das".
std::string SimulationSource(std::string_view dataFile) {
    std::string source(dataFile);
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
            RaiseError(51, 63);
    }
}

void SendToRegister(Session& session, SerialContext& link) {
    ConversionState state;
    PrepareUpload(session, state);
    if (session.settings.NoComm) return;
    OpenIfNeeded(link, kOpenPlaceSend);
    RaiseDtr(session, link);
    link.port.SetStopBits(2);
    {
        TransferIcon icon(session);
        if (!session.settings.Simulation) BlockProtocol(session, link.port).SendSession();
    }
    link.port.SetStopBits(1);
    if (!session.settings.Debug) DeleteFile(ProgramPath(session, kSendWorkFile));
    CloseUnlessKept(session, link);
}

void ReadFromRegister(Session& session, SerialContext& link) {
    if (session.settings.Simulation) {
        const std::string& dataFile = session.command.DataFileName;
        CopyProgramFile(session, SimulationSource(dataFile), dataFile, 30, 1);
        session.transfer.WorkerDoneEvent.Set();
        return;
    }
    ReceiveFromRegister(session, link);
    RunDownloadConversion(session, LinkKind::Serial);
}

void CommandOnly(Session& session, SerialContext& link) {
    if (session.settings.Simulation || session.settings.NoComm) return;
    OpenIfNeeded(link, kOpenPlaceCommand);
    RaiseDtr(session, link);
    BlockProtocol(session, link.port).CommandSession();
    CloseUnlessKept(session, link);
}

void SendFileRaw(Session& session, SerialContext& link) {
    CopyProgramFile(session, session.command.DataFileName, kSendWorkFile, 60, 1);
    SendWorkFileRaw(session, link);
}

void ReadFileRaw(Session& session, SerialContext& link) {
    ReceiveFromRegister(session, link);
    CopyProgramFile(session, kReceivedWorkFile, session.command.DataFileName, 60, 2);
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
            HangUpCommand(session, link.port, link.wait);
            break;
        case '9':
            ReadStatus(session, link.port, false);
            break;
        default:
            RaiseError(51, 62);
    }
}

void ReadFormatDescriptions(Session& session, SerialContext& link) {
    ReceiveFromRegister(session, link);
    ConvertFormatDescriptions(session);
}

void SendTextLines(Session& session, SerialContext& link) {
    BuildTextLineBlocks(session);
    SendWorkFileRaw(session, link);
}

// --- Text lines ---------------------------------------------------------------------------

namespace {

constexpr std::size_t kTextLineWidth = 20;
constexpr std::size_t kTextLinesPerBlock = 24;

/// Cuts the data file, byte by byte, into display lines of exactly 20 characters. A run of
/// line ends ends one line (empty lines vanish); of a longer line the 21st character is
/// dropped and the rest starts the next one.
class DisplayLineCutter {
  public:
    /// Returns a finished display line, if this byte finished one.
    std::optional<std::string> Put(char c) {
        if (c == '\r' || c == '\n') return EndSourceLine();
        if (dropNext_) {
            dropNext_ = false;
            return std::nullopt;
        }
        current_.push_back(c);
        if (current_.size() < kTextLineWidth) return std::nullopt;
        dropNext_ = true;
        return std::exchange(current_, {});
    }
    /// The end of a source line (or of the file).
    std::optional<std::string> EndSourceLine() {
        dropNext_ = false;
        if (current_.empty()) return std::nullopt;
        current_.resize(kTextLineWidth, ' ');
        return std::exchange(current_, {});
    }

  private:
    std::string current_;
    bool dropNext_ = false;
};

/// Writes the display lines as blocks of up to 24, holding no more than one block.
class TextLineBlockWriter {
  public:
    TextLineBlockWriter(ProgramFile& work, bool charConversion)
        : work_(work), charConversion_(charConversion) {}

    void Add(std::string line) {
        // A block is written once a line beyond it shows it is not the last one.
        if (pending_.size() == kTextLinesPerBlock) WriteBlock(false);
        pending_.push_back(std::move(line));
    }
    /// The last block; one without lines when there were none at all.
    void Finish() { WriteBlock(true); }

  private:
    void WriteBlock(bool last) {
        std::string body = Sprintf("%c%06X0%c", sequence_, static_cast<unsigned>(pending_.size()),
                                   last ? '1' : '0');
        for (const std::string& line : pending_) {
            for (const char c : line) {
                auto byte = static_cast<std::uint8_t>(c);
                if (charConversion_) byte = ToRegisterChar(byte);
                body += ByteToHex(byte);
            }
        }
        WriteTextBlock(work_, body);
        sequence_ = NextSequenceDigit(sequence_);
        pending_.clear();
    }

    ProgramFile& work_;
    bool charConversion_;
    std::vector<std::string> pending_;
    char sequence_ = '1';
};

}  // namespace

void BuildTextLineBlocks(Session& session) {
    ProgramFile source = OpenProgramFile(session, session.command.DataFileName, 'r');
    ProgramFile work = OpenProgramFile(session, kSendWorkFile, 'w');
    TextLineBlockWriter blocks(work, session.settings.CharConversion);
    DisplayLineCutter cutter;
    char chunk[8192];
    while (const std::size_t n = source.Read(chunk)) {
        for (std::size_t i = 0; i < n; ++i) {
            if (std::optional<std::string> line = cutter.Put(chunk[i])) blocks.Add(*line);
        }
    }
    if (std::optional<std::string> line = cutter.EndSourceLine()) blocks.Add(*line);
    blocks.Finish();
    source.Close();
    work.Close();
}

// --- Format descriptions --------------------------------------------------------------------

namespace {

constexpr std::size_t kFormatNameLength = 4;
constexpr std::array<std::size_t, 5> kLeadingFieldWidths = {2, 2, 4, 2, 4};
constexpr std::size_t kTwoDigitFields = 82;
/// Places of 63 for an end of the file inside the fields: one per character of the five
/// leading fields (2 to 15), then the first and second digit of the two-digit fields.
constexpr std::uint32_t kFirstFieldPlace = 2;
constexpr std::uint32_t kPairFirstDigitPlace = 16;
constexpr std::uint32_t kBlockEndPlace = 20;
constexpr std::size_t kBlockEndBytes = 3;  // two checksum digits and CR

int ReadOrRaise(ProgramFile& work, std::uint32_t code, std::uint32_t place) {
    const int c = work.ReadByte();
    if (c < 0) RaiseError(code, place);
    return c;
}

void ConvertFormatBlock(ProgramFile& work, ProgramFile& data, int first) {
    if (first != kStx) RaiseError(46, 1);
    const int digit = work.ReadByte();
    if (digit < '0' || digit > '9') RaiseError(46, 2);
    const int slash = work.ReadByte();
    if (slash < 0) RaiseError(46, 3);
    if (slash != '/') RaiseError(46, 4);
    std::string line = "/";
    std::size_t nameLength = 0;
    for (int c = ReadOrRaise(work, 46, 5); c != '/'; c = ReadOrRaise(work, 46, 6)) {
        line += static_cast<char>(c);
        ++nameLength;
    }
    if (nameLength != kFormatNameLength) RaiseError(63, 1);
    line += '/';

    std::uint32_t place = kFirstFieldPlace;
    for (std::size_t field = 0; field < kLeadingFieldWidths.size(); ++field) {
        if (field > 0) line += ',';
        for (std::size_t i = 0; i < kLeadingFieldWidths[field]; ++i) {
            line += static_cast<char>(ReadOrRaise(work, 63, place++));
        }
    }
    for (std::size_t field = 0; field < kTwoDigitFields; ++field) {
        line += ',';
        line += static_cast<char>(ReadOrRaise(work, 63, kPairFirstDigitPlace));
        line += static_cast<char>(ReadOrRaise(work, 63, kPairFirstDigitPlace + 1));
    }
    for (std::size_t i = 0; i < kBlockEndBytes; ++i) {
        ReadOrRaise(work, 63, kBlockEndPlace + static_cast<std::uint32_t>(i));
    }
    line += "\r\n";
    data.Write(line);
}

}  // namespace

void ConvertFormatDescriptions(Session& session) {
    ProgramFile work = OpenProgramFile(session, kReceivedWorkFile, 'r');
    PartFile data(session, session.command.DataFileName);
    for (int first = work.ReadByte(); first >= 0; first = work.ReadByte()) {
        ConvertFormatBlock(work, data.File(), first);
    }
    data.Commit();
}

}  // namespace kaskom
