// PortAccessAdvice: what a person can do when a serial port refuses to open for lack of
// permission.
//
// Serial devices belong to a group (Debian and Ubuntu: "dialout") whose members may read
// and write them; a user outside it gets "Permission denied". The advice names the device's
// own group, read from the device, and the command that adds the user to it. It says so
// when the user was added but this login does not carry the group yet, and when the device
// lets no group open it at all. Nothing here raises.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace kaskom {

struct Session;
class OpenableLine;

/// The advice for a failed open of `device` with `error` (errno): empty unless the error is
/// EACCES or EPERM. `groups` are the groups the process holds.
std::string PortAccessAdvice(const std::string& device, int error, std::span<const gid_t> groups);

/// The same for this process's groups.
std::string PortAccessAdvice(const std::string& device, int error);

/// Raises `code`/`place` for a port whose OpenPort just failed (errno tells why), naming it
/// ("COM1 /dev/ttyUSB0") with the advice above.
[[noreturn]] void RaisePortNotOpened(const Session& session, const OpenableLine& port,
                                     std::uint32_t code, std::uint32_t place);

}  // namespace kaskom
