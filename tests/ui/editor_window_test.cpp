// The editor in the window: loading, saving, the save question, find and replace.
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>

#include "failing_writes.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

/// Replaces the editor's text as typing would: the text counts as modified.
void Type(Editor* editor, const QString& text) {
    editor->selectAll();
    editor->insertPlainText(text);
}

TEST_F(WindowTest, LoadsUpTo32000BytesAndRefusesMore) {
    dir.Write("max.dat", std::string(32000, 'a'));
    dir.Write("over.dat", std::string(32001, 'b'));
    EXPECT_TRUE(window->OpenInEditor(Path("max.dat")));
    EXPECT_EQ(window->LowerEditor()->toPlainText().size(), 32000);
    EXPECT_EQ(window->windowTitle(), "Komunikace s ER-A280N/F - max.dat");
    EXPECT_FALSE(window->OpenInEditor(Path("over.dat")));
    EXPECT_FALSE(window->OpenInEditor(Path("missing.dat")));
    EXPECT_EQ(boxes.Texts(),
              (QStringList{"Soubor je prilis velky.", "Nemohu otevřít soubor missing.dat!"}));
    EXPECT_EQ(window->LowerEditor()->toPlainText().size(), 32000);  // left as it was
    EXPECT_EQ(window->CurrentFile(), Path("max.dat"));
}

TEST_F(WindowTest, TypingStopsAtTheLimit) {
    dir.Write("full.dat", std::string(31998, 'a') + "\r\n");
    ASSERT_TRUE(window->OpenInEditor(Path("full.dat")));
    Editor* editor = window->LowerEditor();
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText("xyz");  // CR LF counts two: only nothing more fits
    EXPECT_EQ(editor->FileBytes().size(), 32000u);
    editor->insertPlainText("\n");
    EXPECT_EQ(editor->FileBytes().size(), 32000u);
}

TEST_F(WindowTest, Utf16FilesLoadAsTextAndSaveAsCp1250) {
    // "Kůň" CR LF in UTF-16 LE with its mark.
    dir.Write("u.cmd", std::string("\xFF\xFE"
                                   "K\0o\x01\x48\x01\r\0\n\0",
                                   12));
    ASSERT_TRUE(window->OpenInEditor(Path("u.cmd")));
    EXPECT_EQ(window->LowerEditor()->toPlainText(), QString::fromUtf8("Kůň\n"));
    window->LowerEditor()->moveCursor(QTextCursor::End);
    window->LowerEditor()->insertPlainText(QString::fromUtf8("č"));
    ASSERT_TRUE(window->SaveTo(Path("u.cmd")));
    EXPECT_EQ(dir.Read("u.cmd"), "K\xF9\xF2\r\n\xE8");
    EXPECT_FALSE(window->LowerEditor()->document()->isModified());
}

TEST_F(WindowTest, FindIsCaseSensitiveFromTheSelection) {
    Editor* editor = window->LowerEditor();
    editor->setPlainText("xABCabc");
    window->FindNext("abc");
    EXPECT_EQ(editor->textCursor().selectionStart(), 4);
    EXPECT_EQ(editor->textCursor().selectedText(), "abc");
    window->FindNext("abc");
    EXPECT_EQ(boxes.Texts(), QStringList{"Text nenalezen!"});
    // F3 repeats the last search; from the start it finds the match again.
    editor->moveCursor(QTextCursor::Start);
    window->activateWindow();  // back from the box
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(editor->textCursor().selectionStart(), 4);
}

TEST_F(WindowTest, ReplaceAndReplaceAll) {
    Editor* editor = window->LowerEditor();
    editor->setPlainText("ab ab ab");
    window->ReplaceNext("ab", "X");  // selects the first match
    window->ReplaceNext("ab", "X");  // replaces it and selects the next
    EXPECT_EQ(editor->toPlainText(), "X ab ab");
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

    boxes.Answer(QMessageBox::Cancel);  // Cancel: nothing happens
    window->Action("new")->trigger();
    EXPECT_EQ(editor->toPlainText(), "changed");

    boxes.Answer(QMessageBox::Yes);  // Yes: saved, then emptied
    window->Action("new")->trigger();
    EXPECT_EQ(dir.Read("job.cmd"), "changed");
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Komunikace s ER-A280N/F - (bez názvu)"));

    Type(editor, "lost");
    boxes.Answer(QMessageBox::No);  // No: emptied without saving
    window->Action("new")->trigger();
    EXPECT_EQ(editor->toPlainText(), "");
    ASSERT_EQ(boxes.Texts().size(), 3);
    EXPECT_EQ(boxes.Texts()[0], QString::fromUtf8("Mám uložit změny provedené v souboru job.cmd?"));
}

TEST_F(WindowTest, FrameCloseAsksNothingButKonecDoes) {
    Type(window->LowerEditor(), "unsaved");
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
    dir.Write("p.frm", "FORM\r\n");
    dir.Write("p.dat", "DATA\r\n");
    ASSERT_TRUE(window->OpenInEditor(Path("p.frm")));
    EXPECT_TRUE(window->SplitView());
    EXPECT_EQ(window->UpperEditor()->toPlainText(), "FORM\n");
    EXPECT_EQ(window->LowerEditor()->toPlainText(), "DATA\n");
    EXPECT_EQ(window->CurrentFile(), Path("p.dat"));
    window->Action("new")->trigger();
    EXPECT_FALSE(window->SplitView());
}

}  // namespace
}  // namespace kaskom::test
