/*
 * Tests SerialPort and its line helpers against a pseudo-terminal, test::Pty, registered as COM7.
 * They cover how device paths come from KASKOM_COMn variables, the ini PortDevices map and a fake
 * sysfs tree, and how opens are refused for missing, non-terminal, busy or exclusively held
 * devices. They also check how Settings map onto termios and how reads, writes, flushes, timeouts,
 * DTR and modem dialling behave. Each fixture test starts from a fresh Session whose ProgramDir is
 * a temporary directory. Where a test counts pauses it injects a wait lambda; otherwise the port's
 * own pauses run.
 */
#include "serial/serial_port.h"

#include "serial/line_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/recording_output.h"
#include "core/session.h"
#include "core/stop_request.h"
#include "jobs/command_interpreter.h"
#include "pty.h"
#include "serial/port_access.h"
#include "support/failure_of.h"
#include "support/fake_port_tree.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned kPort = 7;

// Reinterprets the string's characters as unsigned bytes without copying, for WriteBytes. The view
// lives only as long as text.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// The failure a port that did not open raises (92/1).
Failure NotOpened(const Session& session, const OpenableLine& port) {
    // RaisePortNotOpened is expected to throw. Catching the Failure lets a test inspect its code,
    // subject and advice.
    try {
        RaisePortNotOpened(session, port, 92, 1);
    } catch (const Failure& failure) {
        return failure;
    }
    // Reached only if the call returned instead of throwing.
    throw std::logic_error("RaisePortNotOpened returned");
}

class SerialPortTest : public ::testing::Test {
  protected:
    SerialPortTest() : session(output) {
        session.settings.ProgramDir = dir.Prefix();
        session.settings.PortNumber = kPort;
    }

    // Reads the termios currently set on the device through the pty helper, to see what the port
    // configured.
    termios DeviceSettings() const { return pty.LineSettings(); }

    test::TempDir dir;
    test::Pty pty{kPort};
    RecordingOutput output;
    Session session;
};

TEST(PortTimeouts, FollowTheSpeed) {
    // The third value follows the requested read time-out (250, 1000, 7000). The second and fourth
    // grow at slow speeds: 4 and 12 at 4800, against 0 and 1 at 57600 or 38400.
    EXPECT_EQ(ReadTimeouts(250, 57600), (PortTimeouts{1000, 0, 250, 1, 10}));
    EXPECT_EQ(ReadTimeouts(1000, 4800), (PortTimeouts{1000, 4, 1000, 12, 10}));
    EXPECT_EQ(ReadTimeouts(7000, 38400), (PortTimeouts{1000, 0, 7000, 1, 10}));
    EXPECT_EQ(OpeningTimeouts(4800), (PortTimeouts{4000, 0, 1000, 4, 100}));
    EXPECT_EQ(OpeningTimeouts(0).WriteMultiplier, 19200u);  // never a division by zero
}

TEST_F(SerialPortTest, OpensThePortAnIniLineNames) {
    ::unsetenv("KASKOM_COM31");
    // The ini entry decides COM31's device, because the environment variable was removed first.
    session.settings.PortDevices[31] = pty.Path();
    session.settings.PortNumber = 31;
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    EXPECT_EQ(port.DevicePath(), pty.Path());
    EXPECT_TRUE(port.WriteBytes(Bytes("x")));
    EXPECT_EQ(pty.Receive(1, 1s), "x");
}

