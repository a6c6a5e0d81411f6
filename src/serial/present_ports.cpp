/*
 * Lists the serial ports present on the machine by scanning sysfs's tty class under roots.sys for
 * names of five families, keeping a ttyS line only when a UART stands behind it, and ordering the
 * ports by family, then number. Each candidate whose node also exists under roots.dev gets the
 * maker, model and serial of a USB adapter found by climbing from its sysfs device, and the
 * /dev/serial by-id and by-path links that resolve to the same device. File system errors go into
 * error codes, so an unreadable or missing directory yields fewer ports, never an exception.
 */
#include "serial/present_ports.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/file_system.h"

namespace kaskom {
namespace {

namespace fs = std::filesystem;

/// Families of serial ports in the order they are numbered.
constexpr std::array<std::string_view, 5> kFamilies = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA",
                                                       "rfcomm"};
/// How far above the tty's device the USB device may sit (interface, usb-serial port).
constexpr int kUsbSearchDepth = 4;
/// A sysfs attribute is one page at most.
constexpr std::size_t kAttributeBytes = 4096;

/// The first line of a sysfs attribute (a page at most), without trailing blanks.
std::string ReadAttribute(const fs::path& file) {
    // Any failure to open or read gives an empty string, which callers take as an absent
    // attribute.
    const FileDescriptor fd = OpenFile(file.string(), O_RDONLY);
    if (!fd) return {};
    std::array<char, kAttributeBytes> buffer{};
    const ssize_t n = ReadNext(fd.Get(), buffer);
    if (n <= 0) return {};
    std::string text(buffer.data(), static_cast<std::size_t>(n));
    // Without a newline find returns npos, and the min makes the erase remove nothing.
    text.erase(std::min(text.find('\n'), text.size()));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

/// The number after the family prefix, when `name` is the prefix and digits only.
std::optional<unsigned long> NumberAfter(std::string_view name, std::string_view family) {
    // A name that is the prefix alone, such as "ttyS", has no number and is rejected.
    if (!name.starts_with(family) || name.size() == family.size()) return std::nullopt;
    const std::string_view digits = name.substr(family.size());
    // At most six digits keeps strtoul far from overflow: "ttyUSB12" gives 12, "ttyUSB1a" gives
    // nothing.
    if (digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::strtoul(std::string(digits).c_str(), nullptr, 10);
}

/// A "ttyS" line has a UART behind it when sysfs gives it a device and a port type other
/// than 0 (PORT_UNKNOWN); the others are present whenever sysfs lists them.
bool HasHardware(const fs::path& ttyDir, std::string_view family) {
    if (family != "ttyS") return true;
    std::error_code error;
    // A failing check counts as no device.
    if (!fs::exists(ttyDir / "device", error)) return false;
    const std::string type = ReadAttribute(ttyDir / "type");
    return !type.empty() && type != "0";
}

void AddUsbDetails(const fs::path& ttyDir, PresentPort& port) {
    std::error_code error;
    // Resolving the link gives the real sysfs path, so parent_path climbs the real device
    // hierarchy; on failure the port keeps no USB details.
    fs::path dir = fs::canonical(ttyDir / "device", error);
    if (error) return;
    // The device itself and up to three of its parents are tried; the first that has idVendor is
    // taken as the USB device.
    for (int depth = 0; depth < kUsbSearchDepth && !dir.empty(); ++depth, dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", error)) continue;
        port.maker = ReadAttribute(dir / "manufacturer");
        port.model = ReadAttribute(dir / "product");
        // Without a product string the model becomes the vendor and product ids, "vendor:product".
        if (port.model.empty()) {
            port.model = ReadAttribute(dir / "idVendor") + ":" + ReadAttribute(dir / "idProduct");
        }
        port.serial = ReadAttribute(dir / "serial");
        return;
    }
}

/// The links of /dev/serial/`kind` (by-id, by-path) by the device they lead to.
std::vector<std::pair<fs::path, std::string>> StableNames(const PortRoots& roots,
                                                          std::string_view kind) {
    std::vector<std::pair<fs::path, std::string>> names;
    std::error_code error;
    const fs::path links = fs::path(roots.dev) / "serial" / kind;
    // increment(error) ends the loop at the first error instead of throwing; a missing by-id
    // directory gives an empty list.
    for (fs::directory_iterator it(links, error), end; !error && it != end; it.increment(error)) {
        std::error_code targetError;
        const fs::path target = fs::canonical(it->path(), targetError);
        // A link whose target cannot be resolved is skipped.
        if (!targetError) names.emplace_back(target, it->path().string());
    }
    // Sorted by target, then link, so the first link found for a device is the lowest by name,
    // whatever the directory order.
    std::sort(names.begin(), names.end());
    return names;
}

struct Candidate {
    std::size_t family;
    unsigned long number;
    std::string name;
};

std::vector<Candidate> SerialTtys(const PortRoots& roots) {
    std::vector<Candidate> found;
    std::error_code error;
    const fs::path ttyClass = fs::path(roots.sys) / "class" / "tty";
    for (fs::directory_iterator it(ttyClass, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The rest of the name must be digits only, so one name matches at most one family.
        for (std::size_t family = 0; family < kFamilies.size(); ++family) {
            const auto number = NumberAfter(name, kFamilies[family]);
            if (!number || !HasHardware(it->path(), kFamilies[family])) continue;
            found.push_back({family, *number, name});
        }
    }
    // Numbers compare as numbers: ttyS2 comes before ttyS10, and every ttyS before any ttyUSB.
    // This order is the one the n-th present port follows.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.family != b.family ? a.family < b.family : a.number < b.number;
    });
    return found;
}

}  // namespace

PortRoots MachinePortRoots() {
    PortRoots roots;
    // An empty variable counts as unset, as does one not set at all.
    if (const char* sys = std::getenv("KASKOM_SYS_ROOT"); sys != nullptr && *sys != '\0') {
        roots.sys = sys;
    }
    if (const char* dev = std::getenv("KASKOM_DEV_ROOT"); dev != nullptr && *dev != '\0') {
        roots.dev = dev;
    }
    return roots;
}

std::vector<PresentPort> ListPresentPorts(const PortRoots& roots) {
    std::vector<PresentPort> ports;
    const auto stableNames = StableNames(roots, "by-id");
    const auto pathNames = StableNames(roots, "by-path");
    for (const Candidate& candidate : SerialTtys(roots)) {
        PresentPort port;
        port.name = candidate.name;
        port.device = (fs::path(roots.dev) / candidate.name).string();
        std::error_code error;
        // A tty that sysfs lists but that has no node under roots.dev is left out.
        if (!fs::exists(port.device, error)) continue;
        AddUsbDetails(fs::path(roots.sys) / "class" / "tty" / candidate.name, port);
        // When the node cannot be resolved, error stays set and both loops below match nothing, so
        // the port has no stable names.
        const fs::path real = fs::canonical(port.device, error);
        for (const auto& [target, link] : stableNames) {
            if (error || target != real) continue;
            port.stableName = link;
            break;
        }
        for (const auto& [target, link] : pathNames) {
            if (error || target != real) continue;
            port.pathName = link;
            break;
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace kaskom
