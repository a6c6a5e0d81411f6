/*
 * Fits a first-start window into the screen's available area, less frame allowances.
 * WindowPlacement restores saved geometry from QSettings and saves it through an event filter
 * whenever the window is hidden.
 */
#include "ui/window_placement.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace kaskom {
namespace {

constexpr const char* kGeometryKey = "window/geometry";

}  // namespace

QRect FittedGeometry(const QRect& available, const QSize& wanted) {
    // For 1280 x 720 available and 1400 x 900 wanted: width = min(1400, 1272) = 1272, height =
    // min(900, 684) = 684, left = max(4, 4) = 4, top = 32. The max(1, …) keeps sizes positive on
    // tiny areas.
    const int width =
        std::max(1, std::min(wanted.width(), available.width() - 2 * kFrameBorderAllowance));
    const int height =
        std::max(1, std::min(wanted.height(),
                             available.height() - kFrameTitleAllowance - kFrameBorderAllowance));
    const int left =
        available.left() + std::max(kFrameBorderAllowance, (available.width() - width) / 2);
    return QRect(left, available.top() + kFrameTitleAllowance, width, height);
}

void FitWindow(QWidget& window, const QRect& available, const QSize& wanted) {
    const QRect fitted = FittedGeometry(available, wanted);
    window.resize(fitted.size());
    // move() places the frame: its corner goes to the corner left for it.
    window.move(fitted.left() - kFrameBorderAllowance, fitted.top() - kFrameTitleAllowance);
}

WindowPlacement::WindowPlacement(QWidget& window) : window_(window) {
    const QSettings settings;
    const QByteArray saved = settings.value(kGeometryKey).toByteArray();
    // With no saved value, the array is empty and the geometry set earlier stays.
    if (!saved.isEmpty()) window_.restoreGeometry(saved);
    window_.installEventFilter(this);
}

WindowPlacement::~WindowPlacement() {
    // Without this, the window would keep calling a filter that no longer exists.
    window_.removeEventFilter(this);
}

void WindowPlacement::Save() const {
    QSettings settings;
    settings.setValue(kGeometryKey, window_.saveGeometry());
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    // A spontaneous hide is the window being minimised: its place is not changing.
    if (watched == &window_ && event->type() == QEvent::Hide && !event->spontaneous()) Save();
    // The base result lets the event go on to the window.
    return QObject::eventFilter(watched, event);
}

}  // namespace kaskom
