// The program as a Linux user meets it: a port named in KASKOM.INI, "--ports", the detail
// line of a failure and the progress line on a terminal, and output that stays exactly as
// it was when standard error goes to a file or pipe.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "captured_run.h"
#include "serial_run.h"
#include "support/fake_port_tree.h"

namespace kaskom::test {
namespace {

using namespace std::chrono_literals;

// The standard error text for EACCES, which the detail line quotes.
constexpr const char* kDenied = "Permission denied";

// Fixture for runs on an empty fake machine, where a port exists only if an INI line, a variable
// or the fake tree names it.
class LinuxEndToEnd : public SerialRun {
  protected:
    void SetUp() override {
        SerialRun::SetUp();
        // If the base fixture failed, no tree is built, and the test stops there.
        if (HasFatalFailure()) return;
        tree_ = std::make_unique<FakePortTree>(work_ / "machine");  // a machine without ports
    }

    /// The environment of a run: no KASKOM_COM1 and the empty fake machine.
    EnvironmentChanges Environment() const {
        // The two roots point the program at the fake tree rather than at the real /sys and /dev.
        return {{"KASKOM_COM1", std::nullopt},
                {"KASKOM_SYS_ROOT", tree_->SysRoot()},
                {"KASKOM_DEV_ROOT", tree_->DevRoot()}};
    }

    std::vector<std::string> Command(std::vector<std::string> options) const {
        std::vector<std::string> argv = {(program_ / "kaskom").string(), "t.cmd"};
        // Options come after the command file, so a test can append flags such as /mess or /d.
        argv.insert(argv.end(), options.begin(), options.end());
        return argv;
    }

    void WriteJob(const std::string& command) const {
        Write("t.cmd", "000001,1,7,1,era\r\n" + command + "\r\n");
    }

    std::unique_ptr<FakePortTree> tree_;
};

// An INI line with blanks around "=" still names COM1, and --ports reports the INI file and key as
// the source.
TEST_F(LinuxEndToEnd, AnIniLineNamesThePortAndPortsShowsIt) {
    StartRegister();
    Write("KASKOM.INI", "zpozdeni=100\r\ncom1 = " + ComPath() + "\r\n");
    WriteJob("/20-00/D6/;P_TAX");
    const Captured run = RunOnPipes(Command({}), Environment());
    EXPECT_EQ(run.exitCode, 0) << run.errors << SimulatorLog();
    EXPECT_EQ(File("err"), "0");
    EXPECT_FALSE(File("P_TAX.dat").empty());

    const Captured ports = RunOnPipes({(program_ / "kaskom").string(), "--ports"}, Environment());
    EXPECT_EQ(ports.exitCode, 0);
    // Columns: the port name padded to seven characters, the device, two blanks, then where the
    // name came from.
    EXPECT_EQ(ports.output, "COM1   " + ComPath() + "  KASKOM.INI (com1)\n");
    EXPECT_EQ(ports.errors, "");
}

TEST_F(LinuxEndToEnd, PortsListsPresentPortsAfterTheNamedOnes) {
    tree_->AddUsb("ttyUSB0", "1-1", "FTDI", "FT232R USB UART", "A1", "");
    auto environment = Environment();
    environment.push_back({"KASKOM_COM2", "/dev/pts/9"});
    const Captured ports = RunOnPipes({(program_ / "kaskom").string(), "--ports"}, environment);
    // The USB device found in the tree takes COM1, which nothing names, and its maker, product and
    // serial come from the tree's entries; the listing is ordered by port number.
    EXPECT_EQ(ports.output, "COM1   " + tree_->DevRoot() +
                                "/ttyUSB0  present port: FTDI FT232R USB UART, serial A1\n"
                                "COM2   /dev/pts/9  environment (KASKOM_COM2)\n");
}

TEST_F(LinuxEndToEnd, ProgressLineOnATerminalOnly) {
    StartRegister();
    Write("KASKOM.INI", "zpozdeni=100\r\ncom1 = " + ComPath() + "\r\n");
    WriteJob("/20-00/11/;P_PLU");
    EnvironmentChanges xterm = Environment();
    xterm.push_back({"TERM", "xterm"});
    const Captured onTerminal = RunOnTerminal(Command({}), xterm);
    EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.output;
    // The line starts with CR so that it overwrites itself: command, block count, size in B or
    // KiB, elapsed m:ss, then ESC [K to clear what is left of the line, and finally CRLF.
    const std::regex progress(
        "\r/20-00/11/  [0-9]+ blocks  [0-9.]+ (B|KiB) .*[0-9]+:[0-9]{2}"
        "\x1b\\[K\r\n$");
    EXPECT_TRUE(std::regex_search(onTerminal.output, progress)) << onTerminal.output;

    // A terminal without escape codes gets the same line, rewritten with CR and blanks.
    EnvironmentChanges dumb = Environment();
    dumb.push_back({"TERM", "dumb"});
    const Captured onDumb = RunOnTerminal(Command({}), dumb);
    EXPECT_EQ(onDumb.exitCode, 0) << onDumb.output;
    EXPECT_EQ(onDumb.output.find('\x1b'), std::string::npos) << onDumb.output;
    // Without ESC [K, trailing blanks cover what a longer earlier line left.
    EXPECT_TRUE(std::regex_search(
        onDumb.output, std::regex("\r/20-00/11/  [0-9]+ blocks  .*[0-9]+:[0-9]{2} *\r\n$")))
        << onDumb.output;

    const Captured onPipes = RunOnPipes(Command({}), Environment());
    EXPECT_EQ(onPipes.exitCode, 0);
    EXPECT_EQ(onPipes.errors, "");
    // On pipes both streams stay empty, because no progress line is written there.
    EXPECT_EQ(onPipes.output, "");
}

/// A serial device this user may not open: as root the run drops to "nobody", whom the
/// device's group (dialout) leaves out; otherwise the device has no permissions at all.
class PermissionEndToEnd : public LinuxEndToEnd {
  protected:
    // The device is an empty plain file, so opening it fails only on permissions.
    void SetUp() override {
        LinuxEndToEnd::SetUp();
        if (HasFatalFailure()) return;
        device_ = (work_ / "ttyUSB7").string();
        WriteFile(device_, "");
        asRoot_ = ::geteuid() == 0;
        if (asRoot_) {
            ASSERT_EQ(::chown(device_.c_str(), 0, 20), 0);  // root:dialout
            ASSERT_EQ(::chmod(device_.c_str(), 0660), 0);
            ::chmod(program_.Path().c_str(), 0777);
            ::chmod(work_.Path().c_str(), 0755);
        } else {
            ::chmod(device_.c_str(), 0);
        }
        Write("KASKOM.INI", "com1 = " + device_ + "\r\n");
        WriteJob("/20-00/D6/;P_TAX");
    }

