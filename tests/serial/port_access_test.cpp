/*
 * Checks the advice PortAccessAdvice gives when opening a device fails, with an empty file in a
 * temporary directory as the device. The fixture reads that file's group through stat, so every
 * expected text is built from whatever group the test run creates files with. The third argument
 * is the list of group ids the user belongs to, and chmod picks which case the advice takes.
 */
#include "serial/port_access.h"

#include <grp.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kaskom {
namespace {

class PortAccessTest : public ::testing::Test {
  protected:
    PortAccessTest() {
        dir.Write("ttyUSB0", "");
        device = (dir / "ttyUSB0").string();
        struct stat st {};
        ::stat(device.c_str(), &st);
        gid = st.st_gid;
        const group* entry = ::getgrgid(gid);
        // getgrgid can find no entry for the gid, as in some containers; the expected text then
        // uses the number.
        groupName = entry != nullptr ? entry->gr_name : std::to_string(gid);
    }

    test::TempDir dir;
    std::string device;
    gid_t gid = 0;
    std::string groupName;
};

TEST_F(PortAccessTest, NamesTheDevicesGroupForAUserOutsideIt) {
    ::chmod(device.c_str(), 0660);
    const std::vector<gid_t> none = {};
    // Both errors are a refused open here, so each must give the same group advice.
    for (const int error : {EACCES, EPERM}) {
        const std::string advice = PortAccessAdvice(device, error, none);
        EXPECT_NE(advice.find("not a member of the group \"" + groupName + "\""), std::string::npos)
            << advice;
        EXPECT_NE(advice.find("sudo usermod -aG " + groupName + " $USER"), std::string::npos);
    }
}

TEST_F(PortAccessTest, NoAdviceForAMemberOrAnotherReason) {
    ::chmod(device.c_str(), 0660);
    const std::vector<gid_t> member = {gid};
    EXPECT_EQ(PortAccessAdvice(device, EACCES, member), "");
    EXPECT_EQ(PortAccessAdvice(device, EBUSY, std::vector<gid_t>{}),
              "another program holds the port exclusively (fuser -v " + device + " shows which)");
    EXPECT_EQ(PortAccessAdvice(device, ENOENT, std::vector<gid_t>{}), "");
}

TEST_F(PortAccessTest, ADeviceNoGroupMayOpenSaysSo) {
    ::chmod(device.c_str(), 0600);
    const std::string advice = PortAccessAdvice(device, EACCES, std::vector<gid_t>{});
    EXPECT_NE(advice.find("lets no group read and write it (mode 0600)"), std::string::npos)
        << advice;
}

TEST_F(PortAccessTest, AnUnreadableDeviceFallsBackToDialout) {
    // No file exists at this path, so stat fails and no group can be read; the advice then names
    // dialout.
    const std::string advice =
        PortAccessAdvice((dir / "missing").string(), EACCES, std::vector<gid_t>{});
    EXPECT_NE(advice.find("sudo usermod -aG dialout $USER"), std::string::npos) << advice;
}

}  // namespace
}  // namespace kaskom