/// Sets environment variables for the length of a test; a nullptr value unsets one.
class ScopedEnvironment {
  public:
    void Set(const std::string& name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = ::getenv(name.c_str());
            // Only the first Set for a name saves its old value, so the destructor restores what
            // existed before the test and unsets a name that was absent.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(SerialPortTest, TheSearchTriesPresentAndNamedPortsEachDeviceOnce) {
    test::FakePortTree tree(dir / "machine");
    tree.AddUart("ttyS0", 4);
    tree.AddUart("ttyS1", 0);
    tree.AddUsb("ttyUSB0", "1-1", "", "", "", "");
    ScopedEnvironment environment;
    // All of KASKOM_COM1 to 99 are unset, so only the tree, the ini map and COM60 decide the
    // search.
    for (unsigned n = 1; n <= 99; ++n) environment.Set("KASKOM_COM" + std::to_string(n), nullptr);
    environment.Set("KASKOM_SYS_ROOT", tree.SysRoot().c_str());
    environment.Set("KASKOM_DEV_ROOT", tree.DevRoot().c_str());
    environment.Set("KASKOM_COM60", pty.Path().c_str());
    session.settings.PortDevices = {{40, "/dev/serial-of-com40"},
                                    {50, tree.DevRoot() + "/ttyS0"},  // COM1's device
                                    {2, ""}};                         // ttyUSB0's number, off
    SerialPort port(session);
    // ttyS0 from the tree appears as COM1, the ini map names COM40, and the variable names COM60.
    // COM50 points at COM1's device again and is dropped; ttyS1, added with 0, is absent; and COM2
    // is off through its empty ini entry.
    EXPECT_EQ(port.SearchedPortNumbers(), (std::vector<std::uint32_t>{1, 40, 60}));
}

TEST_F(SerialPortTest, MissingOrOutOfRangePortFailsAtOnce) {
    ::setenv("KASKOM_COM8", (dir / "no-such-device").c_str(), 1);
    session.settings.PortNumber = 8;
    SerialPort port(session);
    const auto start = Clock::now();
    // A device path that does not exist fails the open without waiting.
    EXPECT_FALSE(port.OpenPort());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.DevicePath(), (dir / "no-such-device").string());
    // 100 lies outside the port numbers 1 to 99 and also fails at once.
    session.settings.PortNumber = 100;
    EXPECT_FALSE(port.OpenPort());
    EXPECT_LT(Clock::now() - start, 2s);  // no wait of the port's
    ::unsetenv("KASKOM_COM8");
}

TEST_F(SerialPortTest, ANameThatIsNoTerminalDeviceIsNoPort) {
    // A file or a FIFO named as the port is never opened as one (a FIFO would also hold the
    // open without O_NONBLOCK).
    dir.Write("file", "not a port");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    session.settings.PortNumber = 8;
    for (const char* name : {"file", "fifo"}) {
        ::setenv("KASKOM_COM8", (dir / name).c_str(), 1);
        SerialPort port(session);
        EXPECT_FALSE(port.OpenPort()) << name;
        // Refusing a regular file or a FIFO leaves errno set to ENOTTY.
        EXPECT_EQ(errno, ENOTTY) << name;
        EXPECT_FALSE(port.PortOpen());
    }
    ::unsetenv("KASKOM_COM8");
}

TEST_F(SerialPortTest, BusyPortFailsAtOnceAndIsFreeAgainAfterClose) {
    SerialPort first(session);
    ASSERT_TRUE(first.OpenPort());
    SerialPort second(session);
    const auto start = Clock::now();
    // A second SerialPort on the same device fails at once while the first holds it.
    EXPECT_FALSE(second.OpenPort());
    EXPECT_LT(Clock::now() - start, 2s);  // no wait of the port's
    first.ClosePort();
    EXPECT_FALSE(first.PortOpen());
    // Once the first port is closed, the same second object opens the device.
    EXPECT_TRUE(second.OpenPort()) << strerror(errno);
}