    std::vector<std::string> AsUser(std::vector<std::string> options) const {
        std::vector<std::string> argv = Command(std::move(options));
        if (asRoot_) {
            argv.insert(argv.begin(),
                        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        return argv;
    }

    std::string device_;
    bool asRoot_ = false;
};

TEST_F(PermissionEndToEnd, RedirectedOutputIsExactlyAsBefore) {
    const Captured quiet = RunOnPipes(AsUser({}), Environment());
    // Without /mess a failed open is silent on both streams and shows only in the exit code, err
    // and error.txt.
    EXPECT_EQ(quiet.exitCode, 92);
    EXPECT_EQ(quiet.errors, "");
    EXPECT_EQ(quiet.output, "");
    EXPECT_EQ(File("err"), "1");
    EXPECT_EQ(File("error.txt"), "9\r\n");

    const Captured reported = RunOnPipes(AsUser({"/mess"}), Environment());
    EXPECT_EQ(reported.exitCode, 92);
    // LastError carries the errno, 13 being EACCES.
    EXPECT_EQ(reported.errors, "kaskom: Chyba 92, 1, LastError 13. Chyba otevreni COMu\n");
}

TEST_F(PermissionEndToEnd, DetailLineWithDebugOrOnATerminal) {
    const std::string detail =
        "kaskom: COM1 " + device_ + ": " + kDenied + " (error 92, place 1: Chyba otevreni COMu)";
    const std::string advice = "; the user is not a member of the group \"dialout\"";

    // /d keeps the /mess message and puts the detail line right after it.
    const Captured debug = RunOnPipes(AsUser({"/d"}), Environment());
    EXPECT_EQ(debug.exitCode, 92);
    EXPECT_NE(
        debug.errors.find("kaskom: Chyba 92, 1, LastError 13. Chyba otevreni COMu\n" + detail),
        std::string::npos)
        << debug.errors;

    const Captured terminal = RunOnTerminal(AsUser({}), Environment());
    EXPECT_EQ(terminal.exitCode, 92);
    EXPECT_NE(terminal.output.find(detail), std::string::npos) << terminal.output;
    EXPECT_EQ(terminal.output.find("Chyba 92, 1"), std::string::npos);  // no /mess: no message
    // The group advice is expected only as root, where the device belongs to the group the user
    // was dropped from.
    if (asRoot_) {
        EXPECT_NE(terminal.output.find(detail + advice), std::string::npos) << terminal.output;
    }
    // err is written the same way whether or not the detail line is shown.
    EXPECT_EQ(File("err"), "1");
}

}  // namespace
}  // namespace kaskom::test
