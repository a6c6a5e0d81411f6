// The editor in the window: loading, saving, the save question, find and replace.
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <QTextBlock>

#include "failing_writes.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

/// Replaces the editor's text as typing would: the text counts as modified.
void Type(Editor* editor, const QString& text) {
    // Selecting everything and inserting over it goes through the editor's own insertion, so the
    // change counts as typed and the document is marked modified, which the save question and
    // isModified then see.
    editor->selectAll();
    editor->insertPlainText(text);
}

TEST_F(WindowTest, LoadsUpTo32000BytesAndRefusesMore) {
    // 32000 bytes is the largest file the editor takes; the file one byte longer must be refused
    // with the size message.
    dir.Write("max.dat", std::string(32000, 'a'));
    dir.Write("over.dat", std::string(32001, 'b'));
    EXPECT_TRUE(window->OpenInEditor(Path("max.dat")));
    EXPECT_EQ(window->LowerEditor()->toPlainText().size(), 32000);
    EXPECT_EQ(window->windowTitle(), "Komunikace s ER-A280N/F - max.dat");
    EXPECT_FALSE(window->OpenInEditor(Path("over.dat")));
    EXPECT_FALSE(window->OpenInEditor(Path("missing.dat")));
    // Each refused open shows exactly one box, in the order of the calls, and neither changes the
    // loaded text or the current file.
    EXPECT_EQ(boxes.Texts(),
              (QStringList{"Soubor je prilis velky.", "Nemohu otevřít soubor missing.dat!"}));
    EXPECT_EQ(window->LowerEditor()->toPlainText().size(), 32000);  // left as it was
    EXPECT_EQ(window->CurrentFile(), Path("max.dat"));
}

TEST_F(WindowTest, TypingStopsAtTheLimit) {
    // 31998 letters plus the two bytes of CR LF make 32000, so the file starts exactly at the
    // limit and any insertion must be dropped whole.
    dir.Write("full.dat", std::string(31998, 'a') + "\r\n");
    ASSERT_TRUE(window->OpenInEditor(Path("full.dat")));
    Editor* editor = window->LowerEditor();
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText("xyz");  // CR LF counts two: only nothing more fits
    EXPECT_EQ(editor->FileBytes().size(), 32000u);
    // A newline would add the line end to the file's bytes, so at the limit it is refused like the
    // letters.
    editor->insertPlainText("\n");
    EXPECT_EQ(editor->FileBytes().size(), 32000u);
}

TEST_F(WindowTest, Utf16FilesLoadAsTextAndSaveAsCp1250) {
    // "Kůň" CR LF in UTF-16 LE with its mark.
    dir.Write("u.cmd", std::string("\xFF\xFE"
                                   "K\0o\x01\x48\x01\r\0\n\0",
                                   12));
    // The mark is dropped and the UTF-16 units become characters; the editor holds text, so saving
    // writes it in CP1250, one byte per character, not back in UTF-16.
    ASSERT_TRUE(window->OpenInEditor(Path("u.cmd")));
    EXPECT_EQ(window->LowerEditor()->toPlainText(), QString::fromUtf8("Kůň\n"));
    window->LowerEditor()->moveCursor(QTextCursor::End);
    window->LowerEditor()->insertPlainText(QString::fromUtf8("č"));
    ASSERT_TRUE(window->SaveTo(Path("u.cmd")));
    // The saved file keeps the CR LF the loaded text had, and the typed letter at the end gets no
    // line end.
    EXPECT_EQ(dir.Read("u.cmd"), "K\xF9\xF2\r\n\xE8");
    EXPECT_FALSE(window->LowerEditor()->document()->isModified());
}

