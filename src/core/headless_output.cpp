/*
 * Implements the Output of a run without a window: messages and failure details become single
 * lines on the stream, questions get their default answer, and status text is mirrored into a
 * StatusScreen and, with echoing on, printed line by line. A transfer's progress line is drawn
 * only on a terminal, between StartProgressIcon and StopProgressIcon, and is rewritten in place.
 * All state is guarded by mutex_, and other output first clears a drawn progress line so that it
 * starts at column 0.
 */
#include "core/headless_output.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "core/progress_line.h"

namespace kaskom {

// Each run of CR and LF becomes one space, added only when the next character comes and the line
// so far is neither empty nor ends in a space: "a\r\nb" and "a \nb" both give "a b", and "\nx"
// gives "x".
std::string OneLine(std::string_view text) {
    std::string line;
    bool gap = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            gap = true;
            continue;
        }
        if (gap && !line.empty() && line.back() != ' ') line.push_back(' ');
        gap = false;
        line.push_back(c);
    }
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

namespace {

constexpr std::size_t kDefaultWidth = 80;

// No TERM, an empty one or "dumb" means no escape codes, so the progress line is redrawn with
// blanks instead of ESC [K.
bool TerminalTakesNoEscapes() {
    const char* term = std::getenv("TERM");
    return term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
}

}  // namespace

bool StreamIsJournal(std::FILE* stream) {
    const char* named = std::getenv("JOURNAL_STREAM");
    struct stat st {};
    if (named == nullptr || stream == nullptr || ::fstat(::fileno(stream), &st) != 0) return false;
    unsigned long long device = 0, inode = 0;
    // Both numbers must parse. A missing variable, a null stream or a failed fstat also means the
    // stream is not the journal.
    if (std::sscanf(named, "%llu:%llu", &device, &inode) != 2) return false;
    return device == static_cast<unsigned long long>(st.st_dev) &&
           inode == static_cast<unsigned long long>(st.st_ino);
}

HeadlessOutput::HeadlessOutput(std::FILE* stream)
    : HeadlessOutput(stream, TerminalTakesNoEscapes(), StreamIsJournal(stream)) {}

HeadlessOutput::HeadlessOutput(std::FILE* stream, bool plainTerminal)
    : HeadlessOutput(stream, plainTerminal, StreamIsJournal(stream)) {}

HeadlessOutput::HeadlessOutput(std::FILE* stream, bool plainTerminal, bool journal)
    : stream_(stream),
      terminal_(stream != nullptr && ::isatty(::fileno(stream)) == 1),
      plainTerminal_(plainTerminal),
      journal_(journal) {}

void HeadlessOutput::ShowMessage(std::string_view text, MessageIcon) {
    const std::string line = OneLine(text);
    std::lock_guard lock(mutex_);
    ClearProgressLine();
    FlushPendingLine();
    std::fprintf(stream_, "kaskom: %s\n", line.c_str());
    std::fflush(stream_);
}

bool HeadlessOutput::Ask(std::string_view, bool defaultYes) {
    return defaultYes;
}

void HeadlessOutput::PrintStatus(std::string_view text, bool addCr) {
    std::lock_guard lock(mutex_);
    // The screen gets the text even with echoing off, so ScreenRow shows it either way.
    screen_.Write(text);
    if (addCr) screen_.Put('\r');
    if (!echo_) return;
    for (const char c : text) {
        // A CR or an LF ends the pending line. The second character of a CR LF pair finds nothing
        // pending, so it prints no blank line.
        if (c == '\r' || c == '\n') {
            FlushPendingLine();
        } else {
            pending_.push_back(c);
        }
    }
    if (addCr) FlushPendingLine();
}

void HeadlessOutput::EchoStatus(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

std::string HeadlessOutput::ScreenRow(int row) const {
    std::lock_guard lock(mutex_);
    return screen_.Row(row);
}

void HeadlessOutput::StartProgressIcon(ProgressKind kind, int) {
    // Only a transfer on a terminal starts the clock and enables drawing. Otherwise
    // transferRunning_ stays false and ShowTransferProgress draws nothing.
    if (kind != ProgressKind::Transfer || !terminal_) return;
    std::lock_guard lock(mutex_);
    transferRunning_ = true;
    transferStart_ = std::chrono::steady_clock::now();
}

void HeadlessOutput::StopProgressIcon(ProgressKind kind) {
    if (kind != ProgressKind::Transfer) return;
    std::lock_guard lock(mutex_);
    transferRunning_ = false;
    if (!progressDrawn_) return;
    std::fputs("\n", stream_);  // the last state stays on screen
    std::fflush(stream_);
    progressDrawn_ = false;
    drawnWidth_ = 0;
}

void HeadlessOutput::ShowTransferProgress(const TransferProgress& progress) {
    std::lock_guard lock(mutex_);
    if (!transferRunning_) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - transferStart_);
    DrawProgressLine(FormatProgressLine(progress, elapsed, TerminalWidth()));
    std::fflush(stream_);
    progressDrawn_ = true;
}

void HeadlessOutput::DrawProgressLine(const std::string& line) {
    if (!plainTerminal_) {
        std::fprintf(stream_, "\r%s\033[K", line.c_str());
        return;
    }
    // Blanks cover what is left of a longer line drawn before.
    const std::size_t blanks = drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0;
    std::fprintf(stream_, "\r%s%s", line.c_str(), std::string(blanks, ' ').c_str());
    // The new length is kept, not the padded one. After a 50-character line, a 42-character line
    // gets 8 blanks and 42 is recorded, because the rest is already blank.
    drawnWidth_ = line.size();
}

void HeadlessOutput::ShowFailureDetail(std::string_view line, bool debug) {
    // Without a terminal, debug or the journal (a file or a pipe), the line is dropped before the
    // lock is taken.
    if (!terminal_ && !debug && !journal_) return;
    const std::string text(line);
    std::lock_guard lock(mutex_);
    ClearProgressLine();
    FlushPendingLine();
    std::fprintf(stream_, "%skaskom: %s\n", journal_ ? "<3>" : "", text.c_str());
    std::fflush(stream_);
}

void HeadlessOutput::ClearProgressLine() {
    if (!progressDrawn_) return;
    // Blanks over the whole drawn width, followed by a second CR, leave the cursor at column 0.
    if (plainTerminal_) {
        std::fprintf(stream_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
    } else {
        std::fputs("\r\033[K", stream_);
    }
    progressDrawn_ = false;
    drawnWidth_ = 0;
}

std::size_t HeadlessOutput::TerminalWidth() const {
    winsize size{};
    // The call fails, or reports 0 columns, when the stream is not a terminal; 80 columns are then
    // used.
    if (::ioctl(::fileno(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultWidth;
}

void HeadlessOutput::FlushPendingLine() {
    // Runs with mutex_ held. The pending text is printed as a line of its own after any progress
    // line is cleared.
    if (pending_.empty()) return;
    ClearProgressLine();
    std::fprintf(stream_, "%s\n", pending_.c_str());
    std::fflush(stream_);
    pending_.clear();
}

}  // namespace kaskom
