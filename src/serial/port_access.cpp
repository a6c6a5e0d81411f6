/*
 * Turns a failed open of a serial device into an error a person can act on. PortAccessAdvice reads
 * the device's group and mode with stat and compares that group with the groups the process holds
 * and with the group database's member list, to tell whether the user must join the group, log in
 * again, or needs a udev rule for the device. RaisePortNotOpened names the port from the
 * OpenableLine, prefers the port's own problem text over errno when there is one, and raises.
 */
#include "serial/port_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/session.h"
#include "core/text_format.h"
#include "serial/openable_line.h"

namespace kaskom {
namespace {

/// The name of a group, its number when the group database has none.
std::string GroupName(gid_t gid) {
    if (const group* entry = ::getgrgid(gid)) return entry->gr_name;
    return std::to_string(gid);
}

/// True when the group database lists this process's user as a member of `gid`.
bool ListedAsMember(gid_t gid) {
    // A null from either lookup, or a group without a member list, counts as not listed; only
    // names in gr_mem are compared.
    const passwd* user = ::getpwuid(::geteuid());
    const group* entry = ::getgrgid(gid);
    if (user == nullptr || entry == nullptr || entry->gr_mem == nullptr) return false;
    for (char** member = entry->gr_mem; *member != nullptr; ++member) {
        if (std::strcmp(*member, user->pw_name) == 0) return true;
    }
    return false;
}

std::string JoinGroup(const std::string& group) {
    return Sprintf(
        "the user is not a member of the group \"%s\" that may use the port: "
        "sudo usermod -aG %s $USER, then log in again",
        group.c_str(), group.c_str());
}

}  // namespace

std::string PortAccessAdvice(const std::string& device, int error, std::span<const gid_t> groups) {
    if (error == EBUSY) {
        return Sprintf("another program holds the port exclusively (fuser -v %s shows which)",
                       device.c_str());
    }
    if (error != EACCES && error != EPERM) return {};
    struct stat st {};
    // Without stat the device's group is unknown, so the advice names the common "dialout".
    if (::stat(device.c_str(), &st) != 0) return JoinGroup("dialout");
    const std::string group = GroupName(st.st_gid);
    // Both group bits are needed: a device of mode 0600 gets this advice whatever groups the user
    // holds.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
        return Sprintf(
            "%s lets no group read and write it (mode %04o): a udev rule must give it "
            "to a group such as \"dialout\"",
            device.c_str(), static_cast<unsigned>(st.st_mode & 07777));
    }
    // The process already holds the device's group, so membership is not the cause and there is no
    // advice.
    if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()) return {};
    // Listed in the database but not held by this process: the membership came after this login
    // began.
    if (ListedAsMember(st.st_gid)) {
        return Sprintf(
            "the user was added to the group \"%s\", but this login does not have it "
            "yet: log in again",
            group.c_str());
    }
    return JoinGroup(group);
}

std::string PortAccessAdvice(const std::string& device, int error) {
    // getgroups(0, nullptr) gives the count, and a failure (-1) becomes 0; one spare slot covers a
    // group added between the two calls. With 3 groups the vector has 4 slots, 3 are filled, the
    // resize keeps 3, and the effective group makes 4.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
    const int count = ::getgroups(static_cast<int>(groups.size() - 1), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    groups.push_back(::getegid());
    return PortAccessAdvice(device, error, groups);
}

void RaisePortNotOpened(const Session& session, const OpenableLine& port, std::uint32_t code,
                        std::uint32_t place) {
    // errno is saved first, because the calls below (device lookups, Sprintf, stat) may change it
    // before RaiseSystemError reads it; it is restored just before.
    const int error = errno;
    const std::string device = port.DevicePath();
    std::string subject = Sprintf("COM%u", session.settings.PortNumber);
    const std::string switchedOffBy = port.SwitchedOffBy();
    if (!device.empty()) {
        subject += " " + device;
    } else if (!switchedOffBy.empty()) {
        subject += " (switched off by " + switchedOffBy + ")";
    } else {
        subject += " (no device named and none present)";
    }
    // Only a named device can be examined for permissions.
    std::string advice = device.empty() ? std::string() : PortAccessAdvice(device, error);
    const std::string problem = port.OpenProblem();
    if (!problem.empty()) {  // a network port's own reason: errno does not tell it
        subject += ": " + problem;
        RaiseError(code, place, std::move(subject), std::move(advice));
    }
    if (device.empty()) RaiseError(code, place, std::move(subject));  // nothing was opened
    errno = error;
    RaiseSystemError(code, place, std::move(subject), std::move(advice));
}

}  // namespace kaskom
