/*
 * Draws the 32 by 32 tray images with QPainter and drives one system tray icon that alternates
 * between the two images of a progress kind. Start stores the kind and divisor, creates the icon
 * on first use when a tray exists, and makes one tick. Tick flips the phase on every divisor-th
 * call, and Stop hides the icon. Tick and Stop calls for a kind other than the started one are
 * ignored.
 */
#include "ui/progress_tray.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include "ui/window_texts.h"

namespace kaskom {
namespace {

constexpr int kSize = 32;

// The bulb has a dark socket below and a sphere shaded by a radial gradient, running from a white
// highlight near its upper left to a darker shade of `light` at the rim.
QIcon Lamp(const QColor& light) {
    QPixmap image(kSize, kSize);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawRect(11, 24, 10, 6);  // socket
    QRadialGradient glow(QPointF(13, 10), 14);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(0.3, light);
    glow.setColorAt(1, light.darker(160));
    p.setBrush(glow);
    p.setPen(QPen(light.darker(200), 1));
    p.drawEllipse(QRectF(4, 1, 24, 24));
    return QIcon(image);
}

QIcon Magnifier(const QColor& lens) {
    QPixmap image(kSize, kSize);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 40, 20), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(20, 20, 29, 29);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(lens);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    return QIcon(image);
}

}  // namespace

// Any phase other than 0 gives the second image of the kind.
QIcon ProgressImage(ProgressKind kind, int phase) {
    if (kind == ProgressKind::Transfer) {
        return phase == 0 ? Lamp(QColor(220, 30, 30)) : Lamp(QColor(250, 210, 20));
    }
    return phase == 0 ? Magnifier(QColor(120, 200, 255)) : Magnifier(QColor(120, 230, 120));
}

QIcon ProgramIcon() {
    QPixmap image(kSize, kSize);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(200, 200, 190));
    p.drawRoundedRect(QRectF(2, 12, 28, 18), 3, 3);  // body with keys
    p.setBrush(QColor(30, 90, 40));
    p.drawRect(QRectF(8, 3, 16, 8));  // display
    p.setBrush(QColor(90, 90, 90));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 4; ++col) p.drawRect(QRectF(6 + col * 5.5, 16 + row * 6, 4, 4));
    }
    return QIcon(image);
}

void ProgressTray::Start(ProgressKind kind, int divisor) {
    kind_ = kind;
    // A divisor of zero or less is taken as 1, so every tick flips and the modulo in Tick never
    // divides by zero.
    divisor_ = divisor > 0 ? divisor : 1;
    counter_ = 0;
    phase_ = 1;  // the first tick flips to phase 0
    running_ = true;
    // The icon is made once and reused by later starts; without a tray it stays null and only the
    // state changes.
    if (!icon_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        icon_->setToolTip(QString::fromUtf8(kWindowTitle));
    }
    Tick(kind);
    if (icon_) icon_->show();
}

void ProgressTray::Tick(ProgressKind kind) {
    if (!running_ || kind != kind_) return;
    // With divisor 3, the tick made by Start flips phase 1 to 0 (counter 0), the next two ticks
    // keep it, and the third tick after Start (counter 3) flips it back to 1.
    if (counter_ % divisor_ == 0) {
        phase_ = 1 - phase_;
        if (icon_) icon_->setIcon(ProgressImage(kind_, phase_));
    }
    ++counter_;
}

void ProgressTray::Stop(ProgressKind kind) {
    // Stop leaves phase and counter as they are, and the next Start resets them.
    if (!running_ || kind != kind_) return;
    running_ = false;
    if (icon_) icon_->hide();
}

}  // namespace kaskom
