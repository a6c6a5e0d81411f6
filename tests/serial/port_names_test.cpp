/*
 * Checks how COM numbers map to devices and how they are listed. ListPresentPorts scans a sysfs
 * and /dev tree that FakePortTree builds under a temporary directory, and PortTable takes its
 * environment lookup, INI entries and present-port scan from each test. ResolvePort looks first at
 * KASKOM_COMn, then at the INI entries, and only then counts the present ports from COM1.
 * PortListing renders every named or present port with where it came from.
 */
#include "serial/port_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_port_tree.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

/// A machine with what PCs and adapters really show: the 8250 driver's placeholders beside
/// one real UART, USB adapters numbered past 9, a tty without a device node, and ttys that
/// are no serial ports at all.
class PortNamesTest : public ::testing::Test {
  protected:
    PortNamesTest() : tree(dir.Path()) {
        tree.AddUart("ttyS0", 4);  // a 16550A
        tree.AddUart("ttyS1", 0);  // placeholders
        tree.AddUart("ttyS2", 0);
        // Numbered past 9 so that natural order, not text order, decides where it sorts.
        tree.AddUart("ttyS10", 4);
        // No maker, model, serial or by-id name: the model then falls back to the USB ids.
        tree.AddUsb("ttyUSB10", "1-2", "", "", "", "");
        tree.AddUsb("ttyUSB2", "1-1", "FTDI", "FT232R USB UART", "A50285BI",
                    "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        tree.AddUsb("ttyACM0", "1-3", "Arduino", "Uno", "", "");
        tree.AddPlain("ttyAMA0");
        tree.AddPlain("rfcomm1");
        tree.AddPlain("ttyUSB3", false);  // gone from /dev: cannot be opened
        tree.AddPlain("tty5");            // a virtual console
        tree.AddPlain("ttyUSBx");
        tree.AddPlain("console");
        // An unset variable gives nullopt but one set empty gives an empty string, which is how
        // KASKOM_COM2= switches a port off.
        table.environment = [this](const std::string& name) -> std::optional<std::string> {
            const auto it = environment.find(name);
            if (it == environment.end()) return std::nullopt;
            return it->second;
        };
        // The scan runs through this callback; NamedPortsNeverScanSysfs replaces it to see whether
        // it is called.
        table.listPresent = [this] { return ListPresentPorts({tree.SysRoot(), tree.DevRoot()}); };
    }

    std::string Dev(const std::string& name) const { return tree.DevRoot() + "/" + name; }

    test::TempDir dir;
    test::FakePortTree tree;
    std::map<std::string, std::string> environment;
    PortTable table;
};

TEST_F(PortNamesTest, PresentPortsSkipPlaceholdersInNaturalOrderByFamily) {
    // Seven ports remain: placeholders ttyS1 and ttyS2, the node-less ttyUSB3 and the non-serial
    // tty5, ttyUSBx and console drop out. Within a family numbers compare as numbers, so ttyS10
    // follows ttyS0 and ttyUSB10 follows ttyUSB2.
    std::vector<std::string> names;
    for (const PresentPort& port : table.Present()) names.push_back(port.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ttyS0", "ttyS10", "ttyUSB2", "ttyUSB10", "ttyACM0",
                                               "ttyAMA0", "rfcomm1"}));
    EXPECT_EQ(table.Present()[0].device, Dev("ttyS0"));
}