/// Types `text` key by key, as a keyboard with those letters would.
void KeyIn(Editor* editor, const QString& text) {
    // Each character goes as a key event carrying only its text and no key code, so it passes the
    // editor's key handling instead of a direct insert.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

/// The Unicode text of CP1250 bytes, by the C library's converter.
QString FromCp1250(const std::string& bytes) {
    // iconv gives the Unicode text independently of the program's own CP1250 conversion, so the
    // test does not check that conversion against itself.
    iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1250");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Four bytes per input byte leaves room: a CP1250 character is at most three bytes in UTF-8.
    std::string out(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(::iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1));
    ::iconv_close(cd);
    // outLeft is the unused tail of the buffer; cutting it off leaves only the converted text.
    out.resize(out.size() - outLeft);
    return QString::fromStdString(out);
}

TEST_F(WindowTest, EveryByteSurvivesOpenEditAndSave) {
    // A downloaded PLU line with 0xA0 (the register's "á") and every byte value after it.
    std::string bytes = "0000000000000001,\"K\xA0VA            \",+00002500\r\n";
    // All 256 byte values follow the line, controls and bytes that are not valid UTF-8 among them,
    // and each must come back from a load, edit and save unchanged.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    dir.Write("P_PLU.dat", bytes);
    ASSERT_TRUE(window->OpenInEditor(Path("P_PLU.dat")));
    Editor* editor = window->LowerEditor();
    EXPECT_FALSE(editor->document()->firstBlock().text().contains(QLatin1String("K VA")))
        << "0xA0 shows unlike a space";
    window->ReplaceAll("2500", "2600");  // change the price, then Ctrl+S
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Ctrl+S reaches the window's shortcut only while the window is active; it saves to the
    // current file without asking.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    std::string expected = bytes;
    // Only the four price digits may differ; every other byte, the appended 256 included, must be
    // written back as it was read.
    expected.replace(expected.find("2500"), 4, "2600");
    EXPECT_EQ(dir.Read("P_PLU.dat"), expected);
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(WindowTest, EveryCp1250CharacterTypedSavesAsItsByte) {
    std::string bytes;
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F || b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) continue;
        bytes.push_back(static_cast<char>(b));
    }
    // Inserted as Unicode, each of these characters must map back to its own single byte on
    // saving.
    window->LowerEditor()->insertPlainText(FromCp1250(bytes));
    ASSERT_TRUE(window->SaveTo(Path("all.txt")));
    EXPECT_EQ(dir.Read("all.txt"), bytes);

    // Czech typed on the keyboard.
    window->Action("new")->trigger();
    KeyIn(window->LowerEditor(), QString::fromUtf8("Žluťoučký kůň"));
    // Return in an empty new file gives CR LF, the line end used when the file has none to follow.
    QTest::keyClick(window->LowerEditor(), Qt::Key_Return);
    KeyIn(window->LowerEditor(), QString::fromUtf8("úpěl ďábelské ódy"));
    ASSERT_TRUE(window->SaveTo(Path("typed.txt")));
    EXPECT_EQ(
        dir.Read("typed.txt"),
        "\x8El\x75\x9Do\x75\xE8k\xFD k\xF9\xF2\r\n\xFAp\xECl \xEF\xE1\x62\x65lsk\xE9 \xF3\x64y");
}

