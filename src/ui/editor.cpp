/*
 * Keeps a QPlainTextEdit in step with a CP1250 file. Show turns each file byte into one shown
 * character and stores each line's end in its block's user state. FileBytes and FileSize walk the
 * blocks back to bytes through EndOf. EnforceLimit runs on every document change, measures that
 * file size and trims new text past kEditorTextLimit; the enforcing_ flag keeps it from reacting
 * to its own removals and to Show's setPlainText. Find and replace search the raw document text as
 * UTF-16 units, so match offsets are document positions.
 */
#include "ui/editor.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/cp1250.h"
#include "ui/text_search.h"

namespace kaskom {
namespace {

// A view over the QString's UTF-16 buffer, valid only while `text` lives unchanged, which is why
// callers keep RawText in a named local.
std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

/// Calls `each(character, column)` for every character of `text` (surrogate pairs joined),
/// the column counted in characters from 1.
template <typename Each>
void ForEachCharacter(const QString& text, Each each) {
    int column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        each(c, ++column);
    }
}

}  // namespace

// The contentsChange connection sends every edit, typed or pasted, through EnforceLimit; only the
// position and the count of added characters are used.
Editor::Editor(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { EnforceLimit(position, added); });
}

LineEnd Editor::EndOf(const QTextBlock& block) const {
    // The last block never gets a line end. A block whose state is not CrLf, Lf or Cr (such as one
    // split off in the editor) takes the file's first line end.
    if (!block.next().isValid()) return LineEnd::None;
    const int state = block.userState();
    if (state >= static_cast<int>(LineEnd::CrLf) && state <= static_cast<int>(LineEnd::Cr)) {
        return static_cast<LineEnd>(state);
    }
    return lineEnd_;  // a line made in the editor
}

std::size_t Editor::FileSize() const {
    std::size_t size = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // length() counts the block separator, hence the -1; for example "ab" followed by CR LF
        // adds 2 + 2 = 4 bytes.
        size += static_cast<std::size_t>(block.length() - 1) + LineEndBytes(EndOf(block)).size();
    }
    return size;
}

void Editor::EnforceLimit(int position, int added) {
    if (enforcing_ || added <= 0) return;
    std::size_t size = FileSize();
    if (size <= kEditorTextLimit) return;
    // Cut the inserted text from its end until the whole fits; a line break weighs what its
    // line end will in the file.
    enforcing_ = true;
    QTextCursor cursor(document());
    int end = position + added;
    // Example: a 31999-byte file with "xy" pasted measures 32001; one pass removes "y" and the
    // loop stops at 32000.
    while (size > kEditorTextLimit && end > position) {
        const QTextBlock block = document()->findBlock(end - 1);
        const bool lineBreak = block.position() + block.length() - 1 == end - 1;
        const std::size_t weight = lineBreak ? LineEndBytes(EndOf(block)).size() : 1;
        cursor.setPosition(end - 1);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        size = size > weight ? size - weight : 0;
        --end;
    }
    enforcing_ = false;
}

LoadResult Editor::Load(const QString& path) {
    const LoadedFile file = LoadEditorFile(path.toStdString());
    if (file.result == LoadResult::Loaded) Show(file);
    return file.result;
}

void Editor::Show(const LoadedFile& file) {
    // Lines are joined with '\n' so that setPlainText makes one block per FileLine. The ends go
    // into user state only after the text is set, because setPlainText replaces every block.
    const std::vector<FileLine> lines = SplitFileLines(file.text);
    QString text;
    text.reserve(static_cast<qsizetype>(file.text.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += QLatin1Char('\n');
        for (const char byte : lines[i].bytes) {
            text += QChar(ShownChar(static_cast<unsigned char>(byte)));
        }
    }
    lineEnd_ = DetectLineEnd(file.text);
    enforcing_ = true;  // a file within the limit fits as it is
    setPlainText(text);
    enforcing_ = false;
    QTextBlock block = document()->begin();
    for (const FileLine& line : lines) {
        if (!block.isValid()) break;
        block.setUserState(static_cast<int>(line.end));
        block = block.next();
    }
    document()->setModified(false);
}

std::string Editor::FileBytes() const {
    std::string bytes;
    bytes.reserve(kEditorTextLimit);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        ForEachCharacter(block.text(),
                         [&](char32_t c, int) { bytes += FileByteOf(c).value_or('?'); });
        bytes += LineEndBytes(EndOf(block));
    }
    return bytes;
}

std::vector<UnsavableChar> Editor::Unsavable() const {
    std::vector<UnsavableChar> found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        ForEachCharacter(block.text(), [&](char32_t c, int column) {
            if (FileByteOf(c)) return;
            found.push_back({block.blockNumber() + 1, column, QString::fromUcs4(&c, 1)});
        });
    }
    return found;
}

bool Editor::Save(const QString& path) const {
    return SaveEditorFile(path.toStdString(), FileBytes());
}

void Editor::Reset() {
    lineEnd_ = LineEnd::CrLf;
    clear();
    document()->setModified(false);
}

QString Editor::RawText() const {
    return document()->toRawText();
}

bool Editor::FindNext(const QString& what) {
    const QString text = RawText();
    // Searching starts at the selection end, so a match that is already selected is skipped and
    // the next one found; FindText's offsets are used directly as cursor positions.
    const auto match = FindText(Units(text), textCursor().selectionEnd(), Units(what));
    if (!match) return false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(match->start));
    cursor.setPosition(static_cast<int>(match->end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

bool Editor::ReplaceNext(const QString& what, const QString& with) {
    QTextCursor cursor = textCursor();
    // Only a selection equal to `what` is replaced, so the first call just finds. A selection that
    // differs is left alone, and the search moves on.
    if (cursor.hasSelection() && cursor.selectedText() == what) cursor.insertText(with);
    setTextCursor(cursor);
    return FindNext(what);
}

int Editor::ReplaceAll(const QString& what, const QString& with) {
    // Replaced one by one, the last first, so that no line loses its line end.
    const QString text = RawText();
    std::vector<TextMatch> matches;
    // All matches are collected on one snapshot first; `from` moves to each match's end, so
    // matches never overlap.
    for (std::size_t from = static_cast<std::size_t>(textCursor().selectionEnd());;) {
        const auto match = FindText(Units(text), from, Units(what));
        if (!match) break;
        matches.push_back(*match);
        from = match->end;
    }
    if (matches.empty()) return 0;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // Working backwards keeps the earlier positions valid, since each insertion shifts only the
    // text after it.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        cursor.setPosition(static_cast<int>(match->start));
        cursor.setPosition(static_cast<int>(match->end), QTextCursor::KeepAnchor);
        cursor.insertText(with);
    }
    cursor.endEditBlock();
    return static_cast<int>(matches.size());
}

}  // namespace kaskom
