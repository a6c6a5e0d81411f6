// PortNames: which device the serial port COMn (1 to 99) of a command file is.
//
// COMn resolves, in this order:
//   1. the environment variable KASKOM_COMn when it is set (set but empty: no such port; a
//      bare name such as "ttyUSB0" means /dev/ttyUSB0);
//   2. a line "comN = DEVICE" of KASKOM.INI (Settings::PortDevices; empty: no such port);
//   3. the n-th serial port present on the machine (present_ports.h).
// A device may be any path, stable names such as /dev/serial/by-id/... included. The same
// table answers `kaskom --ports` and tells the register search which ports to try.
//
//   const PortTable table = MachinePortTable(session.settings);
//   const ResolvedPort port = ResolvePort(table, 3);   // port.device, port.origin
//
// Nothing here raises.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serial/present_ports.h"

namespace kaskom {

struct Settings;

/// Highest COM port number.
inline constexpr std::uint32_t kHighestPortNumber = 99;

/// Where the device of a port came from.
enum class PortOrigin { None, Environment, IniFile, Present };

/// Looks an environment variable up; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// Everything the naming of ports reads. `present` is filled on first use only, so that a
/// port named by the environment or the INI file never scans sysfs.
struct PortTable {
    EnvironmentLookup environment;
    std::map<std::uint32_t, std::string> iniDevices;  ///< comN lines of KASKOM.INI
    std::function<std::vector<PresentPort>()> listPresent;

    const std::vector<PresentPort>& Present() const;

  private:
    mutable std::optional<std::vector<PresentPort>> present_;
};

/// The process environment, the INI lines of `settings` and the machine's present ports.
PortTable MachinePortTable(const Settings& settings);

struct ResolvedPort {
    std::uint32_t number = 0;
    std::string device;  ///< empty: the port does not exist
    PortOrigin origin = PortOrigin::None;
    std::optional<PresentPort> present;  ///< the present port it is, when origin is Present
    std::string switchedOffBy;           ///< "KASKOM_COM1=": an empty value switched the port off
};

/// The device of COM`number`; origin None (and no device) for numbers outside 1 to 99 and
/// for ports nothing names.
ResolvedPort ResolvePort(const PortTable& table, std::uint32_t number);

/// Every port from COM1 to COM99 that names a device, in number order.
std::vector<ResolvedPort> KnownPorts(const PortTable& table);

/// The lines of `kaskom --ports`: "COM1  /dev/ttyUSB0  present port (FTDI FT232R ...)".
std::string PortListing(const PortTable& table);

}  // namespace kaskom