TEST_F(SerialPortTest, AnotherProgramsExclusiveHoldIsRefusedAndLeftAlone) {
    // A terminal program such as screen marks the port with TIOCEXCL only (no lock). As
    // root the open itself succeeds; the mark must refuse the port all the same.
    const int other = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
    SerialPort port(session);
    EXPECT_FALSE(port.OpenPort());
    // The refusal leaves errno at EBUSY, and the 92 failure built from it names the exclusive hold
    // in its advice.
    EXPECT_EQ(errno, EBUSY);
    int held = 0;
    ASSERT_EQ(::ioctl(other, TIOCGEXCL, &held), 0);
    EXPECT_EQ(held, 1);  // the other program's mark stays
    const Failure failure = NotOpened(session, port);
    EXPECT_EQ(failure.Code(), 92u);
    EXPECT_NE(failure.Advice().find("another program holds the port exclusively"),
              std::string::npos)
        << failure.Advice();

    ASSERT_EQ(::ioctl(other, TIOCNXCL), 0);
    // After the other program's mark is cleared, the port opens and sets its own mark.
    ASSERT_TRUE(port.OpenPort()) << strerror(errno);
    ASSERT_EQ(::ioctl(other, TIOCGEXCL, &held), 0);
    EXPECT_EQ(held, 1);  // our own mark while we hold it ...
    port.ClosePort();
    ASSERT_EQ(::ioctl(other, TIOCGEXCL, &held), 0);
    EXPECT_EQ(held, 0);  // ... cleared when we let go
    ::close(other);
}

TEST_F(SerialPortTest, EmptyVariableSwitchesThePortOffAndSaysSo) {
    ::setenv("KASKOM_COM8", "", 1);
    session.settings.PortNumber = 8;
    SerialPort port(session);
    EXPECT_FALSE(port.OpenPort());
    ::unsetenv("KASKOM_COM8");
    const Failure failure = NotOpened(session, port);
    // The subject names the port together with the empty variable that switched it off.
    EXPECT_EQ(failure.Subject(), "COM8 (switched off by KASKOM_COM8=)");
}

TEST(LineTermios, MapsTheLineSettings) {
    struct Case {
        std::uint32_t baud;
        std::uint8_t dataBits, parity, stopBits, flow;
        speed_t speed;
        tcflag_t size, parityFlags;
        bool twoStops, rtsCts, xonXoff;
    };
    // Parity 1 is odd, 2 even, 3 mark (odd with CMSPAR) and 4 space (CMSPAR without PARODD). Stop
    // bits 0 means one, and 1 or 2 set CSTOPB. Flow bit 2 selects RTS/CTS and bit 4 XON/XOFF, so 6
    // gives both and 1 neither.
    const Case cases[] = {
        {38400, 7, 1, 0, 2, B38400, CS7, PARENB | PARODD, false, true, false},
        {4800, 8, 0, 2, 0, B4800, CS8, 0, true, false, false},
        {9600, 7, 2, 1, 4, B9600, CS7, PARENB, true, false, true},  // 1.5 stop bits: two
        {57600, 7, 3, 0, 6, B57600, CS7, PARENB | PARODD | CMSPAR, false, true, true},
        {19200, 5, 4, 0, 1, B19200, CS5, PARENB | CMSPAR, false, false, false},
    };
    for (const Case& c : cases) {
        Settings s;
        s.BaudRate = c.baud;
        s.DataBits = c.dataBits;
        s.Parity = c.parity;
        s.StopBits = c.stopBits;
        s.FlowControl = c.flow;
        termios tio{};
        // The preset flags check that LineTermios clears echo and canonical mode, and clears
        // CSTOPB, CRTSCTS and PARENB wherever the settings do not ask for them.
        tio.c_lflag = ICANON | ECHO;
        tio.c_cflag = CSTOPB | CRTSCTS | PARENB;
        ASSERT_TRUE(LineTermios(s, tio)) << c.baud;
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.baud;
        EXPECT_EQ(cfgetispeed(&tio), c.speed) << c.baud;
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size) << c.baud;
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags) << c.baud;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops) << c.baud;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rtsCts) << c.baud;
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) != 0, c.xonXoff) << c.baud;
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << c.baud;
        EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    }
}

