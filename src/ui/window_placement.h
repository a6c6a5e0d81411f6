// WindowPlacement: where the main window stands and how large it is.
//
// A first start fits the window into the screen's available area (the desktop less its
// panels), so that both halves, the status screen and the editor, are on the screen even
// at 1280 x 720; the status screen then takes a smaller font (terminal_view.h). Later starts
// restore the size and position the window had when it was last hidden or closed, kept with
// QSettings in the user's config directory (~/.config/kaskom/kaskom-gui.conf, key
// "window/geometry"); a saved place that is no longer on any screen is moved back by Qt.
//
//   FitWindow(window, window.screen()->availableGeometry());   // in the constructor
//   WindowPlacement placement(window);   // restores now, saves whenever the window hides
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace kaskom {

/// Room the window manager's frame takes: title bar above, border on the other sides.
inline constexpr int kFrameTitleAllowance = 32;
inline constexpr int kFrameBorderAllowance = 4;

/// The client area (without frame) for a window that would like `wanted` on a screen whose
/// available area is `available`: as wide and as high as wanted but never beyond the
/// available area less the frame, centred horizontally, at the top.
QRect FittedGeometry(const QRect& available, const QSize& wanted);

/// Moves and resizes `window` to FittedGeometry for its size hint.
void FitWindow(QWidget& window, const QRect& available, const QSize& wanted);

/// Restores the saved place of the window on construction and saves it whenever the window
/// is hidden (closed, or hidden at the end of the program).
class WindowPlacement : public QObject {
  public:
    /// `window` must outlive the placement.
    explicit WindowPlacement(QWidget& window);
    ~WindowPlacement() override;
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    /// Saves the window's current place.
    void Save() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
};

}  // namespace kaskom
