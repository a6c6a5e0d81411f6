/*
 * Loads a command file from the program directory, evens out its line ends, checks its header into
 * Settings and session.commandFile, and then prepares one command line per NextCommand call into
 * session.command. ClassifyHeader picks the reader for the header's link kind. Every reader
 * advances one shared HeaderReader position, and all kinds then read the log name and skip to the
 * first "/" or "$". NextCommand resumes at commandFile.Position and loads and parses the file
 * first whenever HeaderParsed is off; ForgetCommandFile clears that state. A data name holding
 * "xxxx" gets the next free four-digit number, found from the newest matching .dat file.
 */
#include "jobs/command_interpreter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "blocks/hex.h"
#include "core/ascii_case.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_names.h"
#include "core/file_system.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"
#include "jobs/card_file_table.h"
#include "jobs/serial_header_fields.h"
#include "link/speed_table.h"

namespace kaskom {
namespace {

constexpr std::size_t kMaxFileNameLength = 260;
// Bounds in bytes of the raw file, checked in LoadText before the line ends are evened out.
constexpr std::size_t kMinFileSize = 22;
constexpr std::size_t kMaxFileSize = 2048;
constexpr std::size_t kMaxCommandFileText = 200;
constexpr std::size_t kMaxDataName = 260;
constexpr std::size_t kMaxLogName = 120;
// At most this many characters may lie between the log name and the first command.
constexpr std::size_t kMaxHeaderSkip = 121;

/// Decimal value in the manner of atoi (sign, leading digits); saturates instead of
/// overflowing.
long long LeadingSignedNumber(std::string_view text) {
    // strtoll needs a terminated string, which a string_view need not be. It returns 0 when there
    // are no leading digits and saturates at the long long limits.
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

// ---------------------------------------------------------------------------------------
// Loading

/// Every CR or LF becomes CR, a CR or LF right after a CR is dropped, and the byte that
/// follows a dropped one is taken as it stands. CR LF is thus one CR, a lone LF a CR, and
/// an empty line written CR LF CR LF two CRs.
std::string NormaliseLineEnds(std::string_view raw) {
    std::string text;
    // The extra byte is for the closing CR that may be appended below.
    text.reserve(raw.size() + 1);
    bool takeAsIs = false;
    for (const char c : raw) {
        if (takeAsIs) {
            text.push_back(c);
            takeAsIs = false;
        } else if (c == '\r' || c == '\n') {
            // The test looks at the output, not the input. So a CR or LF right after a written CR
            // is dropped and the next raw byte skips this test. In "a CR LF CR LF" the LF is
            // dropped, the second CR goes in as is and the last LF is dropped, giving "a CR CR".
            if (!text.empty() && text.back() == '\r') {
                takeAsIs = true;
            } else {
                text.push_back('\r');
            }
        } else {
            text.push_back(c);
        }
    }
    // The text always ends in CR, so the line and field scans find an end; empty input becomes a
    // single CR.
    if (text.empty() || text.back() != '\r') text.push_back('\r');
    return text;
}

std::string CommandFilePath(Session& session) {
    std::string name = session.settings.CommandFileName;
    if (name.empty()) RaiseError(kErrCommandFile, 1);
    if (name.size() > kMaxFileNameLength) RaiseError(kErrCommandFile, 2);
    // The lowered name is written back, so later messages show it. CommandExtension itself is not
    // lowered.
    for (char& c : name) c = LowerAscii(c);
    session.settings.CommandFileName = name;
    const auto dot = name.find('.');
    if (dot == std::string::npos) {
        name += '.';
        name += session.settings.CommandExtension;
    } else if (name.substr(dot + 1) != session.settings.CommandExtension) {
        RaiseError(kErrCommandFile, 3);
    }
    return name;
}

void LoadText(Session& session) {
    const std::string name = CommandFilePath(session);
    ProgramFile file = OpenProgramFile(session, name, 'r');
    const std::uint64_t size = file.Size();
    if (size < kMinFileSize) RaiseError(kErrCommandFile, 4);
    if (size > kMaxFileSize) RaiseError(kErrCommandFile, 5);
    // Loading over a text that was never cleared raises internal error 3; ForgetCommandFile clears
    // it.
    if (!session.commandFile.Text.empty()) RaiseError(kErrInternalFunction, 3);
    session.commandFile.Text = NormaliseLineEnds(file.ReadRest());
}

// ---------------------------------------------------------------------------------------
// Header

/// Walks the header line by line of fields; every field check raises 51 with its place.
class HeaderReader {
  public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit HeaderReader(const std::string& text) : text_(text) {}

    std::size_t Position() const { return pos_; }
    char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    /// The characters up to one of `ends` (which is passed over), at most `max` of them;
    /// raises `tooLong` when there are more or the text ends first.
    std::string_view Field(std::string_view ends, std::size_t max, std::uint32_t tooLong) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && ends.find(text_[pos_]) == std::string_view::npos) {
            // A field of exactly `max` characters passes; with max 3, "123," is read but "1234,"
            // raises when it reaches the "4".
            if (pos_ - start >= max) RaiseError(kErrCommandFileContent, tooLong);
            ++pos_;
        }
        if (pos_ >= text_.size()) RaiseError(kErrCommandFileContent, tooLong);
        const std::string_view field(text_.data() + start, pos_ - start);
        // The end character is passed over; Position() - 1 then points at it, which lets a caller
        // see which end was met.
        ++pos_;
        return field;
    }