TEST(LineTermios, RefusesSettingsWithoutTerminalForm) {
    const auto refused = [](auto change) {
        Settings s;
        change(s);
        termios tio{};
        return !LineTermios(s, tio);
    };
    // termios has no speed constant for 128000 or 256000, so those rates are refused.
    EXPECT_TRUE(refused([](Settings& s) { s.BaudRate = 128000; }));
    EXPECT_TRUE(refused([](Settings& s) { s.BaudRate = 256000; }));
    EXPECT_TRUE(refused([](Settings& s) { s.DataBits = 9; }));
    EXPECT_TRUE(refused([](Settings& s) { s.Parity = 5; }));
    EXPECT_TRUE(refused([](Settings& s) { s.StopBits = 3; }));
    // Default Settings are accepted.
    EXPECT_FALSE(refused([](Settings&) {}));
}

TEST_F(SerialPortTest, OpensInRawModeAtTheWantedSpeed) {
    session.settings.BaudRate = 4800;
    session.settings.StopBits = 2;
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    const termios tio = DeviceSettings();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B4800));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // After opening, the port carries the opening timeouts for its speed.
    EXPECT_EQ(port.Timeouts(), OpeningTimeouts(4800));
    port.ClosePort();
    session.settings.BaudRate = 57600;  // a second open of the same device reconfigures it
    ASSERT_TRUE(port.OpenPort());
    const termios again = DeviceSettings();
    EXPECT_EQ(cfgetospeed(&again), static_cast<speed_t>(B57600));
}

TEST_F(SerialPortTest, HeaderSpeedCodeOpensTheLineAtItsRate) {
    const std::pair<char, speed_t> cases[] = {
        {'0', B300},   {'1', B600},   {'2', B1200},  {'3', B2400},   {'4', B4800}, {'5', B9600},
        {'6', B19200}, {'7', B38400}, {'8', B57600}, {'9', B115200}, {'x', B300}};
    for (const auto& [code, speed] : cases) {
        // The third field of the command file's header line is the speed code, and the port opens
        // at that rate after NextCommand reads the file.
        dir.Write("job.cmd", std::string("000001,7,") + code + ",1,era\r\n/10-00/;X\r\n");
        session.settings.CommandFileName = "job.cmd";
        // Each round starts from the newly written job.cmd rather than the file read before.
        ForgetCommandFile(session);
        ASSERT_TRUE(NextCommand(session)) << code;
        SerialPort port(session);
        ASSERT_TRUE(port.OpenPort()) << code;
        const termios tio = DeviceSettings();
        EXPECT_EQ(cfgetospeed(&tio), speed) << code;
        EXPECT_EQ(cfgetispeed(&tio), speed) << code;
    }
}

TEST_F(SerialPortTest, RefusedLineSettingsLeaveThePortClosed) {
    // 14400 also has no termios speed constant and is refused like the other two.
    for (const std::uint32_t baud : {128000u, 256000u, 14400u}) {
        session.settings.BaudRate = baud;
        SerialPort port(session);
        EXPECT_FALSE(port.OpenPort()) << baud;
        EXPECT_FALSE(port.PortOpen());
    }
    session.settings.BaudRate = 38400;
    session.settings.Parity = 5;
    SerialPort port(session);
    EXPECT_FALSE(port.OpenPort());
    session.settings.Parity = 1;
    EXPECT_TRUE(port.OpenPort());  // nothing was left locked by the refused attempts
}

TEST_F(SerialPortTest, StopBitsSwitchLeavesTheRestAlone) {
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    port.SetStopBits(2);
    termios tio = DeviceSettings();
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    // Only CSTOPB changes: the default flow control and speed stay as they were.
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    port.SetStopBits(1);
    tio = DeviceSettings();
    EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B38400));
}

