#include "ui/editor.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/cp1250.h"
#include "ui/text_search.h"

namespace kaskom {
namespace {

std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

Editor::Editor(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { EnforceLimit(position, added); });
}

void Editor::EnforceLimit(int position, int added) {
    if (enforcing_ || added <= 0) return;
    const QString text = toPlainText();
    const auto lines = static_cast<std::size_t>(text.count(QLatin1Char('\n')));
    const std::size_t length =
        static_cast<std::size_t>(text.size()) + (lineEnd_ == LineEnd::CrLf ? lines : 0);
    if (length <= kEditorTextLimit) return;
    // Cut the inserted text so that the whole fits; a line end counts twice with CR LF, so
    // cut character by character until it does.
    enforcing_ = true;
    QTextCursor cursor(document());
    int end = position + added;
    std::size_t excess = length - kEditorTextLimit;
    cursor.setPosition(end);
    while (excess > 0 && end > position) {
        cursor.setPosition(end - 1);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        const bool lineBreak = cursor.selectedText() == QChar(QChar::ParagraphSeparator);
        cursor.removeSelectedText();
        const std::size_t weight = lineBreak && lineEnd_ == LineEnd::CrLf ? 2 : 1;
        excess = excess > weight ? excess - weight : 0;
        --end;
    }
    enforcing_ = false;
}

LoadResult Editor::Load(const QString& path) {
    const LoadedFile file = LoadEditorFile(path.toStdString());
    if (file.result != LoadResult::Loaded) return file.result;
    lineEnd_ = DetectLineEnd(file.text);
    setPlainText(QString::fromStdString(Cp1250ToUtf8(ToEditorLines(file.text))));
    document()->setModified(false);
    return LoadResult::Loaded;
}

std::string Editor::FileBytes() const {
    return FromEditorLines(Utf16ToCp1250(Units(toPlainText())), lineEnd_);
}

bool Editor::Save(const QString& path) const {
    return SaveEditorFile(path.toStdString(), FileBytes());
}

void Editor::Reset() {
    lineEnd_ = LineEnd::CrLf;
    clear();
    document()->setModified(false);
}

bool Editor::FindNext(const QString& what) {
    const QString text = toPlainText();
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
    if (cursor.hasSelection() && cursor.selectedText() == what) cursor.insertText(with);
    setTextCursor(cursor);
    return FindNext(what);
}

int Editor::ReplaceAll(const QString& what, const QString& with) {
    std::u16string text(Units(toPlainText()));
    const std::size_t count =
        ReplaceAllText(text, textCursor().selectionEnd(), Units(what), Units(with));
    if (count == 0) return 0;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    cursor.endEditBlock();
    return static_cast<int>(count);
}

}  // namespace kaskom
