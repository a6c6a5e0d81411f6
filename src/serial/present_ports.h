// PresentPorts: the serial ports that really exist on this machine, as Linux tools list them.
//
// The kernel's tty class in sysfs names every terminal device. Of those, a serial port is
// present when its device node exists and, for the PC's own "ttyS" lines, a UART sits
// behind it: the 8250 driver registers a fixed number of "ttyS" placeholders whose port type
// is 0 (unknown), and those lead nowhere. The list runs family by family (ttyS, ttyUSB,
// ttyACM, ttyAMA, rfcomm), each in natural numeric order (ttyUSB2 before ttyUSB10).
//
// For USB adapters the maker, model and serial number come from the USB device above the
// tty in sysfs, and a stable name under /dev/serial/by-id is found when udev made one.
//
// The roots are injectable so that tests build a fake sysfs and /dev tree; the machine's are
// /sys and /dev unless the environment variables KASKOM_SYS_ROOT / KASKOM_DEV_ROOT name
// others. Nothing here raises: an unreadable tree simply yields fewer ports.
#pragma once

#include <string>
#include <vector>

namespace kaskom {

/// Where sysfs and the device nodes are.
struct PortRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
};

/// /sys and /dev, or what KASKOM_SYS_ROOT and KASKOM_DEV_ROOT name.
PortRoots MachinePortRoots();

/// One serial port present on the machine.
struct PresentPort {
    std::string name;        ///< kernel name: "ttyUSB0"
    std::string device;      ///< device node: "/dev/ttyUSB0"
    std::string maker;       ///< USB manufacturer string, empty when unknown
    std::string model;       ///< USB product string (or vendor:product ids), empty when unknown
    std::string serial;      ///< USB serial number, empty when unknown
    std::string stableName;  ///< link under /dev/serial/by-id naming it, empty when none
    std::string pathName;    ///< link under /dev/serial/by-path (its USB socket), or empty
};

/// The present serial ports in the order COM1, COM2, ... take them.
std::vector<PresentPort> ListPresentPorts(const PortRoots& roots);

}  // namespace kaskom