TEST_F(SerialPortTest, BytesTravelBothWaysAndAreTracedWithRawDebug) {
    session.settings.RawDebug = true;
    SerialPort port(session);
    // Tracing starts before the open and stops at StopRawTrace, and rsdata then holds the sent
    // bytes followed by the received ones.
    port.StartRawTrace();
    ASSERT_TRUE(port.OpenPort());
    const std::string sent =
        "\x04\x04\x04"
        "000001\x05";
    ASSERT_TRUE(port.WriteBytes(Bytes(sent)));
    EXPECT_EQ(pty.Receive(sent.size(), 1s), sent);
    // The literal is split so that 0AB is not read as part of the \x02 hex escape.
    pty.Send(
        std::string("\x06\x02"
                    "0AB\xff\r",
                    7));
    port.SetReadTimeout(1000);
    std::string got;
    while (const auto byte = port.ReadByte()) {
        got += static_cast<char>(*byte);
        // Stops after seven bytes rather than running into the time-out.
        if (got.size() == 7) break;
    }
    EXPECT_EQ(got, std::string("\x06\x02"
                               "0AB\xff\r",
                               7));
    port.StopRawTrace();
    EXPECT_EQ(dir.Read("rsdata"), sent + got);
}

TEST_F(SerialPortTest, ReadWaitsItsConstantPlusTheByteAllowance) {
    session.settings.BaudRate = 1200;  // 16 ms per byte
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    port.SetReadTimeout(60);
    const auto start = Clock::now();
    EXPECT_FALSE(port.ReadByte().has_value());
    const auto waited = Clock::now() - start;
    // The 60 ms constant plus 16 ms for one byte at 1200 baud gives the 76 ms minimum.
    EXPECT_GE(waited, 76ms);
    // A loaded machine wakes the wait late, never early; far later is another fault.
    EXPECT_LT(waited, 76ms + 2s);
}

TEST_F(SerialPortTest, ReadReturnsAsSoonAsAByteArrives) {
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    port.SetReadTimeout(5000);
    // The byte arrives about 30 ms after the read starts, far inside the 5000 ms time-out.
    std::thread sender([&] {
        std::this_thread::sleep_for(30ms);
        pty.Send("\x06");
    });
    const auto start = Clock::now();
    EXPECT_EQ(port.ReadByte(), std::optional<std::uint8_t>(0x06));
    EXPECT_LT(Clock::now() - start, 2500ms);  // long before the time-out
    sender.join();
}

TEST_F(SerialPortTest, DeadLineStillTakesTheWholeTimeout) {
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    // With the far side closed, the read still waits the whole 80 ms instead of returning early.
    pty.CloseFarSide();
    port.SetReadTimeout(80);
    const auto start = Clock::now();
    EXPECT_FALSE(port.ReadByte().has_value());
    EXPECT_GE(Clock::now() - start, 80ms);
}

TEST_F(SerialPortTest, FlushDiscardsNineBytesOrFiveHundredTwelveWithModem) {
    struct Case {
        std::int32_t modemUse;
        std::size_t stale, left;
    };
    // Without a modem the flush discards nine bytes, so 12 stale bytes leave 3 and 5 leave 0. With
    // ModemUse 1 it discards 512, so 600 leave 88.
    for (const Case c : {Case{0, 12, 3}, Case{0, 5, 0}, Case{1, 600, 88}}) {
        session.settings.ModemUse = c.modemUse;
        session.settings.HangUpCommandRun = true;  // no dialling on a pseudo-terminal
        SerialPort port(session);
        ASSERT_TRUE(port.OpenPort());
        pty.Send(std::string(c.stale, 'x'));
        // Waits until all stale bytes are queued, so the flush sees every one of them.
        ASSERT_TRUE(pty.AwaitQueued(c.stale, 10s));
        port.FlushInput();
        EXPECT_EQ(port.Timeouts().ReadConstant, 1000u);
        port.SetReadTimeout(20);
        std::size_t left = 0;
        while (port.ReadByte()) ++left;
        EXPECT_EQ(left, c.left) << c.stale;
    }
}