    /// One character followed by ","; raises `place` otherwise.
    char SingleCharacter(std::uint32_t place) {
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != ',')
            RaiseError(kErrCommandFileContent, place);
        const char c = text_[pos_];
        pos_ += 2;
        return c;
    }

    /// Skips to the first "/" or "$" (or the end of the text).
    void SkipToFirstCommand() {
        std::size_t skipped = 0;
        while (pos_ < text_.size() && text_[pos_] != '/' && text_[pos_] != '$') {
            // Reaching the end of the text is no error: Position then equals the size, and
            // NextCommand finds no command.
            if (++skipped > kMaxHeaderSkip) RaiseError(kErrCommandFileContent, 29);
            ++pos_;
        }
    }

  private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

LinkKind ClassifyHeader(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.' && i < 4) return LinkKind::Network;
        if (text[i] != ',') {
            if (i >= 9) RaiseError(kErrCommandFileContent, 8);
            continue;
        }
        const std::string_view head(text);
        if (EqualsIgnoringCase(head.substr(0, 3), "usb")) return LinkKind::Usb;
        return EqualsIgnoringCase(head.substr(0, 6), "sdcard") ? LinkKind::SdCard
                                                               : LinkKind::Serial;
    }
    RaiseError(kErrCommandFileContent, 8);
}

/// BaudRate of a header speed character: "0" 300 ... "9" 115200; anything else 300.
std::uint32_t HeaderBaudRate(char code) {
    if (code < '0' || code > '9') return SpeedTable[0];
    // The result is dereferenced without a check, so the speed table must hold an entry for every
    // digit.
    return *BaudRateOfSpeedCode(static_cast<std::size_t>(code - '0'));
}

void ReadSerialHeader(Session& session, HeaderReader& reader) {
    Settings& s = session.settings;
    const std::string_view terminal = reader.Field(",", kLongestTerminalField, 11);
    if (terminal.empty()) RaiseError(kErrCommandFileContent, 12);
    s.TerminalText = std::string(terminal);  // stored before the check: the log shows it
    // Text after the leading digits is ignored ("12ab" is 12), and a field without digits counts
    // as 0.
    const long long terminalNumber = LeadingSignedNumber(terminal);
    if (terminalNumber < 0 || terminalNumber > kHighestTerminal)
        RaiseError(kErrCommandFileContent, 13);
    s.TerminalNumber = static_cast<std::uint32_t>(terminalNumber);

    const std::string_view port = reader.Field(",", kLongestPortField, 14);
    const long long portNumber = LeadingSignedNumber(port);
    // A field without digits gives 0 and so raises place 15.
    if (portNumber < 1 || portNumber > kHighestPort) RaiseError(kErrCommandFileContent, 15);
    s.PortNumber = static_cast<std::uint32_t>(portNumber);

    s.BaudRate = HeaderBaudRate(reader.SingleCharacter(16));
    // The fourth field's shape is checked, but its character is not kept.
    reader.SingleCharacter(18);
}

