// ProgressTray: the blinking icon in the desktop's notification area.
//
// Two images per kind, drawn by the program: a red and a yellow lamp while blocks travel,
// a magnifying glass in two colours while the ports are searched. Start shows the icon and
// makes the first tick; every tick whose count divides by the divisor flips the image. On a
// desktop without a notification area the state is kept and nothing is shown. GUI thread
// only.
#pragma once

#include <QIcon>
#include <QSystemTrayIcon>
#include <memory>

#include "core/output.h"

namespace kaskom {

class ProgressTray {
  public:
    void Start(ProgressKind kind, int divisor);
    void Tick(ProgressKind kind);
    void Stop(ProgressKind kind);

    /// Whether the icon of `kind` is up, and which of its two images it shows (0 or 1).
    bool Running(ProgressKind kind) const { return running_ && kind_ == kind; }
    int Phase() const { return phase_; }

  private:
    bool running_ = false;
    ProgressKind kind_ = ProgressKind::Transfer;
    int divisor_ = 1;
    int counter_ = 0;
    int phase_ = 0;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

/// The images: transfer (phase 0 red lamp, 1 yellow lamp) and search.
QIcon ProgressImage(ProgressKind kind, int phase);
/// The window's own icon.
QIcon ProgramIcon();

}  // namespace kaskom
