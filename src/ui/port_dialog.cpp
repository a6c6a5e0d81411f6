/*
 * Builds the port list texts from the resolved port table, checking each named device, and shows
 * them in a modal form dialog with the speed list and the terminal field. PortEntries resolves
 * every number from 1 to kHighestPortNumber, and PortEntryFor turns each into a text and an absent
 * flag. The dialog greys absent entries and maps list indexes back to port numbers and speed codes
 * in Chosen. RunPortDialog joins the two and gives nothing on Cancel.
 */
#include "ui/port_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <filesystem>
#include <system_error>

#include "serial/port_names.h"

namespace kaskom {
namespace {

// An empty name means no device, and the error_code overload of exists reports false instead of
// throwing when the check fails.
bool DeviceThere(const std::string& device) {
    if (device.empty()) return false;
    if (device.find("://") != std::string::npos) return true;  // reached over the network
    std::error_code error;
    return std::filesystem::exists(device, error);
}

/// "FTDI FT232R USB UART" for a USB adapter, empty when nothing is known.
QString Model(const PresentPort& port) {
    QString text = QString::fromStdString(port.maker);
    if (!port.model.empty()) {
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += QString::fromStdString(port.model);
    }
    return text;
}

}  // namespace

PortEntry PortEntryFor(const ResolvedPort& port, bool deviceThere) {
    const QString name = QStringLiteral("COM%1").arg(port.number);
    // With no device named, the entry reads "COM4   (není)" and counts as absent.
    if (port.device.empty()) return {QStringLiteral("%1   (není)").arg(name), true};
    QString text = QStringLiteral("%1   %2").arg(name, QString::fromStdString(port.device));
    // A device that is named but missing keeps its path in the text, gets the suffix and counts as
    // absent.
    if (!deviceThere) return {text + QStringLiteral(" (nepřipojeno)"), true};
    // Only a port found among the present ones adds maker and model, and an empty model text adds
    // nothing.
    if (port.present) {
        const QString model = Model(*port.present);
        if (!model.isEmpty()) text += QStringLiteral(" (%1)").arg(model);
    }
    return {text, false};
}

std::vector<PortEntry> PortEntries(const PortTable& table) {
    std::vector<PortEntry> entries;
    // Entries are made in number order, so entry i stands for port i+1, which the dialog's index
    // mapping relies on.
    for (std::uint32_t n = 1; n <= kHighestPortNumber; ++n) {
        const ResolvedPort port = ResolvePort(table, n);
        // A port found among the present ones is there by definition.
        entries.push_back(PortEntryFor(port, port.present || DeviceThere(port.device)));
    }
    return entries;
}

PortDialog::PortDialog(const DialogFields& presets, const std::vector<PortEntry>& ports,
                       QWidget* parent)
    : QDialog(parent),
      port_(new QComboBox(this)),
      speed_(new QComboBox(this)),
      terminal_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Nastav port a rychlost"));
    // The list always has 99 items, so index n-1 is port n, and numbers beyond the given entries
    // get a bare "COMn" text that is never greyed.
    for (int n = 1; n <= 99; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        const bool known = i < ports.size();
        port_->addItem(known ? ports[i].text : QStringLiteral("COM%1").arg(n));
        if (known && ports[i].absent) {
            // Absent ports are only drawn in the disabled text colour and stay selectable.
            port_->setItemData(n - 1, palette().color(QPalette::Disabled, QPalette::Text),
                               Qt::ForegroundRole);
        }
    }
    port_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port_->setMinimumContentsLength(32);
    for (const char* text : kDialogSpeedTexts) speed_->addItem(QString::fromLatin1(text));
    const int port = static_cast<int>(presets.PortNumber);
    // A preset outside 1 to 99 selects COM1.
    port_->setCurrentIndex(port >= 1 && port <= 99 ? port - 1 : 0);
    // Speed codes are characters counted from '4': code '6' gives index 2, and a code outside the
    // list selects index 3.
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
    // This is the inverse of the preset mapping: index 0 becomes port 1, and speed index i becomes
    // code '4'+i.
    fields.PortNumber = static_cast<std::uint32_t>(port_->currentIndex() + 1);
    fields.SpeedCode = static_cast<char>('4' + speed_->currentIndex());
    fields.TerminalText = terminal_->text().toStdString();
    return fields;
}

std::optional<DialogFields> RunPortDialog(QWidget* parent, const DialogFields& presets,
                                          const PortTable& table) {
    PortDialog dialog(presets, PortEntries(table), parent);
    // Cancel or closing the dialog gives nullopt, and the inputs are read only after OK.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
}

}  // namespace kaskom