void ReadCardHeader(Session& session, HeaderReader& reader) {
    // The first field, at most 7 characters, must not be empty. Label, customer and path each end
    // at ",", CR or ".", so after a "." the next field begins right behind the dot.
    const std::string_view first = reader.Field(",", 7, 25);
    if (first.empty()) RaiseError(kErrCommandFileContent, 26);
    CommandFile& file = session.commandFile;
    file.CardLabel = reader.Field(",\r.", 32, 2227);
    file.CardCustomer = reader.Field(",\r.", 32, 5827);
    file.CardPath = reader.Field(",\r.", 260, 27);
}

void ReadNetworkHeader(HeaderReader& reader) {
    reader.Field(",", 21, 20);  // the PC's address
    reader.Field(".", 3, 21);
    reader.Field(".", 3, 121);
    reader.Field(".", 3, 122);
    reader.Field(":/,", 3, 123);
    char end = reader.At(reader.Position() - 1);
    if (end == ':') {
        reader.Field("/,", 5, 123);  // the register's port
        end = reader.At(reader.Position() - 1);
    }
    if (end == '/') reader.Field(",", 6, 123);  // the terminal number
}

void ReadUsbHeader(HeaderReader& reader) {
    // Like the card header, the first field of up to 4 characters must not be empty.
    const std::string_view first = reader.Field(",", 4, 22);
    if (first.empty()) RaiseError(kErrCommandFileContent, 23);
    reader.Field(",\r.", 120, 24);  // the device name
}

void ParseHeader(Session& session) {
    CommandFile& file = session.commandFile;
    const LinkKind kind = ClassifyHeader(file.Text);
    // A failing field is logged in the form of the link the header selects (none for a
    // network or USB header); with usbsimul the kind is set only after the serial rules.
    if (!session.settings.UsbSimulation) session.settings.Link = kind;
    HeaderReader reader(file.Text);
    if (session.settings.UsbSimulation) {
        ReadSerialHeader(session, reader);
    } else if (kind == LinkKind::Serial) {
        ReadSerialHeader(session, reader);
    } else if (kind == LinkKind::SdCard) {
        ReadCardHeader(session, reader);
    } else if (kind == LinkKind::Network) {
        ReadNetworkHeader(reader);
    } else {
        ReadUsbHeader(reader);
    }
    // The log name ends at ",", CR or "." for every kind, so "era.txt" gives "era.log"; the rest
    // is skipped on the way to the first command.
    const std::string_view log = reader.Field(",\r.", kMaxLogName, 28);
    if (log.empty()) RaiseError(kErrCommandFileContent, 28);
    file.LogFileName = std::string(log) + ".log";
    reader.SkipToFirstCommand();
    file.Position = reader.Position();
    // SelectedLink keeps the header's own kind, while with usbsimul Link is Usb whatever the
    // header says.
    file.SelectedLink = kind;
    session.settings.Link = session.settings.UsbSimulation ? LinkKind::Usb : kind;
    // This is set only after every field has passed, so any raise leaves it off.
    file.HeaderParsed = true;
}

// ---------------------------------------------------------------------------------------
// Commands

/// Index just after the second "/" of the command text, or npos.
std::size_t AfterSecondSlash(std::string_view command) {
    // For "/20-00/D6/" the slashes are at 0 and 6, so the result is 7, the index of "D6".
    const auto first = command.find('/');
    if (first == std::string_view::npos) return std::string_view::npos;
    const auto second = command.find('/', first + 1);
    return second == std::string_view::npos ? second : second + 1;
}

char CharAt(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : '\0';
}