TEST_F(PortNamesTest, UsbAdaptersCarryMakerModelSerialAndStableName) {
    // Index 2 is ttyUSB2 in the order checked above, so it is COM3.
    const PresentPort& ftdi = table.Present()[2];
    EXPECT_EQ(ftdi.maker, "FTDI");
    EXPECT_EQ(ftdi.model, "FT232R USB UART");
    EXPECT_EQ(ftdi.serial, "A50285BI");
    EXPECT_EQ(ftdi.stableName, Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    const PresentPort& bare = table.Present()[3];  // no strings: the USB ids
    EXPECT_EQ(bare.maker, "");
    EXPECT_EQ(bare.model, "0403:6001");
    EXPECT_EQ(table.Present()[4].maker, "Arduino");
    EXPECT_EQ(table.Present()[0].model, "");  // the PC's own UART
}

TEST_F(PortNamesTest, EnvironmentBeatsIniFileBeatsPresentPorts) {
    environment["KASKOM_COM1"] = "/dev/from-env";
    environment["KASKOM_COM2"] = "";  // set but empty: no such port
    environment["KASKOM_COM41"] = "ttyUSB0";
    // The entry for 4 is empty and switches COM4 off, as the empty variable does for COM2.
    table.iniDevices = {{1, "/dev/from-ini-1"}, {3, "/dev/from-ini-3"}, {4, ""}, {40, "/x"}};
    struct Case {
        std::uint32_t number;
        std::string device;
        PortOrigin origin;
    };
    const std::vector<Case> cases = {
        {1, "/dev/from-env", PortOrigin::Environment},
        {2, "", PortOrigin::None},
        {3, "/dev/from-ini-3", PortOrigin::IniFile},
        {4, "", PortOrigin::None},
        {5, Dev("ttyACM0"), PortOrigin::Present},  // the fifth of seven present ports
        {7, Dev("rfcomm1"), PortOrigin::Present},
        {8, "", PortOrigin::None},
        {40, "/x", PortOrigin::IniFile},
        {41, "/dev/ttyUSB0", PortOrigin::Environment},  // a bare name is a device node
        {0, "", PortOrigin::None},
        {100, "", PortOrigin::None},
    };
    // Traces: COM1 is named in the environment, so the INI entry for 1 never counts; COM3 has only
    // an INI entry; COM5 has neither and takes the fifth present port, ttyACM0; COM8 lies past the
    // seven present ports and resolves to nothing, as do COM0 and COM100.
    for (const Case& c : cases) {
        const ResolvedPort port = ResolvePort(table, c.number);
        EXPECT_EQ(port.device, c.device) << "COM" << c.number;
        EXPECT_EQ(port.origin, c.origin) << "COM" << c.number;
    }
}

TEST_F(PortNamesTest, NamedPortsNeverScanSysfs) {
    bool scanned = false;
    table.listPresent = [&] {
        scanned = true;
        return std::vector<PresentPort>{};
    };
    // Both numbers are named, so resolving them must never reach listPresent.
    environment["KASKOM_COM1"] = "/dev/a";
    table.iniDevices = {{2, "/dev/b"}};
    EXPECT_EQ(ResolvePort(table, 1).device, "/dev/a");
    EXPECT_EQ(ResolvePort(table, 2).device, "/dev/b");
    EXPECT_FALSE(scanned);
}

TEST_F(PortNamesTest, ListingShowsEveryNamedOrPresentPortWithItsOrigin) {
    environment["KASKOM_COM2"] = "/dev/pts/7";
    table.iniDevices = {{12, "/dev/serial/by-id/usb-x"}};
    // Present ports keep their positions as numbers: the environment names COM2, so ttyS10, the
    // second present port, is left out and ttyUSB2 stays COM3. The number column is padded to
    // seven characters, as in "COM1   " and "COM12  ".
    const std::string expected =
        "COM1   " + Dev("ttyS0") + "  present port\n" +
        "COM2   /dev/pts/7  environment (KASKOM_COM2)\n" + "COM3   " + Dev("ttyUSB2") +
        "  present port: FTDI FT232R USB UART, serial A50285BI, " +
        Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0") + "\n" + "COM4   " +
        Dev("ttyUSB10") + "  present port: 0403:6001\n" + "COM5   " + Dev("ttyACM0") +
        "  present port: Arduino Uno\n" + "COM6   " + Dev("ttyAMA0") + "  present port\n" +
        "COM7   " + Dev("rfcomm1") + "  present port\n" +
        "COM12  /dev/serial/by-id/usb-x  KASKOM.INI (com12)\n";
    EXPECT_EQ(PortListing(table), expected);
}

TEST_F(PortNamesTest, NetworkPortsAreListedWithTheirKind) {
    // Without present ports only named ports appear, and a network name that does not parse is
    // still listed with the reason.
    table.listPresent = [] { return std::vector<PresentPort>{}; };
    environment["KASKOM_COM1"] = "rfc2217://till-1:2217";
    table.iniDevices = {{2, "tcp://10.0.0.5:4001"}, {3, "tcp://10.0.0.5"}};
    EXPECT_EQ(PortListing(table),
              "COM1   rfc2217://till-1:2217  environment (KASKOM_COM1): network port, RFC 2217\n"
              "COM2   tcp://10.0.0.5:4001  KASKOM.INI (com2): network port, raw TCP\n"
              "COM3   tcp://10.0.0.5  KASKOM.INI (com3): not a valid network port: the port "
              "number is missing (HOST:PORT)\n");
}

TEST_F(PortNamesTest, PortsSwitchedOffSayBy) {
    environment["KASKOM_COM2"] = "";
    table.iniDevices = {{4, ""}};
    // switchedOffBy gives the setting in the form a user would write it; COM9 has no name and
    // there is no ninth present port, so it stays empty.
    EXPECT_EQ(ResolvePort(table, 2).switchedOffBy, "KASKOM_COM2=");
    EXPECT_EQ(ResolvePort(table, 4).switchedOffBy, "com4 = in KASKOM.INI");
    EXPECT_EQ(ResolvePort(table, 9).switchedOffBy, "");  // nothing names it, none present
    // --ports says so instead of leaving the port out silently.
    const std::string listing = PortListing(table);
    EXPECT_NE(listing.find("COM2   (none)  switched off: KASKOM_COM2= is set but empty\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("COM4   (none)  switched off: com4 = in KASKOM.INI is set but empty\n"),
              std::string::npos)
        << listing;
}

TEST(PortNames, ByPathNameIsShownAndAdvisedWhenByIdIsMissingOrShared) {
    // Two identical CH340 cables without serial numbers: udev gives both the same by-id
    // name and points it at one of them; their by-path names follow the USB socket.
    test::TempDir dir;
    test::FakePortTree tree(dir.Path());
    tree.AddUsb("ttyUSB0", "1-1", "QinHeng", "CH340", "", "usb-1a86_USB_Serial-if00-port0");
    tree.AddUsb("ttyUSB1", "1-2", "QinHeng", "CH340", "", "");
    tree.AddUsb("ttyUSB2", "1-3", "FTDI", "FT232R", "A5", "usb-FTDI_FT232R_A5-if00-port0");
    const std::filesystem::path byPath = std::filesystem::path(tree.DevRoot()) / "serial/by-path";
    std::filesystem::create_directories(byPath);
    // socket[0] - '1' maps sockets 1, 2 and 3 to ttyUSB0, ttyUSB1 and ttyUSB2; each link climbs
    // two levels, from serial/by-path to the /dev root.
    for (const char* socket : {"1", "2", "3"}) {
        std::filesystem::create_symlink(
            std::string("../../ttyUSB") + std::to_string(socket[0] - '1'),
            byPath / (std::string("pci-0000:00:14.0-usb-0:") + socket + ":1.0-port0"));
    }
    PortTable table;
    table.listPresent = [&] { return ListPresentPorts({tree.SysRoot(), tree.DevRoot()}); };
    const std::string path = tree.DevRoot() + "/serial/by-path/pci-0000:00:14.0-usb-0:";
    const std::string id = tree.DevRoot() + "/serial/by-id/";
    // ttyUSB0 has a by-id name but no serial, so the listing warns that identical adapters share
    // it; ttyUSB1 has no by-id name; ttyUSB2 has a serial, so its by-path name is shown with no
    // advice.
    const std::string expected =
        "COM1   " + tree.DevRoot() + "/ttyUSB0  present port: QinHeng CH340, " + id +
        "usb-1a86_USB_Serial-if00-port0, " + path +
        "1:1.0-port0 (no serial number, so identical adapters share the by-id name: use the "
        "by-path name)\n" +
        "COM2   " + tree.DevRoot() + "/ttyUSB1  present port: QinHeng CH340, " + path +
        "2:1.0-port0 (no by-id name: use the by-path name)\n" + "COM3   " + tree.DevRoot() +
        "/ttyUSB2  present port: FTDI FT232R, serial A5, " + id +
        "usb-FTDI_FT232R_A5-if00-port0, " + path + "3:1.0-port0\n";
    EXPECT_EQ(PortListing(table), expected);
}

TEST(PortNames, AnEmptyMachineSaysHowToNameAPort) {
    test::TempDir dir;
    test::FakePortTree tree(dir.Path());
    PortTable table;
    table.listPresent = [&] { return ListPresentPorts({tree.SysRoot(), tree.DevRoot()}); };
    // With nothing named and an empty tree, KnownPorts is empty and the listing points at the
    // KASKOM_COMn variables instead.
    EXPECT_TRUE(KnownPorts(table).empty());
    EXPECT_NE(PortListing(table).find("KASKOM_COMn"), std::string::npos);
}

}  // namespace
}  // namespace kaskom
