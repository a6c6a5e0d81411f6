/*
 * Builds a fake sysfs and /dev layout under a root directory. The constructor makes sys/class/tty
 * and dev. Each Add method then creates a class entry through TtyDir, a device link where the kind
 * of port needs one, and, through AddNode, an empty regular file standing for the device node.
 * UART entries all link to one shared serial8250 platform directory. USB entries sit below an
 * interface directory named after the USB path and can get a by-id link. Adding the same name
 * twice makes create_symlink throw, because the link already exists.
 */
#include "support/fake_port_tree.h"

#include "support/temp_dir.h"

namespace kaskom::test {

namespace fs = std::filesystem;

FakePortTree::FakePortTree(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_ / "sys" / "class" / "tty");
    fs::create_directories(root_ / "dev");
}

fs::path FakePortTree::TtyDir(std::string_view name) const {
    const fs::path dir = root_ / "sys" / "class" / "tty" / name;
    fs::create_directories(dir);
    return dir;
}

void FakePortTree::AddNode(std::string_view name) const {
    WriteFile(root_ / "dev" / name, "");
}

void FakePortTree::AddUart(std::string_view name, int uartType) {
    const fs::path platform = root_ / "sys" / "devices" / "platform" / "serial8250";
    fs::create_directories(platform);
    const fs::path tty = TtyDir(name);
    fs::create_symlink(platform, tty / "device");
    WriteFile(tty / "type", std::to_string(uartType) + "\n");
    AddNode(name);
}

void FakePortTree::AddUsb(std::string_view name, std::string_view usbPath, std::string_view maker,
                          std::string_view model, std::string_view serial,
                          std::string_view stableName) {
    const fs::path usb = root_ / "sys" / "devices" / "usb1" / usbPath;
    const fs::path port = usb / (std::string(usbPath) + ":1.0") / name;
    fs::create_directories(port);
    // The vendor and product ids are the same for every adapter; only the optional strings differ
    // from call to call.
    WriteFile(usb / "idVendor", "0403\n");
    WriteFile(usb / "idProduct", "6001\n");
    if (!maker.empty()) WriteFile(usb / "manufacturer", std::string(maker) + "\n");
    if (!model.empty()) WriteFile(usb / "product", std::string(model) + "\n");
    if (!serial.empty()) WriteFile(usb / "serial", std::string(serial) + "\n");
    fs::create_symlink(port, TtyDir(name) / "device");
    AddNode(name);
    if (stableName.empty()) return;
    const fs::path byId = root_ / "dev" / "serial" / "by-id";
    fs::create_directories(byId);
    // The target is relative to dev/serial/by-id, so the link for ttyUSB0 resolves to dev/ttyUSB0
    // inside the fake tree and not in the real /dev.
    fs::create_symlink(fs::path("../..") / name, byId / stableName);
}

void FakePortTree::AddPlain(std::string_view name, bool withNode) {
    TtyDir(name);
    if (withNode) AddNode(name);
}

}  // namespace kaskom::test
