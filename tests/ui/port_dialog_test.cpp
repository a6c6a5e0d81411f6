// The port, speed and terminal dialog and the menu actions that rewrite command files.
#include <QComboBox>
#include <QLineEdit>

#include "ui/port_dialog.h"
#include "window_fixture.h"

namespace kaskom::test {
namespace {

// The three files differ only in their first field: a terminal number, an address and SDCARD; the
// tests below expect only the first kind to have its port rewritten.
constexpr const char* kSerial = "000001,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";
constexpr const char* kNetwork = "10.0.0.1,1,7,1,era\r\n/20-00/D6/;P_TAX\r\n";
constexpr const char* kCard = "SDCARD,,,,era\r\n/20-00/D6/;P_TAX\r\n";

class RewriteTest : public WindowTest {
  protected:
    void SetUp() override {
        dir.Write("a.cmd", kSerial);
        dir.Write("n.cmd", kNetwork);
        dir.Write("s.cmd", kCard);
        // timd.cmx supplies the dialog's presets: port 2, speed code 5, terminal 000003.
        dir.Write("timd.cmx", "000003,2,5,1,era\r\n/10-00/;P_TIME\r\n");
    }

    /// The rewrite runs as a job: triggers the menu entry and waits for the job's end.
    void Rewrite(const char* action) {
        window->Action(action)->trigger();
        // The menu action returns before its job ends, so this wait on the runner is what lets the
        // file checks below see the finished rewrite.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session.transfer.runner.Running(); }, 10000));
    }
};

TEST_F(RewriteTest, PresetsComeFromTimdCmx) {
    DialogFields presets;
    boxes.HandleDialogs([&](QDialog* dialog) {
        auto* port = static_cast<PortDialog*>(dialog);
        presets = port->Chosen();
        // Ports 1 to 99 are all offered, index 98 being COM99.
        EXPECT_EQ(port->PortList()->count(), 99);
        EXPECT_TRUE(port->PortList()->itemText(98).startsWith("COM99 "));
        EXPECT_EQ(port->SpeedList()->itemText(2), "19.2k");
        EXPECT_EQ(dialog->windowTitle(), "Nastav port a rychlost");
        dialog->reject();
    });
    Rewrite("setPort");
    EXPECT_EQ(presets.PortNumber, 2u);
    EXPECT_EQ(presets.SpeedCode, '5');
    EXPECT_EQ(presets.TerminalText, "000003");
}

TEST_F(RewriteTest, CancelChangesNoFile) {
    boxes.HandleDialogs([](QDialog* dialog) {
        // A choice made and then cancelled must leave every file as it was, for each of the three
        // actions.
        static_cast<PortDialog*>(dialog)->PortList()->setCurrentIndex(11);
        dialog->reject();
    });
    for (const char* action : {"setPort", "setSpeed", "setTerminal"}) Rewrite(action);
    EXPECT_EQ(dir.Read("a.cmd"), kSerial);
    EXPECT_EQ(dir.Read("timd.cmx"), "000003,2,5,1,era\r\n/10-00/;P_TIME\r\n");
}

TEST_F(RewriteTest, OkRewritesExactlyTheChosenField) {
    boxes.HandleDialogs([](QDialog* dialog) {
        auto* port = static_cast<PortDialog*>(dialog);
        port->PortList()->setCurrentIndex(11);  // COM12
        port->SpeedList()->setCurrentIndex(0);  // 4800: not asked for, so not written
        port->TerminalField()->setText("300");
        dialog->accept();
    });
    Rewrite("setPort");
    EXPECT_EQ(dir.Read("a.cmd"), "000001,12,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    // timd.cmx gets the new port too, while its speed code 5 and its terminal stay.
    EXPECT_EQ(dir.Read("timd.cmx"), "000003,12,5,1,era\r\n/10-00/;P_TIME\r\n");  // second pass
    EXPECT_EQ(dir.Read("n.cmd"), kNetwork);
    EXPECT_EQ(dir.Read("s.cmd"), kCard);

    Rewrite("setTerminal");  // 300 is written as 255
    EXPECT_EQ(dir.Read("a.cmd"), "000255,12,7,1,era\r\n/20-00/D6/;P_TAX\r\n");
    // No exit code was set, so the clamped terminal number raised no failure.
    EXPECT_EQ(session.exit.Code(), std::nullopt);
}

}  // namespace
}  // namespace kaskom::test
