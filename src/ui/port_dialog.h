// PortDialog: "Nastav port a rychlost", the port, speed and terminal dialog.
//
// Shows the presets (jobs/link_dialog_fields.h) in a list of the 99 ports "COM1" to
// "COM99", a list of the five speeds and a text field for the terminal, with OK and Cancel.
// RunPortDialog is the PortSpeedTerminalDialog the command-file rewrite calls.
#pragma once

#include <QDialog>
#include <optional>

#include "jobs/link_dialog_fields.h"

class QComboBox;
class QLineEdit;

namespace kaskom {

class PortDialog : public QDialog {
    Q_OBJECT

  public:
    PortDialog(const DialogFields& presets, QWidget* parent);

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

/// Shows the dialog modally; the chosen fields on OK, nothing on Cancel.
std::optional<DialogFields> RunPortDialog(QWidget* parent, const DialogFields& presets);

}  // namespace kaskom
