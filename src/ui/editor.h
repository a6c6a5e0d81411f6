// Editor: the plain text editor of the window, for command files and data files.
//
// Holds at most 32000 characters (counted as the file will hold them); typing or pasting
// beyond that is cut at the limit. Loads and saves CP1250 files (editor_file.h) and gives
// back every byte it loaded: each byte is one character of the document (ShownChar), and
// each line keeps the line end it had in the file in its block's user state; a new line
// gets the file's first line end. Characters CP1250 cannot hold are listed before a save
// (Unsavable). Find and replace search case-sensitively from the end of the current
// selection (text_search.h).
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

#include "ui/editor_file.h"

namespace kaskom {

/// A character of the text that CP1250 cannot hold: saved as "?".
struct UnsavableChar {
    int line = 0;    ///< from 1
    int column = 0;  ///< from 1, in characters
    QString character;
};

class Editor : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit Editor(QWidget* parent = nullptr);

    /// Replaces the text with the file's; the text stays as it was unless Loaded.
    LoadResult Load(const QString& path);
    /// Replaces the text with a file read by LoadEditorFile.
    void Show(const LoadedFile& file);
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
    /// Replaces every match from the end of the selection on, as one undo step; returns how
    /// many.
    int ReplaceAll(const QString& what, const QString& with);

    /// The text as the file's bytes: CP1250, every line with its own line end.
    std::string FileBytes() const;
    /// The characters FileBytes writes as "?", in text order.
    std::vector<UnsavableChar> Unsavable() const;

  private:
    void EnforceLimit(int position, int added);
    /// The text as the document holds it, a block break as U+2029.
    QString RawText() const;
    /// How many bytes the file of the text has.
    std::size_t FileSize() const;
    /// The line end written after `block` (none after the last).
    LineEnd EndOf(const QTextBlock& block) const;

    LineEnd lineEnd_ = LineEnd::CrLf;
    bool enforcing_ = false;
};

}  // namespace kaskom
