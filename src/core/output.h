// Output: how the system talks to a person.
//
// Four channels: message boxes, lines on the 80 x 25 status screen, the blinking progress
// icon and beeps, plus yes/no questions. Callable from any thread. Three implementations:
// the headless one (background runs: a message becomes one line on standard error, a
// question takes its default answer, on a terminal a progress line and the detail of a
// failure, the rest does nothing), the window's (Qt), and a recording one for tests. Texts arrive
// fully formatted, in UTF-8; an Output never interprets '%' or any other part of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kaskom {

enum class MessageIcon { Exclamation, Stop, Information, Question };

/// The transfer icon (a red and yellow lamp) or the register-search icon.
enum class ProgressKind { Transfer, Search };

/// What the transfer under way has moved so far, reported after every block.
struct TransferProgress {
    std::string_view command;      ///< the command text, "/20-00/D6/"
    std::uint64_t blocks = 0;      ///< blocks sent or received, repeats included
    std::uint64_t bytes = 0;       ///< bytes of the work file moved so far
    std::uint64_t totalBytes = 0;  ///< bytes to send in all; 0 when not known (receiving)
};

/// Where the register search is about to ask next.
struct SearchAttempt {
    std::uint32_t port = 0;  ///< COM port number
    std::uint32_t baud = 0;
    /// The terminal asked for when the search goes through several; none when it asks for
    /// terminal 1 only.
    std::optional<std::uint32_t> terminal;
    bool operator==(const SearchAttempt&) const = default;
};

class Output {
  public:
    virtual ~Output() = default;

    /// A message box titled "Komunikace s ER-A280N/F"; blocks the calling thread until closed.
    virtual void ShowMessage(std::string_view text, MessageIcon icon) = 0;
    /// Yes/No question; returns true for Yes. Headless forms answer `defaultYes`.
    virtual bool Ask(std::string_view question, bool defaultYes) = 0;
    /// Writes text to the status screen, then a CR when `addCr` is set.
    virtual void PrintStatus(std::string_view text, bool addCr) = 0;
    /// The platform beep with a sound id (-1 the plain beep, 16 the retry sound).
    virtual void Beep(std::int32_t sound) = 0;
    virtual void StartProgressIcon(ProgressKind kind, int divisor) = 0;
    virtual void ProgressTick(ProgressKind kind) = 0;
    virtual void StopProgressIcon(ProgressKind kind) = 0;

    /// After every block of a transfer whose icon is shown (ShowProgress on). The headless
    /// form rewrites one progress line on a terminal; by default nothing happens.
    virtual void ShowTransferProgress(const TransferProgress& /*progress*/) {}
    /// Before each speed the register search tries; the window names port and speed in its
    /// job bar. By default nothing happens.
    virtual void ShowSearchAttempt(const SearchAttempt& /*attempt*/) {}
    /// One line that tells a person what failed (failure_detail.h), given at the error end.
    /// The headless form prints it when its stream is a terminal or `debug` (Debug) is on,
    /// so that what a redirected run writes stays as it was; by default nothing happens.
    virtual void ShowFailureDetail(std::string_view /*line*/, bool /*debug*/) {}
    /// The serial port was opened (true) or closed (false); the window shows its caret on
    /// the status screen meanwhile. Must not throw.
    virtual void PortOpenChanged(bool /*open*/) noexcept {}
};

/// Shows a progress icon while it lives (when `shown`), so that a failure raised meanwhile
/// never leaves the icon on. Raises nothing.
class ProgressIconScope {
  public:
    ProgressIconScope(Output& output, ProgressKind kind, bool shown = true)
        : output_(output), kind_(kind), shown_(shown) {
        if (shown_) output_.StartProgressIcon(kind_, 1);
    }
    ~ProgressIconScope() {
        if (shown_) output_.StopProgressIcon(kind_);
    }
    ProgressIconScope(const ProgressIconScope&) = delete;
    ProgressIconScope& operator=(const ProgressIconScope&) = delete;

  private:
    Output& output_;
    ProgressKind kind_;
    bool shown_;
};

/// Sound id of the beep before a block is repeated.
inline constexpr std::int32_t RetryBeepSound = 16;

}  // namespace kaskom
