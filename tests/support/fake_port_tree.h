// FakePortTree: a sysfs and /dev tree under a temporary directory, in the shape the kernel
// and udev give them, for tests of the serial port listing (KASKOM_SYS_ROOT and
// KASKOM_DEV_ROOT point the program at it).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kaskom::test {

class FakePortTree {
  public:
    explicit FakePortTree(std::filesystem::path root);

    std::string SysRoot() const { return (root_ / "sys").string(); }
    std::string DevRoot() const { return (root_ / "dev").string(); }

    /// A "ttyS" line of the 8250 driver; `uartType` 0 is a placeholder without a UART.
    void AddUart(std::string_view name, int uartType);
    /// A tty of a USB adapter below the USB device "usb1/<usbPath>" with its strings; a
    /// `stableName` adds /dev/serial/by-id/<stableName>.
    void AddUsb(std::string_view name, std::string_view usbPath, std::string_view maker,
                std::string_view model, std::string_view serial, std::string_view stableName);
    /// A tty with only a class entry (and a device node unless `withNode` is off).
    void AddPlain(std::string_view name, bool withNode = true);

  private:
    std::filesystem::path TtyDir(std::string_view name) const;
    void AddNode(std::string_view name) const;

    std::filesystem::path root_;
};

}  // namespace kaskom::test