void ClassifyCommand(CommandEntry& command) {
    const std::string_view text = command.CommandText;
    command.KeepConnection = false;
    command.JournalCommand = false;
    // The command digit is the character after the leading "/": "/20-00/D6/" gives '2'.
    command.CommandDigit = CharAt(text, 1);
    switch (command.CommandDigit) {
        case '1':
        case '4':
            command.Direction = 0;
            break;
        case '2': {
            command.Direction = 1;
            command.KeepConnection = CharAt(text, 2) == '1';
            command.JournalCommand =
                (CharAt(text, 7) == 'A' || CharAt(text, 7) == 'a') && CharAt(text, 8) == '0';
            const std::size_t code = AfterSecondSlash(text);
            // Without a second slash the index is past the end, so CharAt gives '\0' for both
            // digits of the pair.
            const std::size_t at = code == std::string_view::npos ? text.size() : code;
            command.CardFileCode = HexPairToByte(CharAt(text, at), CharAt(text, at + 1));
            break;
        }
        case '3': {
            command.Direction = 0;
            const std::size_t at = AfterSecondSlash(text);
            if (at != std::string_view::npos) HexToNumber(text.substr(at, 4));
            break;
        }
        case '5':
        case '9':
            command.Direction = 1;
            break;
        default:
            // Any other digit raises place 31, including the '\0' of an empty command text.
            RaiseError(kErrCommandFileContent, 31);
    }
    command.SubCommand = CharAt(text, 2);
}

}  // namespace

void ReadCommandFileHeader(Session& session, std::string_view text) {
    session.commandFile.Text = NormaliseLineEnds(text);
    // Cleared first, so a header that fails leaves HeaderParsed off.
    session.commandFile.HeaderParsed = false;
    ParseHeader(session);
}

void ForgetCommandFile(Session& session) {
    session.commandFile.HeaderParsed = false;
    session.commandFile.Text.clear();
    // The text's memory is released as well as its contents.
    session.commandFile.Text.shrink_to_fit();
    session.commandFile.Position = 0;
}