TEST_F(WindowTest, MixedLineEndsAreKeptLineByLine) {
    dir.Write("mixed.txt", "a\r\nb\nc\rd\r\n");
    ASSERT_TRUE(window->OpenInEditor(Path("mixed.txt")));
    Editor* editor = window->LowerEditor();
    // Each block keeps the line end it was read with, so editing inside a line changes only its
    // bytes, not its end.
    QTextCursor cursor(editor->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText("x");  // "bx" keeps its LF
    // One past the start of block 2 is just after 'c', so the inserted newline splits that line.
    cursor.setPosition(editor->document()->findBlockByNumber(2).position() + 1);
    cursor.insertText("\nnew");  // "c" keeps its CR; the new line takes the file's CR LF
    ASSERT_TRUE(window->SaveTo(Path("mixed.txt")));
    EXPECT_EQ(dir.Read("mixed.txt"), "a\r\nbx\nc\rnew\r\nd\r\n");
}

TEST_F(WindowTest, CharactersCp1250LacksAreNamedBeforeSaving) {
    dir.Write("job.cmd", "old");
    ASSERT_TRUE(window->OpenInEditor(Path("job.cmd")));
    // The euro sign has a CP1250 byte and the CJK character has none, so only the latter must be
    // named in the question.
    Type(window->LowerEditor(), QString::fromUtf8("cena €\nkus 日"));
    // Cancel in that question must leave the file on disk and the modified flag as they were.
    boxes.Answer(QMessageBox::Cancel);
    EXPECT_FALSE(window->SaveTo(Path("job.cmd")));
    EXPECT_EQ(dir.Read("job.cmd"), "old");
    EXPECT_TRUE(window->LowerEditor()->document()->isModified());
    ASSERT_EQ(boxes.Texts().size(), 1);
    // Line and column count from 1 in characters: in 'kus 日' the character is fifth, on the second
    // line.
    EXPECT_TRUE(
        boxes.Texts()[0].contains(QString::fromUtf8("„日“ (U+65e5) na řádku 2, ve sloupci 5")))
        << boxes.Texts()[0].toStdString();
    EXPECT_FALSE(boxes.Texts()[0].contains(QString::fromUtf8("€")));

    // Save in the same question writes anyway, with '?' for the character CP1250 lacks.
    boxes.Answer(QMessageBox::Save);
    EXPECT_TRUE(window->SaveTo(Path("job.cmd")));
    // The typed LF is written as CR LF because 'old' had no line end to follow, and the euro sign
    // becomes its CP1250 byte.
    EXPECT_EQ(dir.Read("job.cmd"), "cena \x80\r\nkus ?");
    EXPECT_EQ(boxes.Texts().size(), 2);
}

TEST_F(WindowTest, FindIsCaseSensitiveFromTheSelection) {
    Editor* editor = window->LowerEditor();
    editor->setPlainText("xABCabc");
    // The search begins at the cursor and matches case, so 'ABC' at position 1 is passed and the
    // match at 4 is selected.
    window->FindNext("abc");
    EXPECT_EQ(editor->textCursor().selectionStart(), 4);
    EXPECT_EQ(editor->textCursor().selectedText(), "abc");
    // The next search begins after the selection; with no later match it shows the box and selects
    // nothing new, rather than going round to the start.
    window->FindNext("abc");
    EXPECT_EQ(boxes.Texts(), QStringList{"Text nenalezen!"});
    // F3 repeats the last search; from the start it finds the match again.
    editor->moveCursor(QTextCursor::Start);
    // The box had taken the focus; F3 is a window shortcut, so the window must be active again for
    // the key to reach it.
    window->activateWindow();  // back from the box
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(editor->textCursor().selectionStart(), 4);
}

TEST_F(WindowTest, ReplaceAndReplaceAll) {
    Editor* editor = window->LowerEditor();
    editor->setPlainText("ab ab ab");
    // A replacement happens only when the selection already is the match, so the first call only
    // finds.
    window->ReplaceNext("ab", "X");  // selects the first match
    window->ReplaceNext("ab", "X");  // replaces it and selects the next
    EXPECT_EQ(editor->toPlainText(), "X ab ab");
    // The second 'ab' is selected now, so only the third one is replaced, and the inserted 'abab'
    // is not searched again.
    window->ReplaceAll("ab", "abab");  // after the selected match
    EXPECT_EQ(editor->toPlainText(), "X ab abab");
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), "X ab ab");  // one undo step
    window->ReplaceAll("zz", "y");
    EXPECT_EQ(boxes.Texts(), QStringList{"Text nenalezen!"});
}

