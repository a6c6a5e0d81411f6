// FileChoice: what the window asks a file chooser for, and the chooser's type.
//
// The window's own chooser is a QFileDialog; tests put in one that answers at once:
//
//   window.SetFileChooser([](QWidget*, const FileChoice& c) { return QString("/tmp/x.dat"); });
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kaskom {

/// What a file chooser is asked for.
struct FileChoice {
    enum Kind { Open, Save, Directory } kind = Open;  ///< Directory: an existing directory
    QString title;
    QString directory;
    QString filters;  ///< Qt's filter syntax, ";;" between filters
    QString defaultSuffix;
    /// Where the chooser puts the filter the user had chosen (may be null).
    QString* chosenFilter = nullptr;
};
/// Returns the chosen path, or an empty string when cancelled.
using FileChooser = std::function<QString(QWidget* parent, const FileChoice&)>;

}  // namespace kaskom
