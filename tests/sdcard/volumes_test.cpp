/*
 * Tests the drive table and the code that fills it. ParseDriveTable reads semicolon-separated
 * "letter=path[:label]" entries. NextDrive steps through filled slots by 1-based number, and
 * DriveLetter maps numbers to letters; both have range errors. MountedVolumes builds a table from
 * mountinfo text and a by-label link directory. The two helpers read slot letter - 'A' and give
 * "-" for an empty slot or a missing label, so each expectation is a plain string.
 */
#include "sdcard/volumes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/error.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace kaskom {
namespace {

// The index is letter - 'A', so 'A' reads slot 0 and 'Z' slot 25; only uppercase letters are meant
// here.
std::string MountPathOf(const DriveTable& table, char letter) {
    const auto& slot = table[static_cast<std::size_t>(letter - 'A')];
    return slot ? slot->MountPath : "-";
}

// "-" covers both an empty slot and a slot whose Label is unset; H below shows that a trailing ":"
// with nothing after it leaves the label unset.
std::string LabelOf(const DriveTable& table, char letter) {
    const auto& slot = table[static_cast<std::size_t>(letter - 'A')];
    return slot && slot->Label ? *slot->Label : "-";
}

TEST(DriveTableText, LettersPathsAndLabels) {
    // Lowercase "f" fills slot F. "1=", an entry with no "=" (K) and an empty path (J=) each fill
    // no slot, and the second E entry is ignored.
    const DriveTable table = ParseDriveTable(
        "E=/media/x:SHARP1;f=/mnt/a:b:OTHER;G=/mnt/plain;H=/mnt/empty:;"
        "E=/second:LATER;1=/bad:X;K/nolabel;J=");
    EXPECT_EQ(MountPathOf(table, 'E'), "/media/x");
    EXPECT_EQ(LabelOf(table, 'E'), "SHARP1");        // the first entry for a letter wins
    EXPECT_EQ(MountPathOf(table, 'F'), "/mnt/a:b");  // the label follows the last ":"
    EXPECT_EQ(LabelOf(table, 'F'), "OTHER");
    EXPECT_EQ(MountPathOf(table, 'G'), "/mnt/plain");
    EXPECT_EQ(LabelOf(table, 'G'), "-");
    EXPECT_EQ(LabelOf(table, 'H'), "-");
    EXPECT_EQ(MountPathOf(table, 'J'), "-");
    EXPECT_EQ(MountPathOf(table, 'K'), "-");
    // NextDrive returns the number of the next filled slot after n, or 0 when there is none. From
    // 0 the first is E = 5, and from 5 it is F = 6. After H = 8, J and K are empty, so the result
    // is 0.
    EXPECT_EQ(NextDrive(table, 0), 5);
    EXPECT_EQ(NextDrive(table, 5), 6);
    EXPECT_EQ(NextDrive(table, 8), 0);
    EXPECT_EQ(NextDrive(ParseDriveTable(""), 0), 0);
}

// Numbers 0 to 30 are accepted by NextDrive, and 26 and 30 simply find nothing; 31 and -1 raise
// 100/3234. DriveLetter takes 1 to 26; 27 raises 3235 and -1 raises 3236.
TEST(DriveNumbers, RangeChecks) {
    const DriveTable table = ParseDriveTable("A=/a:X;Z=/z:Y");
    EXPECT_EQ(NextDrive(table, 0), 1);
    EXPECT_EQ(NextDrive(table, 1), 26);
    EXPECT_EQ(NextDrive(table, 26), 0);
    EXPECT_EQ(NextDrive(table, 30), 0);
    EXPECT_EQ(DriveLetter(1), 'A');
    EXPECT_EQ(DriveLetter(5), 'E');
    EXPECT_EQ(DriveLetter(26), 'Z');
    using test::FailureOf;
    using test::Raised;
    EXPECT_EQ(FailureOf([&] { NextDrive(table, 31); }), (Raised{100, 3234}));
    EXPECT_EQ(FailureOf([&] { NextDrive(table, -1); }), (Raised{100, 3234}));
    EXPECT_EQ(FailureOf([] { DriveLetter(27); }), (Raised{100, 3235}));
    EXPECT_EQ(FailureOf([] { DriveLetter(-1); }), (Raised{100, 3236}));
}

// A fake /dev/disk/by-label: links named after labels pointing at device nodes (plain
// files here), matched with the mount sources of a mountinfo text.
class MountedVolumesTest : public ::testing::Test {
  protected:
    void Device(const std::string& name, const std::string& linkName) {
        std::filesystem::create_directories(dir / "dev");
        std::filesystem::create_directories(dir / "by-label");
        test::WriteFile(dir / "dev" / name, "");
        std::filesystem::create_symlink("../dev/" + name, dir / "by-label" / linkName);
    }
    // Builds one mountinfo line: mount id, parent 1, device 250:id, root, mount point, options,
    // one optional field, the "-" separator, filesystem type, the fake device path as mount
    // source, and super options.
    std::string Line(int id, const std::string& root, const std::string& mountPath,
                     const std::string& fsType, const std::string& device) {
        return std::to_string(id) + " 1 250:" + std::to_string(id) + " " + root + " " + mountPath +
               " rw,relatime shared:1 - " + fsType + " " + (dir / "dev" / device).string() +
               " rw\n";
    }
    DriveTable Table(const std::string& mountinfo) {
        return MountedVolumes(mountinfo, (dir / "by-label").string());
    }

