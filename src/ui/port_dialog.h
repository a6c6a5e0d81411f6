// PortDialog: "Nastav port a rychlost", the port, speed and terminal dialog.
//
// Shows the presets (jobs/link_dialog_fields.h) in a list of the 99 ports "COM1" to
// "COM99", a list of the five speeds and a text field for the terminal, with OK and Cancel.
// Each port entry names the device that COMn stands for on this machine, resolved as
// `kaskom --ports` resolves it (serial/port_names.h), and marks a port that leads nowhere:
// nothing names a device for it, or the named device is not there. RunPortDialog is the
// PortSpeedTerminalDialog the command-file rewrite calls.
#pragma once

#include <QDialog>
#include <optional>

#include "jobs/link_dialog_fields.h"

class QComboBox;
class QLineEdit;

namespace kaskom {

struct PortTable;
struct ResolvedPort;

/// One entry of the port list: its text and whether the port leads to a device.
struct PortEntry {
    QString text;  ///< "COM2   /dev/ttyUSB0", "COM3   /dev/ttyUSB7 (nepřipojeno)", "COM4   (není)"
    bool absent = false;
};

/// The entry for a resolved port; `deviceThere` says whether its device exists.
PortEntry PortEntryFor(const ResolvedPort& port, bool deviceThere);

/// The entries COM1 to COM99 of `table`. A device given as a path is looked for in the
/// file system; a network address (containing "://") counts as there.
std::vector<PortEntry> PortEntries(const PortTable& table);

class PortDialog : public QDialog {
    Q_OBJECT

  public:
    PortDialog(const DialogFields& presets, const std::vector<PortEntry>& ports, QWidget* parent);

    /// What the inputs hold now.
    DialogFields Chosen() const;

    QComboBox* PortList() const { return port_; }
    QComboBox* SpeedList() const { return speed_; }
    QLineEdit* TerminalField() const { return terminal_; }

  private:
    QComboBox* port_;
    QComboBox* speed_;
    QLineEdit* terminal_;
};

/// Shows the dialog modally with the ports of `table`; the chosen fields on OK, nothing on
/// Cancel.
std::optional<DialogFields> RunPortDialog(QWidget* parent, const DialogFields& presets,
                                          const PortTable& table);

}  // namespace kaskom