TEST_F(SerialPortTest, WriteThatCannotFinishInTimeTimesOutWithoutLineErrorReport) {
    session.settings.BaudRate = 115200;  // write deadline: 10 ms, nothing per byte
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    port.SetReadTimeout(1000);
    const std::string big(1 << 20, 'x');  // the far side never reads
    const auto start = Clock::now();
    EXPECT_FALSE(port.WriteBytes(Bytes(big)));
    EXPECT_TRUE(port.WriteTimedOut());
    EXPECT_LT(Clock::now() - start, 2500ms);  // the write's deadline, not the far side's reading
    EXPECT_EQ(output.Status(), "");           // no line-error counters on a pseudo-terminal
    port.FlushInput();
    // An empty write succeeds and clears the timed-out state.
    ASSERT_TRUE(port.WriteBytes(Bytes("")));
    EXPECT_FALSE(port.WriteTimedOut());
}

TEST_F(SerialPortTest, ModemLinesAreAbsentOnAPseudoTerminal) {
    SerialPort port(session);
    ASSERT_TRUE(port.OpenPort());
    EXPECT_FALSE(port.ModemStatus().has_value());
    port.SetDtr();  // no-ops, must not fail
    port.ClearDtr();
    EXPECT_TRUE(port.PortOpen());
}

TEST_F(SerialPortTest, ModemWithoutCarrierFailsTheOpenWith93) {
    session.settings.ModemUse = 1;
    session.settings.ModemNumber = "555";
    session.settings.WindowShown = true;
    std::vector<std::chrono::milliseconds> waits;
    SerialPort port(session, [&](std::chrono::milliseconds ms) { waits.push_back(ms); });
    EXPECT_EQ(test::FailureOf([&] { port.OpenPort(); }), (test::Raised{93, 1}));
    // Dialling writes atd followed by ModemNumber. Without a carrier the open raises 93/1, shows
    // the failure text and records pauses of 10 ms and then 1000 ms.
    EXPECT_EQ(pty.Receive(7, 1s), "atd555\r\n");
    EXPECT_EQ(output.Status(), "Spojení se nepodařilo navázat.\r");
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{10ms, 1000ms}));
}

TEST_F(SerialPortTest, ClosingHangsUpWhenAsked) {
    session.settings.ModemUse = 1;
    session.settings.HangUpCommandRun = true;  // no dialling
    std::vector<std::chrono::milliseconds> waits;
    SerialPort port(session, [&](std::chrono::milliseconds ms) { waits.push_back(ms); });
    ASSERT_TRUE(port.OpenPort());
    port.ClosePort();
    EXPECT_EQ(pty.Receive(1, 100ms), "");  // no hang-up unless requested
    ASSERT_TRUE(port.OpenPort());
    // With HangUpRequested set, the next close sends +++ath.
    session.settings.HangUpRequested = 1;
    port.ClosePort();
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(pty.Receive(7, 1s), "+++ath\r");
}

TEST_F(SerialPortTest, PortGivenUpByAStoppedJobStillHangsTheModemUp) {
    session.settings.ModemUse = 1;
    session.settings.HangUpCommandRun = true;  // no dialling
    session.settings.HangUpRequested = 1;
    {
        SerialPort port(session);  // the program's own pauses, which observe the stop
        ASSERT_TRUE(port.OpenPort());
        // Leaving the scope destroys the port while the stop is pending, and the hang-up must
        // still reach the line.
        session.transfer.runner.Stop().Request(StopCause::Interrupt, SIGTERM);
    }  // given up while the stop unwinds the job
    EXPECT_EQ(pty.Receive(7, 5s), "+++ath\r");
}

TEST_F(SerialPortTest, ClosedPortReadsAndWritesNothing) {
    SerialPort port(session);
    // An unopened port refuses writes and returns nothing from reads or the modem status.
    EXPECT_FALSE(port.WriteBytes(Bytes("x")));
    EXPECT_FALSE(port.ReadByte().has_value());
    EXPECT_FALSE(port.ModemStatus().has_value());
}

}  // namespace
}  // namespace kaskom
