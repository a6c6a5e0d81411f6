// The window on a Linux desktop: screen size, remembered place, Qt's Czech texts, the help
// text, the port list, the replace dialog's tab order, shortcuts and the file manager.
#include <cmath>

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include "serial/port_names.h"
#include "ui/czech_translations.h"
#include "ui/find_dialog.h"
#include "ui/port_dialog.h"
#include "ui/qt_utility_dialogs.h"
#include "ui/terminal_view.h"
#include "ui/window_placement.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

TEST(WindowPlacementTest, FittedGeometryStaysInsideTheAvailableArea) {
    struct Case {
        QRect available;
        QSize wanted;
        QSize expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1280, 720), QSize(584, 910), QSize(584, 720 - 36)},
        {QRect(0, 27, 1280, 773), QSize(584, 910), QSize(584, 773 - 36)},  // panel above
        {QRect(0, 0, 1920, 1080), QSize(584, 910), QSize(584, 910)},       // room enough
        {QRect(1920, 0, 500, 600), QSize(584, 910), QSize(500 - 8, 600 - 36)},
    };
    for (const Case& c : cases) {
        const QRect fitted = FittedGeometry(c.available, c.wanted);
        EXPECT_EQ(fitted.size(), c.expected);
        // The frame around it (title bar above, borders) is on the screen too.
        const QRect frame = fitted.adjusted(-kFrameBorderAllowance, -kFrameTitleAllowance,
                                            kFrameBorderAllowance, kFrameBorderAllowance);
        EXPECT_TRUE(c.available.contains(frame))
            << c.available.width() << "x" << c.available.height();
    }
}

TEST_F(WindowTest, BothHalvesAreUsableAt1280x720) {
    const QRect available(0, 0, 1280, 720);
    FitWindow(*window, available,
              QSize(window->width(), 2 * window->Terminal()->sizeHint().height() + 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() <= 720 - 36; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.contains(window->geometry()));
    TerminalView* terminal = window->Terminal();
    // The whole 80 x 25 status screen is visible: its font got smaller where needed.
    EXPECT_LE(terminal->CellSize().height() * 25, terminal->height());
    EXPECT_LE(terminal->CellSize().width() * 80, terminal->width());
    EXPECT_GE(terminal->CellSize().height(), kSmallestCellHeight);
    // The editor below has half the room and shows a useful number of lines.
    Editor* editor = window->LowerEditor();
    EXPECT_NEAR(editor->height(), terminal->height(), 4);
    EXPECT_GE(editor->viewport()->height() / editor->fontMetrics().lineSpacing(), 15);
}

TEST_F(WindowTest, StatusScreenKeepsItsFontWhenThereIsRoom) {
    const QSize full = window->Terminal()->sizeHint();
    window->resize(full.width() + 40, 2 * full.height() + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Terminal()->height() >= full.height(); }));
    EXPECT_EQ(window->Terminal()->CellSize().width() * 80, full.width());
    EXPECT_EQ(window->Terminal()->CellSize().height() * 25, full.height());
}

TEST(WindowPlacementTest, ThePlaceIsRememberedBetweenStarts) {
    QtOutput output;
    Session session(output);
    const QRect chosen(100, 120, 700, 500);
    {
        MainWindow window(session, output);
        const WindowPlacement placement(window);
        window.setGeometry(chosen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.close();  // hiding saves the place
    }
    MainWindow next(session, output);
    const WindowPlacement placement(next);
    EXPECT_EQ(next.geometry(), chosen);
    output.Close();
}

TEST(TranslationTest, QtsOwnButtonsAndDialogsSpeakCzech) {
    QTranslator* translator = InstallCzechTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qtbase_cs is missing (Debian: qt6-translations-l10n)";
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No |
                             QDialogButtonBox::Cancel);
    const QString yes = buttons.button(QDialogButtonBox::Yes)->text().remove('&');
    const QString no = buttons.button(QDialogButtonBox::No)->text().remove('&');
    const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text().remove('&');
    // Back to Qt's own texts before anything can fail, for the tests that follow.
    QCoreApplication::removeTranslator(translator);
    const std::unique_ptr<QTranslator> gone(translator);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(yes, "Ano");
    EXPECT_EQ(no, "Ne");
    EXPECT_EQ(cancel, QString::fromUtf8("Zrušit"));
}

