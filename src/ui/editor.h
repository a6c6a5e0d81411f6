// Editor: the plain text editor of the window, for command files and data files.
//
// Holds at most 32000 characters (counted as the file will hold them); typing or pasting
// beyond that is cut at the limit. Loads and saves CP1250 files (editor_file.h) and keeps
// the file's line end. Find and replace search case-sensitively from the end of the current
// selection (text_search.h).
#pragma once

#include <QPlainTextEdit>

#include "ui/editor_file.h"

namespace kaskom {

class Editor : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit Editor(QWidget* parent = nullptr);

    /// Replaces the text with the file's; the text stays as it was unless Loaded.
    LoadResult Load(const QString& path);
    /// Writes the text to the file (temporary file renamed into place). False leaves the old
    /// file as it was.
    bool Save(const QString& path) const;
    /// Empties the editor; a new file gets CR LF line ends.
    void Reset();

    /// Selects the next match from the end of the selection; false when there is none.
    bool FindNext(const QString& what);
    /// Replaces the current selection when it is `what`, then finds the next match.
    /// False when no match was found.
    bool ReplaceNext(const QString& what, const QString& with);
    /// Replaces every match from the end of the selection on; returns how many.
    int ReplaceAll(const QString& what, const QString& with);

    /// The text as CP1250 bytes with the file's line ends.
    std::string FileBytes() const;

  private:
    void EnforceLimit(int position, int added);

    LineEnd lineEnd_ = LineEnd::CrLf;
    bool enforcing_ = false;
};

}  // namespace kaskom
