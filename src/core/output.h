// Output: how the system talks to a person.
//
// Four channels: message boxes, lines on the 80 x 25 status screen, the blinking progress
// icon and beeps, plus yes/no questions. Callable from any thread. Three implementations:
// the headless one (background runs: a message becomes one line on standard error, a
// question takes its default answer, the rest does nothing), the window's (Qt), and a
// recording one for tests. Texts arrive fully formatted, in UTF-8; an Output never
// interprets '%' or any other part of them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kaskom {

enum class MessageIcon { Exclamation, Stop, Information, Question };

/// The transfer icon (a red and yellow lamp) or the register-search icon.
enum class ProgressKind { Transfer, Search };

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
