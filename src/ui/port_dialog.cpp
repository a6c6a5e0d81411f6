#include "ui/port_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace kaskom {

PortDialog::PortDialog(const DialogFields& presets, QWidget* parent)
    : QDialog(parent),
      port_(new QComboBox(this)),
      speed_(new QComboBox(this)),
      terminal_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Nastav port a rychlost"));
    for (int n = 1; n <= 99; ++n) port_->addItem(QStringLiteral("COM%1").arg(n));
    for (const char* text : kDialogSpeedTexts) speed_->addItem(QString::fromLatin1(text));
    const int port = static_cast<int>(presets.PortNumber);
    port_->setCurrentIndex(port >= 1 && port <= 99 ? port - 1 : 0);
    const int speed = presets.SpeedCode - '4';
    speed_->setCurrentIndex(speed >= 0 && speed < speed_->count() ? speed : 3);
    terminal_->setText(QString::fromStdString(presets.TerminalText));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Port:"), port_);
    form->addRow(QStringLiteral("&Rychlost:"), speed_);
    form->addRow(QStringLiteral("&Terminal:"), terminal_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

DialogFields PortDialog::Chosen() const {
    DialogFields fields;
    fields.PortNumber = static_cast<std::uint32_t>(port_->currentIndex() + 1);
    fields.SpeedCode = static_cast<char>('4' + speed_->currentIndex());
    fields.TerminalText = terminal_->text().toStdString();
    return fields;
}

std::optional<DialogFields> RunPortDialog(QWidget* parent, const DialogFields& presets) {
    PortDialog dialog(presets, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
}

}  // namespace kaskom
