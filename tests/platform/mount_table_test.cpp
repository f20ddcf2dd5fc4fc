// Reading the host's mount table: mountinfo lines and the volumes' UUIDs.
#include "platform/drive_letters_store.h"
#include "platform/mount_table.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Checks how mount table text becomes entries, which mounts stay visible, and which key a volume
// gets for its drive letter. parseMountInfo turns lines into entries and visibleMounts drops the
// covered ones; ProcMountTable::read also fills in UUIDs from a folder of links, and volumeKey
// builds the key from such an entry. The inputs are fixed text or files in a temporary folder,
// except for one test on the process's own table. The last test stores keys in a letter file and
// loads them back.
TEST(MountInfo, FieldsOptionalTagsAndEscapes) {
    // Octal escapes stand for characters that would break the fields: \040 is a space, \134 a
    // backslash, \012 a newline. The tags before the lone "-" vary in number, from none to the two
    // on the vfat line, so the later fields are found from the separator.
    const auto entries = platform::parseMountInfo(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "36 35 8:17 / /media/u/USB\\040STICK rw,nosuid shared:7 master:1 - vfat /dev/sdb1 rw\n"
        "37 35 8:18 /photos /mnt/part//./ rw - ext4 /dev/sdc1 rw\n"
        "38 35 0:50 / /media/odd\\134name\\012x rw - tmpfs tmp\\040fs rw\n"
        "broken line\n"
        "39 35 8:1 / relative rw - ext4 /dev/sda1 rw\n"
        "40 35 8:1 / /no/separator rw ext4 /dev/sda1 rw\n");
    // Seven lines give four entries: the broken line, the relative mount point and the line
    // without a separator are dropped, and the rest still count.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].mountPoint, "/media/u/USB STICK");
    EXPECT_EQ(entries[1].deviceNumber, "8:17");
    EXPECT_EQ(entries[1].fsType, "vfat");
    EXPECT_EQ(entries[1].source, "/dev/sdb1");
    EXPECT_EQ(entries[1].root, "/");
    // The "//./" tail is cleaned away, so a mount point has one spelling.
    EXPECT_EQ(entries[2].mountPoint, "/mnt/part");
    EXPECT_EQ(entries[2].root, "/photos");
    EXPECT_EQ(entries[3].mountPoint, "/media/odd\\name\nx");
    EXPECT_EQ(entries[3].source, "tmp fs");
}

// A mount covered by a later one shows another file system at its mount point: no letter may
// lead there.
TEST(MountInfo, MountsCoveredByLaterOnesAreHidden) {
    // The second number is the parent mount's id. Mount 31 on /mnt hides 30 below it, while 32 has
    // 31 as its parent and so stays in view. Mount 34 lies on 33 at the same point, and only the
    // later one is seen.
    const auto entries =
        platform::parseMountInfo("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 "30 20 8:17 / /mnt/old rw - ext4 /dev/sdb1 rw\n"
                                 "31 20 0:40 / /mnt rw - tmpfs tmpfs rw\n"
                                 "32 31 8:33 / /mnt/new rw - ext4 /dev/sdc1 rw\n"
                                 "33 20 8:49 / /media/x rw - ext4 /dev/sdd1 rw\n"
                                 "34 33 8:50 / /media/x rw - ext4 /dev/sdd2 rw\n"
                                 "35 20 8:65 / /media/y/z rw - ext4 /dev/sde1 rw\n");
    std::vector<std::string> seen;
    for (const auto& e : platform::visibleMounts(entries))
        seen.push_back(e.mountPoint + " " + e.source);
    EXPECT_EQ(seen, (std::vector<std::string>{"/ /dev/sda1", "/mnt tmpfs", "/mnt/new /dev/sdc1",
                                              "/media/x /dev/sdd2", "/media/y/z /dev/sde1"}));
}

TEST(MountInfo, VolumeMountPoints) {
    // /mnt counts itself, while /media and /run/media count only for folders below them; /mediax
    // and /mntx show that whole path components are compared.
    for (const char* yes : {"/media/u/x", "/media/x", "/run/media/u/x", "/mnt", "/mnt/x"})
        EXPECT_TRUE(platform::isVolumeMountPoint(yes)) << yes;
    for (const char* no : {"/media", "/run/media", "/mediax/y", "/", "/srv/mnt/x", "/mntx"})
        EXPECT_FALSE(platform::isVolumeMountPoint(no)) << no;
}

TEST(MountInfo, UuidFromTheByUuidLinkOfTheSourceDevice) {
    testsupport::TempDrives drives;
    namespace fs = std::filesystem;
    const std::string base = drives.base();
    fs::create_directories(base + "/dev/by-uuid");
    // Plain empty files stand in for the devices, as the match needs only the path a link leads
    // to.
    std::ofstream(base + "/dev/sdb1") << "";
    std::ofstream(base + "/dev/sdc1") << "";
    // The link is relative to its own folder, so it must be resolved from there to equal the
    // source path base/dev/sdb1.
    fs::create_symlink("../sdb1", base + "/dev/by-uuid/1234-ABCD");
    std::ofstream(base + "/mountinfo")
        << "22 28 0:21 / / rw - ext4 " << base << "/dev/sdc1 rw\n"
        << "36 35 8:17 / /media/usb rw - vfat " << base << "/dev/sdb1 rw\n"
        << "37 35 8:33 / /media/other rw - vfat " << base << "/dev/sdc1 rw\n";
    platform::ProcMountTable table(base + "/mountinfo", base + "/dev/by-uuid");
    const auto entries = table.read();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[1].uuid, "1234-ABCD");
    EXPECT_EQ(platform::volumeKey((*entries)[1]), "uuid:1234-ABCD");
    EXPECT_EQ((*entries)[2].uuid, "");
    // Without a UUID the key falls back to the mount point.
    EXPECT_EQ(platform::volumeKey((*entries)[2]), "mount:/media/other");

    platform::ProcMountTable missing(base + "/nothing", base + "/dev/by-uuid");
    // An unreadable table gives no value, which a caller can tell from a table with no mounts.
    EXPECT_FALSE(missing.read().has_value());
}

TEST(MountInfo, TheProcessTableReads) {
    platform::ProcMountTable table;
    const auto entries = table.read();
    ASSERT_TRUE(entries.has_value());
    bool root = false;
    for (const auto& e : *entries)
        root = root || e.mountPoint == "/";
    EXPECT_TRUE(root);
}

TEST(DriveLetterStoreFile, KeysWithControlCharactersRoundTrip) {
    testsupport::TempDrives drives;
    const platform::DriveLetterStore store(drives.base() + "/letters.txt");
    platform::LetterReservations letters;
    const auto result = store.update(
        [](platform::LetterReservations& l) {
            // A mount point may hold a newline or a backslash, as the escapes above show, so a key
            // made from one must survive the file unchanged.
            l['D'] = "mount:/media/a\nb\\c";
            l['E'] = "uuid:X";
            return true;
        },
        letters);
    ASSERT_TRUE(platform::succeeded(result.error));
    // A fresh map, so that equality proves what the file holds.
    platform::LetterReservations again;
    std::string problem;
    ASSERT_TRUE(platform::succeeded(store.load(again, problem))) << problem;
    EXPECT_EQ(again, letters);
    EXPECT_EQ(again['D'], "mount:/media/a\nb\\c");
}

} // namespace