// Whatever fonts the machine has: fontconfig does not mark every monospace face as such
// (Noto Sans Mono lacks "spacing=100", so QFontInfo::fixedPitch() says no), so the test
// measures what matters: every character of the help text takes one column's width.
TEST_F(WindowTest, HelpIsFixedPitchAndExplainsTheLinuxSetUp) {
    QString text;
    QFont font;
    boxes.HandleDialogs([&](QDialog* dialog) {
        auto* view = dialog->findChild<QPlainTextEdit*>();
        text = view->toPlainText();
        font = view->font();
        dialog->accept();
    });
    window->Action("help")->trigger();
    ASSERT_FALSE(text.isEmpty());
    // Advances are fractional (7.2 px): QFontMetricsF, so that rounding never tells them apart.
    const QFontMetricsF metrics(font);
    const qreal column = metrics.horizontalAdvance(QLatin1Char('M'));
    EXPECT_GT(column, 0);
    // A proportional font fails here at once: 'i' and 'W' differ.
    EXPECT_NEAR(metrics.horizontalAdvance(QLatin1Char('i')), column, 0.01)
        << QFontInfo(font).family().toStdString();
    QString odd;
    for (const QChar c : text) {
        if (c.isPrint() && std::abs(metrics.horizontalAdvance(c) - column) > 0.01 &&
            !odd.contains(c)) {
            odd += c;
        }
    }
    EXPECT_TRUE(odd.isEmpty()) << "characters off the column width in "
                               << QFontInfo(font).family().toStdString() << ": "
                               << odd.toStdString();
    for (const char* part : {"KASKOM_COMn", "comN = ", "kaskom --ports", "dialout", "244"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
}

TEST(PortListTest, EachPortNamesItsDeviceAndAbsentOnesAreMarked) {
    TempDir dev;
    dev.Write("ttyUSB0", "");
    PortTable table;
    table.environment = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "KASKOM_COM1") return (dev / "ttyUSB0").string();
        if (name == "KASKOM_COM4") return std::string();  // set but empty: no such port
        return std::nullopt;
    };
    table.iniDevices = {{3, (dev / "ttyUSB7").string()}};
    table.listPresent = [] {
        return std::vector<PresentPort>{
            {"ttyS0", "/dev/ttyS0", "", "", "", "", ""},
            {"ttyACM0", "/dev/ttyACM0", "Sharp", "ER-A280", "", "", ""},
        };
    };
    const std::vector<PortEntry> entries = PortEntries(table);
    ASSERT_EQ(entries.size(), 99u);
    EXPECT_EQ(entries[0].text, QString::fromStdString("COM1   " + (dev / "ttyUSB0").string()));
    EXPECT_FALSE(entries[0].absent);
    EXPECT_EQ(entries[1].text, "COM2   /dev/ttyACM0 (Sharp ER-A280)");
    EXPECT_FALSE(entries[1].absent);
    EXPECT_EQ(entries[2].text, QString::fromStdString("COM3   " + (dev / "ttyUSB7").string()) +
                                   QString::fromUtf8(" (nepřipojeno)"));
    EXPECT_TRUE(entries[2].absent);
    EXPECT_EQ(entries[3].text, QString::fromUtf8("COM4   (není)"));
    EXPECT_TRUE(entries[3].absent);
    EXPECT_EQ(entries[98].text, QString::fromUtf8("COM99   (není)"));

    // The dialog shows them and still answers with the port's number.
    PortDialog dialog(DialogFields{3, '7', "000001"}, entries, nullptr);
    EXPECT_EQ(dialog.PortList()->itemText(1), entries[1].text);
    EXPECT_EQ(dialog.Chosen().PortNumber, 3u);
}

TEST_F(WindowTest, TabLeadsFromTheTextToFindToItsReplacement) {
    Editor* editor = window->LowerEditor();
    editor->setPlainText("a1 b a2");
    window->Action("replace")->trigger();
    FindDialog* dialog = window->OpenFindDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->WhatField()->setFocus();
    QTest::keyClicks(dialog->WhatField(), "a");
    QTest::keyClick(dialog->WhatField(), Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), dialog->WithField());
    QTest::keyClicks(dialog->focusWidget(), "X");
    window->ReplaceAll(dialog->What(), dialog->With());
    EXPECT_EQ(editor->toPlainText(), "X1 b X2");
}

TEST(PeriodDialogShortcutTest, AltCChoosesTheWholeJournal) {
    PeriodDialog dialog({"5.12.2026", "9:07", "6.12.2026", "18:30"});
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.Answer().button, PeriodButton::WholeJournal);
}

TEST_F(WindowTest, EveryFileChooserHasACzechTitle) {
    QStringList titles;
    window->SetFileChooser([&](QWidget*, const FileChoice& choice) {
        titles << choice.title;
        return QString();  // cancelled
    });
    for (const char* action :
         {"open", "openAndCommunicate", "verifyJournal", "logo1", "regeneratePlu", "saveAs"}) {
        const qsizetype before = titles.size();
        window->Action(action)->trigger();
        // A utility asks on its job's thread: its chooser comes a moment later, and the next
        // action waits until the job has left (the window starts one job at a time).
        EXPECT_TRUE(QTest::qWaitFor([&] { return titles.size() > before; }, 10000)) << action;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session.transfer.runner.Running(); }, 10000));
    }
    EXPECT_EQ(titles,
              (QStringList{QString::fromUtf8("Otevři"), QString::fromUtf8("Otevři a komunikuj"),
                           QString::fromUtf8("Otevři soubor žurnálu"),
                           QString::fromUtf8("Otevři obrázek loga"),
                           QString::fromUtf8("Otevři žurnál pro regeneraci závěrky PLU"),
                           QString::fromUtf8("Ulož jako")}));
}

/// Receives the URLs QDesktopServices would give the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public slots:
    void Open(const QUrl& url) { urls << url; }
};

TEST_F(WindowTest, TheProgramDirectoryOpensInTheFileManager) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    window->Action("openProgramDir")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(dir.Path().string())));
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

}  // namespace
}  // namespace kaskom::test

#include "desktop_test.moc"