TEST_F(WindowTest, FailedSaveKeepsTheOldFileAndSaysSo) {
    dir.Write("job.cmd", "old\r\n");
    ASSERT_TRUE(window->OpenInEditor(Path("job.cmd")));
    Type(window->LowerEditor(), "new text");
    bool saved = true;
    if (::geteuid() == 0) {  // root writes into read-only directories: the disk is full
        const FailingWrites full;
        saved = window->SaveTo(Path("job.cmd"));
    } else {
        // Without write permission on the directory the save cannot write there; the mode is
        // restored right after the save, before the checks.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
        saved = window->SaveTo(Path("job.cmd"));
        ::chmod(dir.Path().c_str(), 0755);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(boxes.Texts(), QStringList{"Nelze zapsat soubor job.cmd"});
    EXPECT_EQ(dir.Read("job.cmd"), "old\r\n");
    EXPECT_TRUE(window->LowerEditor()->document()->isModified());
}

TEST_F(WindowTest, SaveQuestionYesNoCancel) {
    dir.Write("job.cmd", "old");
    ASSERT_TRUE(window->OpenInEditor(Path("job.cmd")));
    Editor* editor = window->LowerEditor();
    Type(editor, "changed");

    // Queued answers are used by the next boxes in order, so each one answers the save question
    // the following 'new' opens.
    boxes.Answer(QMessageBox::Cancel);  // Cancel: nothing happens
    window->Action("new")->trigger();
    EXPECT_EQ(editor->toPlainText(), "changed");

    // Yes saves to the current file first, then empties the editor and drops the file name from
    // the title.
    boxes.Answer(QMessageBox::Yes);  // Yes: saved, then emptied
    window->Action("new")->trigger();
    EXPECT_EQ(dir.Read("job.cmd"), "changed");
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Komunikace s ER-A280N/F - (bez názvu)"));

    Type(editor, "lost");
    boxes.Answer(QMessageBox::No);  // No: emptied without saving
    window->Action("new")->trigger();
    EXPECT_EQ(editor->toPlainText(), "");
    // Each 'new' on modified text asked once, so three questions were asked, the first naming the
    // file.
    ASSERT_EQ(boxes.Texts().size(), 3);
    EXPECT_EQ(boxes.Texts()[0], QString::fromUtf8("Mám uložit změny provedené v souboru job.cmd?"));
}

TEST_F(WindowTest, FrameCloseAsksNothingButKonecDoes) {
    Type(window->LowerEditor(), "unsaved");
    // 'quit' asks like 'new', and Cancel keeps the window open with no exit code set.
    boxes.Answer(QMessageBox::Cancel);
    window->Action("quit")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_FALSE(session.exit.Code().has_value());

    window->close();  // the frame: no question, the program ends with 0
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(session.exit.Code(), 0);
}

TEST_F(WindowTest, FormFilesOpenInTheSplitView) {
    // A form file opens with the data file of the same base name: the form in the upper editor,
    // the data in the lower one, which becomes the current file.
    dir.Write("p.frm", "FORM\r\n");
    dir.Write("p.dat", "DATA\r\n");
    ASSERT_TRUE(window->OpenInEditor(Path("p.frm")));
    EXPECT_TRUE(window->SplitView());
    EXPECT_EQ(window->UpperEditor()->toPlainText(), "FORM\n");
    EXPECT_EQ(window->LowerEditor()->toPlainText(), "DATA\n");
    EXPECT_EQ(window->CurrentFile(), Path("p.dat"));

    // A form without its data file changes nothing.
    dir.Write("q.frm", "OTHER\r\n");
    // A missing data file fails the whole open, leaving the split view, both texts and the current
    // file as they were.
    EXPECT_FALSE(window->OpenInEditor(Path("q.frm")));
    EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8("Nemohu otevřít soubor q.dat!")});
    EXPECT_TRUE(window->SplitView());
    EXPECT_EQ(window->UpperEditor()->toPlainText(), "FORM\n");
    EXPECT_EQ(window->LowerEditor()->toPlainText(), "DATA\n");
    EXPECT_EQ(window->CurrentFile(), Path("p.dat"));

    // 'new' leaves the split view along with the text.
    window->Action("new")->trigger();
    EXPECT_FALSE(window->SplitView());
}

}  // namespace
}  // namespace kaskom::test
