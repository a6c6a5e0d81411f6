#include "serial/port_names.h"

#include <cstdlib>

#include "core/settings.h"
#include "core/text_format.h"
#include "serial/network_address.h"

namespace kaskom {
namespace {

std::string Origin(const ResolvedPort& port) {
    switch (port.origin) {
        case PortOrigin::Environment:
            return Sprintf("environment (KASKOM_COM%u)", port.number);
        case PortOrigin::IniFile:
            return Sprintf("KASKOM.INI (com%u)", port.number);
        case PortOrigin::Present:
            return "present port";
        case PortOrigin::None:
            break;
    }
    return "none";
}

/// "FTDI FT232R USB UART, serial A50285BI, /dev/serial/by-id/..." for a USB adapter. The
/// by-id name holds the adapter's serial number: without one, identical adapters get the
/// same name (udev points it at one of them), so the by-path name, fixed to the USB socket,
/// is the one to use then, and also when there is no by-id name.
std::string Details(const PresentPort& port) {
    std::string text = port.maker;
    if (!port.model.empty()) text += (text.empty() ? "" : " ") + port.model;
    if (!port.serial.empty()) text += (text.empty() ? "serial " : ", serial ") + port.serial;
    if (!port.stableName.empty()) text += (text.empty() ? "" : ", ") + port.stableName;
    if (port.pathName.empty()) return text;
    text += (text.empty() ? "" : ", ") + port.pathName;
    if (port.stableName.empty()) {
        text += " (no by-id name: use the by-path name)";
    } else if (port.serial.empty()) {
        text +=
            " (no serial number, so identical adapters share the by-id name: use the "
            "by-path name)";
    }
    return text;
}

/// "network port, RFC 2217", or why the name is not a valid one.
std::string NetworkDetails(const std::string& device) {
    std::string problem;
    const auto address = ParseNetworkAddress(device, problem);
    if (!address) return "not a valid network port: " + problem;
    return address->scheme == NetworkScheme::Rfc2217 ? "network port, RFC 2217"
                                                     : "network port, raw TCP";
}

}  // namespace

const std::vector<PresentPort>& PortTable::Present() const {
    if (!present_) present_ = listPresent ? listPresent() : std::vector<PresentPort>{};
    return *present_;
}

PortTable MachinePortTable(const Settings& settings) {
    PortTable table;
    table.environment = [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str())) return std::string(value);
        return std::nullopt;
    };
    table.iniDevices = settings.PortDevices;
    table.listPresent = [] { return ListPresentPorts(MachinePortRoots()); };
    return table;
}

ResolvedPort ResolvePort(const PortTable& table, std::uint32_t number) {
    ResolvedPort port;
    port.number = number;
    if (number < 1 || number > kHighestPortNumber) return port;
    if (table.environment) {
        if (auto named = table.environment(Sprintf("KASKOM_COM%u", number))) {
            // A bare name such as "ttyUSB0" is a device node, as in KASKOM.INI.
            port.device = named->empty() || named->find('/') != std::string::npos
                              ? std::move(*named)
                              : "/dev/" + *named;
            port.origin = port.device.empty() ? PortOrigin::None : PortOrigin::Environment;
            if (port.device.empty()) port.switchedOffBy = Sprintf("KASKOM_COM%u=", number);
            return port;
        }
    }
    if (const auto line = table.iniDevices.find(number); line != table.iniDevices.end()) {
        port.device = line->second;
        port.origin = port.device.empty() ? PortOrigin::None : PortOrigin::IniFile;
        if (port.device.empty()) port.switchedOffBy = Sprintf("com%u = in KASKOM.INI", number);
        return port;
    }
    const auto& present = table.Present();
    if (number <= present.size()) {
        port.present = present[number - 1];
        port.device = port.present->device;
        port.origin = PortOrigin::Present;
    }
    return port;
}

std::vector<ResolvedPort> KnownPorts(const PortTable& table) {
    std::vector<ResolvedPort> ports;
    for (std::uint32_t number = 1; number <= kHighestPortNumber; ++number) {
        ResolvedPort port = ResolvePort(table, number);
        if (port.origin != PortOrigin::None) ports.push_back(std::move(port));
    }
    return ports;
}

std::string PortListing(const PortTable& table) {
    std::string text;
    for (std::uint32_t number = 1; number <= kHighestPortNumber; ++number) {
        const ResolvedPort port = ResolvePort(table, number);
        if (port.origin == PortOrigin::None) {
            // A name set to nothing switches a port off, which would otherwise pass unseen.
            if (!port.switchedOffBy.empty()) {
                text += Sprintf("COM%-3u (none)  switched off: %s is set but empty\n", number,
                                port.switchedOffBy.c_str());
            }
            continue;
        }
        text += Sprintf("COM%-3u %s  %s", port.number, port.device.c_str(), Origin(port).c_str());
        if (port.present) {
            const std::string details = Details(*port.present);
            if (!details.empty()) text += ": " + details;
        }
        if (IsNetworkDevice(port.device)) text += ": " + NetworkDetails(port.device);
        text += '\n';
    }
    if (text.empty()) {
        return "No serial port is present or named (KASKOM_COMn, comN = DEVICE in "
               "KASKOM.INI).\n";
    }
    return text;
}

}  // namespace kaskom
