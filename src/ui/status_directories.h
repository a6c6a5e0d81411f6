// The program directories the window remembers, for the table of their last runs.
//
// The window remembers the program directory it runs in each time it starts, and every
// directory the user adds to the run-status window; the user can remove one again. They are
// kept with QSettings ("status/directories": absolute paths, most recent first, at most
// kRememberedDirectories), beside the recent tables and the window's place. GUI thread only.
//
//   RememberDirectory("/var/lib/kaskom/shop1");
//   for (const QString& dir : RememberedDirectories()) ...
#pragma once

#include <QString>
#include <QStringList>

namespace kaskom {

inline constexpr int kRememberedDirectories = 16;

/// The remembered directories, most recent first.
QStringList RememberedDirectories();

/// Puts `directory` (made absolute, without a trailing "/") first; one remembered before
/// moves up, and the oldest beyond kRememberedDirectories go.
void RememberDirectory(const QString& directory);

/// Removes `directory` from the list; nothing happens when it is not there.
void ForgetDirectory(const QString& directory);

/// `directory` as the list keeps it: absolute, cleaned, without a trailing "/".
QString RememberedForm(const QString& directory);

}  // namespace kaskom