bool NextCommand(Session& session) {
    CommandFile& file = session.commandFile;
    if (!file.HeaderParsed) {
        LoadText(session);
        ParseHeader(session);
    }
    const std::string& text = file.Text;
    std::size_t p = file.Position;
    if (p >= text.size()) return false;

    Settings& s = session.settings;
    CommandEntry& command = session.command;
    if (text[p] == '$') {
        ++p;
        // Each consecutive "$" line raises the count by one; a line without "$" resets it to 0.
        ++s.HangUpRequested;
    } else {
        s.HangUpRequested = 0;
    }
    command.CommandText.clear();
    while (p < text.size() && text[p] != ';' && text[p] != '\r') {
        if (command.CommandText.size() >= kMaxCommandFileText)
            RaiseError(kErrCommandFileContent, 30);
        command.CommandText.push_back(text[p++]);
    }
    ClassifyCommand(command);

    if (p < text.size() && text[p] == ';') {
        std::string name;
        // The name ends at CR or ".", so a written extension is dropped: ";P_TAX" gives
        // "P_TAX.dat" and "P_TAX.fds".
        for (++p; p < text.size() && text[p] != '\r' && text[p] != '.'; ++p) {
            if (name.size() >= kMaxDataName) RaiseError(kErrCommandFileContent, 32);
            name.push_back(text[p]);
        }
        if (name.find("xxxx") != std::string::npos) name = NumberDataFile(session, name);
        command.DataFileName = name + ".dat";
        command.DescriptionFileName = name + ".fds";
    }
    if (s.Debug) {
        session.output.PrintStatus(Sprintf("Pracuji se souborem %s.", command.DataFileName.c_str()),
                                   true);
    }
    while (p < text.size() && text[p] != '\r') ++p;
    if (p >= text.size()) RaiseError(kErrCommandFileContent, 33);
    // The next call starts just after this line's CR.
    file.Position = p + 1;

    // Only SD-card commands with Direction 1 get card names, looked up from the hex code after the
    // second slash.
    if (s.Link == LinkKind::SdCard && command.Direction == 1) {
        const std::string_view card = CardFileName(command.CardFileCode);
        command.CardDataName = std::string(card) + ".sda";
        command.CardDescriptionName = std::string(card) + ".fdc";
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Numbering of data files

namespace {

struct Match {
    std::string name;
    std::int64_t created = 0;  ///< nanoseconds
    int number = 0;            ///< the four digits after the prefix
};

/// The decimal number in the (up to) four characters at `at`: optional leading spaces, then
/// digits ("P_PLU 12.dat" holds 12).
int NumberAt(std::string_view name, std::size_t at) {
    std::size_t from = std::min(at, name.size());
    const std::size_t end = std::min(at + 4, name.size());
    while (from < end && name[from] == ' ') ++from;
    return static_cast<int>(LeadingNumber(name.substr(from, end - from)));
}

bool HasPrefixAndDat(std::string_view entry, std::string_view prefix) {
    // The entry must be long enough for the prefix plus ".dat"; both parts are compared ignoring
    // case, so "p_tax0003.DAT" matches "P_TAX".
    if (entry.size() < prefix.size() + 4) return false;
    return EqualsIgnoringCase(entry.substr(0, prefix.size()), prefix) &&
           EqualsIgnoringCase(entry.substr(entry.size() - 4), ".dat");
}

/// The newest prefix*.dat in `dir`; empty name when there is none.
Match NewestMatch(Session& session, const std::string& dir, std::string_view prefix) {
    Match newest;
    std::vector<std::string> names;
    switch (ListDirectory(dir, names)) {
        case ListVerdict::Listed:
            break;
        case ListVerdict::NotOpened:
            // A missing directory means there is no match; any other failure to open raises place
            // 13.
            if (errno == ENOENT) return newest;
            RaiseSystemError(kErrCommandFileRewrite, 13);
        case ListVerdict::NotRead:
            RaiseSystemError(kErrCommandFileRewrite, 14);
    }
    for (const std::string& name : names) {
        if (!HasPrefixAndDat(name, prefix)) continue;
        if (session.settings.Debug) {
            session.output.PrintStatus(Sprintf("Nasel jsem soubor %s.\r", name.c_str()), false);
        }
        // Files made within one clock tick share their time: the higher number wins then.
        const Match match{name, CreationTimeNs(dir + name), NumberAt(name, prefix.size())};
        if (newest.name.empty() || match.created > newest.created ||
            (match.created == newest.created && match.number > newest.number)) {
            newest = match;
        }
    }
    return newest;
}

bool DataFileExists(Session& session, const std::string& name) {
    const std::string path = ResolveFileName(ProgramPath(session, name + ".dat"));
    if (EntryExists(path)) return true;
    // Any failure other than "not found" raises place 15.
    if (errno != ENOENT) RaiseSystemError(kErrCommandFileRewrite, 15);
    return false;
}

}  // namespace

std::string NumberDataFile(Session& session, std::string_view name) {
    // The result is everything before the first "xxxx" plus four digits. "out/P_xxxx" gives prefix
    // "out/P_", directory "out/" and the name base "P_"; the directory part stays in the returned
    // name.
    const std::string prefix(name.substr(0, name.find("xxxx")));
    const auto slash = prefix.rfind('/');
    const std::string dirPart = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    std::string dir = ProgramPath(session, dirPart);
    // An empty path becomes "./", so that dir + name below is a usable relative path.
    if (dir.empty()) dir = "./";

    const Match newest = NewestMatch(session, dir, base);
    if (newest.name.empty()) return prefix + "0000";
    int n = newest.number;
    if (n > 9998) n = 0;
    // 10001 tries cover all 10000 numbers. If the newest file is P_0041, P_0042 is tried first,
    // then P_0043 if it exists. When every number is taken, place 16 is raised.
    for (int tries = 0; tries < 10001; ++tries) {
        // Four digits always. A newest number of 9999 restarted at 0 above, so it is followed
        // by 0001; 0000 comes only when the search passes 9999 over taken names.
        n = (n + 1) % 10000;
        const std::string candidate = prefix + Sprintf("%04d", n);
        if (!DataFileExists(session, candidate)) return candidate;
    }
    RaiseError(kErrCommandFileRewrite, 16);
}

}  // namespace kaskom
