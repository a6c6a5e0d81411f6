#include "jobs/result_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/error.h"
#include "core/file_names.h"
#include "core/program_file.h"
#include "core/session.h"
#include "core/text_format.h"

namespace kaskom {
namespace {

constexpr int kDroppedLines = 500;
constexpr int kMaxCopyReads = 2000;
constexpr std::size_t kMaxLogLine = 1024;

/// A descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    /// Hands the descriptor over (to a ProgramFile).
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

std::string ResolvedPath(const Session& session, std::string_view name) {
    return ResolveFileName(ProgramPath(session, name));
}

bool WriteAll(int fd, std::string_view bytes) {
    if (fd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// One line up to and including LF; false when the file ends before its first byte.
bool ReadLogLine(ProgramFile& file, std::string& line) {
    line.clear();
    for (;;) {
        const int byte = file.ReadByte();
        if (byte < 0) return !line.empty();
        line.push_back(static_cast<char>(byte));
        if (line.size() > kMaxLogLine) RaiseError(57, 2);
        if (byte == '\n') return true;
    }
}

/// Log failures are shown with Debug and in windowed mode, also when the window was asked
/// for and could not be shown (the message then goes to standard error).
bool ShowsLogFailures(const Settings& s) {
    return s.Debug || s.WindowShown || s.WindowWithoutDisplay;
}

}  // namespace

std::string FormatResultLogLine(const Session& session, const std::tm& when) {
    const Settings& s = session.settings;
    const auto day = static_cast<unsigned>(when.tm_mday);
    const auto month = static_cast<unsigned>(when.tm_mon + 1);
    const auto year = static_cast<unsigned>(when.tm_year + 1900);
    const auto hour = static_cast<unsigned>(when.tm_hour);
    const auto minute = static_cast<unsigned>(when.tm_min);
    const char* terminal = s.TerminalText.c_str();
    const char* command = session.command.CommandText.c_str();
    switch (s.Link) {
        case LinkKind::Serial:
            return Sprintf("%02u-%02u-%04u,%02u:%02u,%02u,%s,%s;%d,%04u\r\n", day, month, year,
                           hour, minute, s.ErrorCode, terminal, command,
                           static_cast<int>(s.PortNumber), s.ErrorPlace);
        case LinkKind::SdCard:
            return Sprintf("%02u-%02u-%04u,%02u:%02u,%02u,%s,%s;C,%04u\r\n", day, month, year, hour,
                           minute, s.ErrorCode, terminal, command, s.ErrorPlace);
        case LinkKind::Network:
        case LinkKind::Usb:
            break;
    }
    return {};
}

void WriteResultLog(Session& session) {
    const Settings& s = session.settings;
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);

    const std::string path = ResolvedPath(session, session.commandFile.LogFileName);
    Descriptor log(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (log.Get() < 0 && (s.Debug || s.WindowWithoutDisplay) && errno != ENOENT) {
        session.output.ShowMessage("Nepodarilo se otevrit logovy soubor.",
                                   MessageIcon::Exclamation);
        return;
    }
    if (!WriteAll(log.Get(), FormatResultLogLine(session, when))) {
        if (ShowsLogFailures(s)) {
            session.output.ShowMessage("\nNepodarilo se zapsat do logoveho souboru.",
                                       MessageIcon::Exclamation);
        }
        return;
    }
    if (::close(log.Release()) != 0 && ShowsLogFailures(s)) {
        session.output.ShowMessage("\nNepodarilo se zapsat do logoveho souboru.",
                                   MessageIcon::Exclamation);
        return;
    }
    if (session.command.KeepConnection && s.ErrorCode == 0) return;
    WriteStatusFiles(session);
}

void WriteStatusFiles(Session& session) {
    const std::uint32_t code = session.settings.ErrorCode;
    const std::string_view err = code == 0 ? "0" : code == 38 ? "2" : "1";
    const std::string_view text = code == 0 ? "151\r\n" : "9\r\n";

    const std::string errPath = ResolvedPath(session, "err");
    const std::string textPath = ResolvedPath(session, "error.txt");
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    Descriptor errFd(::open(errPath.c_str(), kFlags, 0644));
    Descriptor textFd(::open(textPath.c_str(), kFlags, 0644));
    if (errFd.Get() < 0 || textFd.Get() < 0) return;

    ProgramFile errFile(errFd.Release(), errPath, 0);
    ProgramFile textFile(textFd.Release(), textPath, 0);
    errFile.Write(err);
    textFile.Write(text);
    errFile.Close();
    textFile.Close();
}

void TrimResultLog(Session& session) {
    const Settings& s = session.settings;
    const std::string logPath = ResolvedPath(session, session.commandFile.LogFileName);
    Descriptor fd(::open(logPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (fd.Get() < 0) {
        if (ShowsLogFailures(s) && errno != ENOENT) {
            session.output.ShowMessage("Nepodarilo se otevrit logovy soubor",
                                       MessageIcon::Exclamation);
        }
        return;
    }
    ProgramFile log(fd.Release(), logPath, 0);
    if (log.Size() < kResultLogLimit) return;

    ProgramFile work = OpenProgramFile(session, "work03.tmp", 'w');
    std::string line;
    for (int dropped = 0; dropped < kDroppedLines && ReadLogLine(log, line); ++dropped) {
    }
    for (int reads = 1;; ++reads) {
        if (reads > kMaxCopyReads) RaiseError(31, 8);
        if (!ReadLogLine(log, line)) break;
        work.Write(line);
    }
    const std::string workPath = work.Path();
    log.Close();
    work.Close();

    DeleteFile(ProgramPath(session, "log.bak"));
    const std::string backupPath = ProgramPath(session, "log.bak");
    if (std::rename(logPath.c_str(), backupPath.c_str()) != 0) RaiseError(61, 2);
    if (std::rename(workPath.c_str(), logPath.c_str()) != 0) RaiseError(61, 3);
}

}  // namespace kaskom