    test::TempDir dir;
};

// The link name's "\x20" and mountinfo's "\040" both decode to a space. Drives are ordered by
// mount path, so "MY CARD" gets A and SHARP1 gets B. The proc line and the garbage line are
// skipped.
TEST_F(MountedVolumesTest, LabelledRootMountsSortedByPath) {
    Device("sdb1", "SHARP1");
    Device("sdc1", "MY\\x20CARD");
    Device("sdd1", "DVD");
    Device("sde1", "BIND");
    const std::string mountinfo = "21 27 0:20 / /proc rw,relatime - proc proc rw\n" +
                                  Line(30, "/", "/media/user/SHARP1", "vfat", "sdb1") +
                                  Line(31, "/", "/media/user/MY\\040CARD", "exfat", "sdc1") +
                                  Line(32, "/", "/media/cdrom", "iso9660", "sdd1") +
                                  Line(33, "/sub", "/mnt/bind", "ext4", "sde1") +
                                  Line(34, "/", "/mnt/data", "ext4", "unlabelled") +
                                  Line(35, "/", "/zz/again", "vfat", "sdb1") + "garbage line\n";
    const DriveTable table = Table(mountinfo);
    EXPECT_EQ(MountPathOf(table, 'A'), "/media/user/MY CARD");
    EXPECT_EQ(LabelOf(table, 'A'), "MY CARD");
    EXPECT_EQ(MountPathOf(table, 'B'), "/media/user/SHARP1");
    EXPECT_EQ(LabelOf(table, 'B'), "SHARP1");
    // Only A and B are filled. The iso9660 disc, the mount whose root is /sub, the device with no
    // label link and the second mount of sdb1 each add no drive.
    EXPECT_EQ(NextDrive(table, 2), 0);  // optical disc, bind mount, unlabelled, second mount
}

// Thirty labelled mounts, but only the first 26 in path order, /m/100 to /m/125, fill A to Z; the
// other four are dropped.
TEST_F(MountedVolumesTest, AtMostTwentySixDrives) {
    std::string mountinfo;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "d" + std::to_string(i);
        Device(name, "L" + name);
        mountinfo += Line(100 + i, "/", "/m/" + std::to_string(100 + i), "vfat", name);
    }
    const DriveTable table = Table(mountinfo);
    EXPECT_EQ(MountPathOf(table, 'A'), "/m/100");
    EXPECT_EQ(MountPathOf(table, 'Z'), "/m/125");
}

// No Device call means no by-label directory exists; the result is an empty table, not an error.
TEST_F(MountedVolumesTest, NoLabelDirectoryMeansNoDrives) {
    EXPECT_EQ(NextDrive(Table(Line(30, "/", "/media/x", "vfat", "sdb1")), 0), 0);
}

}  // namespace
}  // namespace kaskom
