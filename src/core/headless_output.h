// HeadlessOutput: the Output of a run without a window.
//
// A message box becomes one line on standard error, in UTF-8, prefixed "kaskom: ", with its
// line breaks turned into spaces; a question takes its default answer; beeps and the progress
// icon do nothing. Status text is kept on a StatusScreen as the window would show it. It is
// echoed to standard error, one line per completed screen line, only when echoing is switched
// on: the program does that when Debug or RawDebug is set, so that a plain background run
// prints nothing while a run with /d shows its diagnostic lines.
//
// For a person at a terminal (the stream is a terminal), a transfer shows one progress line
// that each block rewrites in place (progress_line.h) and that stays on screen, ended, when
// the transfer ends; any other output first clears it. The detail line of a failure is
// printed on a terminal, to the journal (a systemd service's standard error, recognised by
// JOURNAL_STREAM), or anywhere with Debug. None of this reaches a file or a pipe. In the
// journal the detail line carries the syslog prefix "<3>", which journald turns into the
// entry's priority (error), so `journalctl -p err` finds it. A
// terminal without escape codes (TERM=dumb or no TERM, e.g. an editor's shell buffer) gets
// the progress line rewritten with carriage returns and blanks only.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/output.h"
#include "core/status_screen.h"

namespace kaskom {

class HeadlessOutput : public Output {
  public:
    explicit HeadlessOutput(std::FILE* stream = stderr);
    /// `plainTerminal`: the terminal takes no escape codes (the default reads TERM).
    HeadlessOutput(std::FILE* stream, bool plainTerminal);
    /// `journal`: the stream is the journal (the default compares JOURNAL_STREAM with it).
    HeadlessOutput(std::FILE* stream, bool plainTerminal, bool journal);

    void ShowMessage(std::string_view text, MessageIcon icon) override;
    bool Ask(std::string_view question, bool defaultYes) override;
    void PrintStatus(std::string_view text, bool addCr) override;
    void Beep(std::int32_t) override {}
    void StartProgressIcon(ProgressKind kind, int divisor) override;
    void ProgressTick(ProgressKind) override {}
    void StopProgressIcon(ProgressKind kind) override;
    void ShowTransferProgress(const TransferProgress& progress) override;
    void ShowFailureDetail(std::string_view line, bool debug) override;

    /// Status text also goes to the stream (Debug runs).
    void EchoStatus(bool on);
    /// A copy of the screen row, for tests and diagnostics.
    std::string ScreenRow(int row) const;

  private:
    void FlushPendingLine();
    /// Clears a drawn progress line so that other output starts at column 0.
    void ClearProgressLine();
    /// Draws `line` over the progress line shown so far.
    void DrawProgressLine(const std::string& line);
    std::size_t TerminalWidth() const;

    std::FILE* stream_;
    bool terminal_ = false;
    bool transferRunning_ = false;
    bool progressDrawn_ = false;
    bool plainTerminal_ = false;
    bool journal_ = false;
    std::size_t drawnWidth_ = 0;  ///< columns of the progress line on screen
    std::chrono::steady_clock::time_point transferStart_;
    mutable std::mutex mutex_;
    StatusScreen screen_;
    bool echo_ = false;
    std::string pending_;  ///< echoed status text not yet ended by CR or LF
};

/// True when `stream` is the journal's stream that systemd named in JOURNAL_STREAM
/// ("DEVICE:INODE" of the socket a service's standard error is connected to).
bool StreamIsJournal(std::FILE* stream);

/// The text of a message box as one line: CR and LF runs become one space, the ends trimmed.
std::string OneLine(std::string_view text);

}  // namespace kaskom
