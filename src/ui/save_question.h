// The question asked before unsaved changes would be lost, in the editor and in a table:
// "Mám uložit změny provedené v souboru …?" with Ano, Ne and Zrušit.
//
//   if (!modified || AskToSaveChanges(this, name, [this] { return Save(); })) ... go on
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kaskom {

/// Asks whether to save the changes of the file named `fileName` (as shown to the user).
/// Ano runs `save` and goes on when it succeeded (a failed save counts as Zrušit); Ne goes
/// on without saving; Zrušit (or closing the box) stops. True means go on. GUI thread only.
bool AskToSaveChanges(QWidget* parent, const QString& fileName, const std::function<bool()>& save);

}  // namespace kaskom
