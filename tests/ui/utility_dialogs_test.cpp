// The utilities' Qt dialogs and the menu entries that run the utilities.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "ui/qt_utility_dialogs.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

// Compares button texts with the '&' mnemonic markers removed, and returns null when none matches.
QPushButton* ButtonNamed(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text().remove('&') == text) return button;
    return nullptr;
}

TEST(PeriodDialogTest, CarriesItsTextsAndOpensOnThePreset) {
    // The preset is from-date, from-time, to-date and to-time, and Answer reads it back unchanged
    // after OK.
    PeriodDialog dialog({"5.12.2026", "9:07", "6.12.2026", "18:30"});
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Regenerace uzávěrky"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("Od:")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Do:"));
    QStringList buttons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        buttons << button->text().remove('&');
    }
    // Sorted so the comparison does not depend on the order in which findChildren returns the
    // buttons.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", QString::fromUtf8("Celý žurnál"), "OK"}));
    EXPECT_EQ(dialog.findChildren<QDateEdit*>().size(), 2);
    // Unchanged pickers give back the preset.
    ButtonNamed(&dialog, "OK")->click();
    const PeriodAnswer answer = dialog.Answer();
    EXPECT_EQ(answer.button, PeriodButton::Ok);
    EXPECT_EQ(answer.pickers.fromDate, "5.12.2026");
    EXPECT_EQ(answer.pickers.fromTime, "9:07");
    EXPECT_EQ(answer.pickers.toDate, "6.12.2026");
    EXPECT_EQ(answer.pickers.toTime, "18:30");
}

TEST(PeriodDialogTest, EmptyPresetOpensOnToday) {
    // With no preset, both date pickers start on the current date.
    PeriodDialog dialog({});
    const QList<QDateEdit*> dates = dialog.findChildren<QDateEdit*>();
    ASSERT_EQ(dates.size(), 2);
    for (QDateEdit* date : dates) EXPECT_EQ(date->date(), QDate::currentDate());
}

TEST(PeriodDialogTest, EachButtonGivesItsAnswerOnAnyThread) {
    struct Case {
        const char* button;
        PeriodButton expected;
        bool fromWorker;
    };
    // The last case repeats the whole-journal button with AskPeriod called from a worker thread,
    // so the dialog must still be shown and answered.
    const Case cases[] = {
        {"OK", PeriodButton::Ok, false},
        {"Celý žurnál", PeriodButton::WholeJournal, false},
        {"Cancel", PeriodButton::Cancel, false},
        {"Celý žurnál", PeriodButton::WholeJournal, true},
    };
    JobContext jobs;
    QtUtilityDialogs dialogs(nullptr, jobs, [](const FileChoice&) { return QString(); });
    for (const Case& c : cases) {
        // A fresh watcher for each case: its handler records the dialog's title and clicks the
        // case's button as soon as the dialog appears.
        BoxWatcher watcher;
        QString title;
        watcher.HandleDialogs([&](QDialog* dialog) {
            title = dialog->windowTitle();
            ButtonNamed(dialog, QString::fromUtf8(c.button))->click();
        });
        PeriodAnswer answer;
        if (c.fromWorker) {
            std::atomic<bool> done = false;
            // AskPeriod returns only once a button is clicked; polling with qWaitFor keeps the GUI
            // event loop running meanwhile, so the dialog requested from the worker can appear and
            // be clicked, and join comes only after done.
            std::thread worker([&] {
                answer = dialogs.AskPeriod({"1.1.2026", "0:00", "2.1.2026", "0:00"});
                done = true;
            });
            EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
            worker.join();
        } else {
            answer = dialogs.AskPeriod({"1.1.2026", "0:00", "2.1.2026", "0:00"});
        }
        EXPECT_EQ(answer.button, c.expected) << c.button << " worker " << c.fromWorker;
        EXPECT_EQ(title, QString::fromUtf8("Regenerace uzávěrky"));
    }
}

// A 384 x 130 one-bit BMP whose dots are all white (bit 1 = colour index 1 = white).
std::string WhiteLogoBmp() {
    // 62 header bytes are the 14-byte file header, the 40-byte info header and two 4-byte palette
    // entries; 6240 is 48 bytes a row (384 bits, already a multiple of 4) times 130 rows, and 6302
    // = 62 + 6240.
    std::string file(62, '\0');
    // Writes the value little-endian, lowest byte first, as BMP fields are stored.
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, 6302, 4);         // file size
    put(10, 62, 4);          // offset of the dots
    put(14, 40, 4);          // info header size
    put(18, 384, 4);         // width
    put(22, 130, 4);         // height
    put(26, 1, 2);           // planes
    put(28, 1, 2);           // bits per dot
    put(30, 0, 4);           // no compression
    put(34, 6240, 4);        // image size
    put(46, 2, 4);           // colours used
    put(58, 0x00FFFFFF, 4);  // colour 1: white (colour 0 stays black)
    // Every bit is set, so every dot takes colour 1, white.
    file.append(6240, '\xFF');
    return file;
}

TEST_F(WindowTest, LogoEntryConvertsShowsThePreviewAndAsksBeforeTheUpload) {
    dir.Write("white.bmp", WhiteLogoBmp());
    chosen = Path("white.bmp");
    int previews = 0;
    // The one dialog, the preview, is counted and accepted.
    boxes.HandleDialogs([&](QDialog* dialog) {
        ++previews;
        dialog->accept();
    });
    // Declines the upload question; the exit code is then expected to stay unset.
    boxes.Answer(QMessageBox::No);
    window->Action("logo1")->trigger();  // a job: the window turns while it runs
    // The logo runs as a job, so the test waits up to 10 s for the runner to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.transfer.runner.Running(); }, 10000));
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(QString::fromUtf8("Mám nahrát logo do pokladny?")));
    // Read in binary mode so the CRLF endings are compared as written.
    std::ifstream in(Path("Glogo1.dat").toStdString(), std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    std::string expected;
    // Each 384-dot row becomes 96 characters, four dots a character, followed by CRLF; all-white
    // dots come out as '0'.
    for (int row = 0; row < 130; ++row) expected += std::string(96, '0') + "\r\n";
    EXPECT_EQ(data.str(), expected);
    EXPECT_EQ(session.exit.Code(), std::nullopt);
}

}  // namespace
}  // namespace kaskom::test
