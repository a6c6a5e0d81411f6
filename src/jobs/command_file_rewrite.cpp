#include "jobs/command_file_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ascii_case.h"
#include "core/error.h"
#include "core/error_messages.h"
#include "core/file_system.h"
#include "core/program_file.h"
#include "core/scoped_value.h"
#include "core/session.h"
#include "core/text_format.h"
#include "jobs/replace_file.h"
#include "link/speed_table.h"

namespace kaskom {
namespace {

constexpr std::size_t kLongestFirstField = 64;  ///< with its comma
constexpr std::size_t kLongestRest = 2048;      ///< from the comma after the port on

/// The error places of one kind of rewrite.
struct RewritePlaces {
    std::uint32_t empty;
    std::uint32_t unended;
};
constexpr RewritePlaces kPortPlaces{51, 52};
constexpr RewritePlaces kSpeedPlaces{54, 55};
constexpr RewritePlaces kTerminalPlaces{59, 60};

enum class HeaderKind { Named, Network, Serial };

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// Serial headers start with the terminal number and have a "," before any "."; a network
/// header has an address (with dots) first, an SD-card or other named header a letter.
HeaderKind ClassifyHeader(std::string_view text, RewritePlaces places) {
    if (text.empty()) RaiseError(kErrCommandFileContent, places.empty);
    if (IsAsciiLetter(text.front())) return HeaderKind::Named;
    const auto separator = text.find_first_of(".,");
    if (separator == std::string_view::npos) RaiseError(kErrCommandFileContent, places.unended);
    return text[separator] == '.' ? HeaderKind::Network : HeaderKind::Serial;
}

struct CommandFileText {
    std::string path;  ///< the file as found, for replacing it
    std::string text;
};

CommandFileText ReadCommandFile(Session& session, std::string_view fileName) {
    ProgramFile file = OpenProgramFile(session, fileName, 'r');
    CommandFileText content{file.Path(), file.ReadRest()};
    file.Close();
    return content;
}

/// Writes the new text only when something changed, so an unchanged file keeps its time.
void StoreIfChanged(const CommandFileText& file, const std::string& updated) {
    if (updated != file.text) ReplaceFileWhole(file.path, updated);
}

/// Names of the regular files "*.<extension>" in ProgramDir (extension ignoring case), in
/// name order. The whole list is taken before any file is replaced, so a replaced file is
/// never met twice.
std::vector<std::string> ListCommandFiles(const Session& session, std::string_view extension) {
    const std::string dir =
        session.settings.ProgramDir.empty() ? std::string(".") : session.settings.ProgramDir;
    std::vector<std::string> entries;
    switch (ListDirectory(dir, entries)) {
        case ListVerdict::Listed:
            break;
        case ListVerdict::NotOpened:
            RaiseSystemError(kErrCommandFileRewrite, 9);
        case ListVerdict::NotRead:
            RaiseSystemError(kErrCommandFileRewrite, 10);
    }
    std::string suffix = ".";  // appended: "." + std::string(...) warns at -O3 (GCC bug 105329)
    suffix += extension;
    std::vector<std::string> names;
    for (std::string& name : entries) {
        if (name.size() < suffix.size() ||
            !EqualsIgnoringCase(std::string_view(name).substr(name.size() - suffix.size()),
                                suffix)) {
            continue;
        }
        if (!IsRegularFile(ProgramPath(session, name))) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The single rewrites work on the text: each returns it with its one value changed, or
// nothing when the header is not a serial one (the file then stays as it is).

std::optional<std::string> WithPort(const Session& session, const std::string& text) {
    if (ClassifyHeader(text, kPortPlaces) != HeaderKind::Serial) return std::nullopt;
    const std::size_t firstFieldEnd = text.find(',') + 1;
    if (firstFieldEnd > kLongestFirstField) RaiseError(kErrCommandFileContent, 152);
    std::size_t restStart = text.find(',', firstFieldEnd);
    if (restStart == std::string::npos) restStart = text.size();
    if (text.size() - restStart > kLongestRest) RaiseError(kErrCommandFileContent, 153);
    std::string updated = text.substr(0, firstFieldEnd);
    updated += Sprintf("%u", session.settings.PortNumber);
    updated.append(text, restStart);
    return updated;
}

std::optional<std::string> WithSpeed(const Session& session, const std::string& text) {
    if (ClassifyHeader(text, kSpeedPlaces) != HeaderKind::Serial) return std::nullopt;
    const std::size_t portEnd = text.find(',', text.find(',') + 1);
    if (portEnd == std::string::npos) RaiseError(kErrCommandFileContent, 57);
    const std::size_t speedAt = portEnd + 1;
    if (speedAt >= text.size()) RaiseError(kErrCommandFileContent, 58);
    // A rate without a digit of its own (300 baud, above 115200) leaves the speed as it is.
    std::string updated = text;
    if (const std::optional<char> code = SpeedCodeOfBaudRate(session.settings.BaudRate)) {
        updated[speedAt] = *code;
    }
    return updated;
}

std::optional<std::string> WithTerminal(const Session& session, const std::string& text) {
    if (ClassifyHeader(text, kTerminalPlaces) != HeaderKind::Serial) return std::nullopt;
    const std::string digits = Sprintf("%06u", session.settings.TerminalNumber);
    // The terminal field is normally six characters and is overwritten in place. A shorter
    // one ("1,1,7,1,era" is a valid header) is replaced whole, so that the six digits do not
    // run over the port and speed fields.
    std::string updated = text;
    updated.replace(0, text.find(','), digits);
    return updated;
}

using TextRewrite = std::optional<std::string> (*)(const Session&, const std::string&);

/// Reads the file once, applies `steps` in order and replaces the file once: a kill or a
/// failing step never leaves a header with some of the new values and not the others.
void RewriteFile(Session& session, std::string_view fileName,
                 std::initializer_list<TextRewrite> steps) {
    const CommandFileText file = ReadCommandFile(session, fileName);
    std::string text = file.text;
    for (const TextRewrite step : steps) {
        std::optional<std::string> updated = step(session, text);
        if (!updated) return;
        text = std::move(*updated);
    }
    StoreIfChanged(file, text);
}

void RewriteOneFile(Session& session, unsigned what, std::string_view fileName) {
    switch (what) {
        case kRewritePort:
            return RewriteFile(session, fileName, {WithPort});
        case kRewriteSpeed:
            return RewriteFile(session, fileName, {WithSpeed});
        case kRewritePort | kRewriteSpeed:
            return RewriteFile(session, fileName, {WithPort, WithSpeed});
        case kRewriteTerminal:
            return RewriteFile(session, fileName, {WithTerminal});
        case kRewriteAll:
            return RewriteFile(session, fileName, {WithPort, WithSpeed, WithTerminal});
        default:
            break;
    }
}

const char* ReportText(unsigned what) {
    switch (what) {
        case kRewritePort:
            return "\rV prikazovych souborech bylo prepsano cislo portu.\r";
        case kRewriteSpeed:
            return "\rV prikazovych souborech byla prepsana rychlost.\r";
        case kRewritePort | kRewriteSpeed:
            return "\rPrikazove soubory byly nastaveny na novy port a rychlost.\r";
        case kRewriteTerminal:
            return "\rV prikazovych souborech bylo prepsano cislo terminalu.\r";
        default:
            return nullptr;
    }
}

/// Switches CommandExtension to "cmx" for the program's own command files and back again,
/// also when the pass fails.
struct BuiltInExtension : ScopedValue<std::string> {
    explicit BuiltInExtension(Session& session)
        : ScopedValue(session.settings.CommandExtension, "cmx") {}
};

}  // namespace

int RewriteCommandFiles(Session& session, unsigned what, bool interactive, bool report,
                        const PortSpeedTerminalDialog& dialog) {
    if (interactive) {
        if (!dialog) return 0;
        const std::optional<DialogFields> chosen = dialog(ReadDialogPresets(session));
        if (!chosen) return 0;
        AcceptDialogFields(session, *chosen);
    }
    const std::vector<std::string> names =
        ListCommandFiles(session, session.settings.CommandExtension);
    if (names.empty()) {
        if (!session.settings.FindMode) {
            session.output.ShowMessage("Prikazovy soubor nenalezen.", MessageIcon::Exclamation);
        }
        return 1;
    }
    for (const std::string& name : names) {
        PrintStatusIfDebug(session, Sprintf("Upravuji soubor %s.\r", name.c_str()), false);
        RewriteOneFile(session, what, name);
    }
    if (report) {
        if (const char* text = ReportText(what)) session.output.PrintStatus(text, false);
    }
    return 1;
}

int RewriteFromMenu(Session& session, unsigned what, const PortSpeedTerminalDialog& dialog) {
    if (RewriteCommandFiles(session, what, true, false, dialog) != 1) return 0;
    BuiltInExtension builtIn(session);
    RewriteCommandFiles(session, what, false, true);
    return 1;
}

void RewriteFoundValues(Session& session) {
    RewriteCommandFiles(session, kRewriteAll, false, false);
    BuiltInExtension builtIn(session);
    RewriteCommandFiles(session, kRewriteAll, false, true);
}

void RewritePort(Session& session, std::string_view fileName) {
    RewriteFile(session, fileName, {WithPort});
}

void RewriteSpeed(Session& session, std::string_view fileName) {
    RewriteFile(session, fileName, {WithSpeed});
}

void RewriteTerminal(Session& session, std::string_view fileName) {
    RewriteFile(session, fileName, {WithTerminal});
}

}  // namespace kaskom
