// The menu: texts, accelerators and the enabling of the Edit entries.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "window_fixture.h"

namespace kaskom::test {
namespace {

// Each named action is looked up and its full text and shortcut compared, then the texts and order
// of the top-level menus are checked.
TEST_F(WindowTest, EveryEntryHasItsTextAndAccelerator) {
    struct Entry {
        const char* name;
        const char* text;
        // An empty string builds an empty QKeySequence, so such a row asserts that the action has
        // no shortcut at all.
        const char* keys;  ///< the accelerator, "" for none
    };
    // The part of a text after the tab is only the hint shown in the menu. A row can show a hint
    // yet carry no shortcut: "open" shows Ctrl+O, but Ctrl+O is bound to "openAndCommunicate".
    // Texts are compared exactly, spaces and & mnemonic markers included.
    const Entry entries[] = {
        {"new", "Nový \tCtrl+N", "Ctrl+N"},
        {"open", "Otevři\tCtrl+O", ""},  // Ctrl+O runs a command file instead
        {"save", "Ulož\tCtrl+S", "Ctrl+S"},
        {"saveAs", "Ulož jako...\tCtrl+Alt+S", "Ctrl+Alt+S"},
        {"print", "Tiskni\tCtrl+P", "Ctrl+P"},
        {"quit", "&Konec", ""},
        {"undo", "Zpět\tCtrl+Z", ""},
        {"cut", "Vyjmi\tCtrl+X", ""},
        {"copy", "Kopíruj\tCtrl+C", ""},
        {"paste", "Vlož\tCtrl+V", ""},
        {"delete", "Smaž\tDel", ""},
        {"selectAll", "Vyber vše", ""},
        {"find", "Najdi\tCtrl+F", "Ctrl+F"},
        {"findNext", "Najdi další\tF3", "F3"},
        {"replace", "Nahraď\tCtrl+R", "Ctrl+R"},
        {"font", "Písmo", ""},
        {"run", "&Proveď", ""},
        {"communicate", "&Komunikuj!", "Ctrl+K"},
        {"openAndCommunicate", "&Otevři a komunikuj", "Ctrl+O"},
        {"setPort", "&Nastav číslo portu", ""},
        {"setSpeed", "Nastav &rychlost", ""},
        {"setTerminal", "Nastav číslo &terminálu", ""},
        {"dateTime", "&Datum a čas", ""},
        {"logo1", "První", ""},
        {"logo2", "Druhé", ""},
        {"verifyJournal", "&Verifikuj žurnál", ""},
        {"analyzePlu", "&Analyzuj PLU", ""},
        {"regeneratePlu", "&Regeneruj závěrku PLU", ""},
        {"findTerminal1", "Terminál   &1", ""},
        {"findTerminals10", "Terminály 1-1&0", ""},
        {"help", "&Nápověda", ""},
        {"about", "&O programu", ""},
    };
    for (const Entry& e : entries) {
        QAction* action = window->Action(QString::fromLatin1(e.name));
        // ASSERT rather than EXPECT, so that a missing action ends the test before the null
        // pointer is used; the name is streamed so the failing row can be seen.
        ASSERT_NE(action, nullptr) << e.name;
        // The names are plain ASCII, but the texts hold Czech letters and are decoded as UTF-8.
        EXPECT_EQ(action->text(), QString::fromUtf8(e.text)) << e.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(e.keys))) << e.name;
    }
    QStringList menus;
    for (QAction* top : window->menuBar()->actions()) menus << top->text();
    // The list is compared in order, so moving a menu fails the test just as renaming one does.
    EXPECT_EQ(menus, (QStringList{"&Soubor", "Editace", "&Proveď", "&Akce", "&Nápověda"}));
}

// The Edit entries are enabled only when the focused editor has something to act on: undo history,
// a selection or clipboard text.
TEST_F(WindowTest, EditEntriesFollowSelectionUndoAndClipboard) {
    // Emitting aboutToShow runs the menu's update slots without opening the menu. The Edit menu is
    // reached as the parent of the undo action.
    auto refresh = [&] {
        // Opening the menu updates its entries.
        QMenu* menu = qobject_cast<QMenu*>(window->Action("undo")->parent());
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
    };
    // The clipboard is cleared so that Paste starts disabled, whatever an earlier test or the
    // desktop left on it.
    QApplication::clipboard()->clear();
    refresh();
    EXPECT_FALSE(window->Action("undo")->isEnabled());
    EXPECT_FALSE(window->Action("cut")->isEnabled());
    EXPECT_FALSE(window->Action("copy")->isEnabled());
    EXPECT_FALSE(window->Action("delete")->isEnabled());
    EXPECT_FALSE(window->Action("paste")->isEnabled());

    Editor* editor = window->LowerEditor();
    editor->setFocus();
    // Typing "abc" gives undo history, and selecting all of it gives a selection for Cut, Copy and
    // Delete.
    QTest::keyClicks(editor, "abc");
    editor->selectAll();
    refresh();
    EXPECT_TRUE(window->Action("undo")->isEnabled());
    EXPECT_TRUE(window->Action("cut")->isEnabled());
    EXPECT_TRUE(window->Action("delete")->isEnabled());
    // Copy puts the selection on the clipboard, and only the next refresh lets Paste see it.
    window->Action("copy")->trigger();
    refresh();
    EXPECT_TRUE(window->Action("paste")->isEnabled());
    window->Action("delete")->trigger();
    // Delete removes the selection, and since all of "abc" was selected, nothing is left.
    EXPECT_EQ(editor->toPlainText(), "");
}

TEST_F(WindowTest, JournalVerificationShowsItsVerdict) {
    // The fixture's `chosen` answers the file dialog. An empty file has no sections, so it gets
    // the "no section" box rather than the "broken" one.
    dir.Write("empty.txt", "");
    chosen = Path("empty.txt");
    window->Action("verifyJournal")->trigger();
    chosen = Path("missing.txt");  // a file that cannot be opened counts as a fault
    window->Action("verifyJournal")->trigger();
    // The boxes are recorded in order, one for each trigger.
    EXPECT_EQ(boxes.Texts(),
              (QStringList{"Soubor neobsahuje žádný úsek žurnálu.", "Soubor žurnálu je porušen."}));
}

}  // namespace
}  // namespace kaskom::test
