// The map a program start builds from its settings file and the mounts file.
#include "platform/drive_map.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class ProgramDriveMap : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = drives.base() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string root(const platform::DriveMap& m, char letter) {
        return m.hostRoot(letter).value_or("-");
    }

    testsupport::TempDrives drives;
};

TEST_F(ProgramDriveMap, SectionFirstThenVolumesFromDInMountPointOrder) {
    const auto ini =
        write("prog.ini", "[Other]\r\nD=/nope\r\n[drives]\r\nE = /srv/data\r\nc=/home/u\r\n"
                          "x:=relative\r\nF:=\"/media/named\"\r\nbad=/x\r\n");
    const auto mounts = write("mounts", "/dev/sda1 / ext4 rw 0 0\n"
                                        "proc /proc proc rw 0 0\n"
                                        "/dev/sdd1 /run/media/u/CAM exfat rw 0 0\n"
                                        "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
                                        "/dev/sdb1 /media/u/USB\\040STICK vfat rw 0 0\n"
                                        "/dev/sdb1 /media/u/USB\\040STICK vfat rw 0 0\n"
                                        "/dev/sdf1 /media/named ext4 rw 0 0\n"
                                        "tmpfs /media tmpfs rw 0 0\n"
                                        "/dev/sde1 /srv/data ext4 rw 0 0\n"
                                        "/dev/sdg1 /mediax/y ext4 rw 0 0\n");
    const auto m = platform::DriveMap::forProgram(ini, mounts);
    EXPECT_EQ(root(m, 'C'), "/home/u");
    EXPECT_EQ(root(m, 'E'), "/srv/data");
    EXPECT_EQ(root(m, 'F'), "/media/named");
    EXPECT_EQ(root(m, 'D'), "/media/u/USB STICK");
    EXPECT_EQ(root(m, 'G'), "/mnt/backup");
    EXPECT_EQ(root(m, 'H'), "/run/media/u/CAM");
    EXPECT_EQ(root(m, 'I'), "-");
    EXPECT_EQ(root(m, 'X'), "-"); // a relative host folder maps nothing
    EXPECT_EQ(m.windowsPathOf("/media/u/USB STICK/Photos").value_or(""), "D:\\Photos");
}

TEST_F(ProgramDriveMap, WithoutSettingsCIsTheHostRoot) {
    const auto mounts = write("mounts", "/dev/sdb1 /media/usb vfat rw 0 0\n");
    const auto m = platform::DriveMap::forProgram(drives.base() + "/missing.ini", mounts);
    EXPECT_EQ(root(m, 'C'), "/");
    EXPECT_EQ(root(m, 'D'), "/media/usb");
    const auto none =
        platform::DriveMap::forProgram(drives.base() + "/missing.ini", drives.base() + "/nomounts");
    EXPECT_EQ(root(none, 'C'), "/");
    EXPECT_EQ(root(none, 'D'), "-");
}

TEST_F(ProgramDriveMap, VolumesStopAtZ) {
    std::string mounts;
    for (int i = 0; i < 30; ++i)
        mounts += "/dev/x /mnt/v" + std::to_string(100 + i) + " ext4 rw 0 0\n";
    const auto m =
        platform::DriveMap::forProgram(drives.base() + "/missing.ini", write("mounts", mounts));
    EXPECT_EQ(root(m, 'D'), "/mnt/v100");
    EXPECT_EQ(root(m, 'Z'), "/mnt/v122");
}

} // namespace
