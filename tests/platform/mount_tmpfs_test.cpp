// A real mount and unmount, seen through the process's own mount table. Runs in a private mount
// namespace (nothing reaches the host's mounts) and is skipped where the machine does not allow
// one.
#include "platform/folder_handle.h"
#include "platform/mount_watcher.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

TEST(RealMount, ATmpfsUnderMntArrivesAndGoes) {
    // Before any thread exists: a private copy of the mount table, with /mnt a fresh tmpfs.
    if (::unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no private mount namespace here";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("vektest", "/mnt", "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting is not allowed here";
    ASSERT_EQ(::mkdir("/mnt/stick", 0755), 0);

    testsupport::TempDrives drives;
    std::mutex lock;
    std::condition_variable heard;
    std::vector<std::pair<platform::DeviceEvent, std::uint32_t>> events;
    platform::MountWatcher watcher(std::make_shared<platform::ProcMountTable>(),
                                   platform::readDrivesSection("/nonexistent"),
                                   platform::DriveLetterStore(drives.base() + "/letters.txt"));
    (void)watcher.installProgramMap();
    const auto before = watcher.volumes();
    ASSERT_FALSE(before.empty()); // at least /mnt itself
    (void)watcher.subscribe([&](platform::DeviceEvent e, std::uint32_t mask) {
        std::lock_guard<std::mutex> l(lock);
        events.emplace_back(e, mask);
        heard.notify_all();
    });
    watcher.start();
    auto waitFor = [&](std::size_t n) {
        std::unique_lock<std::mutex> l(lock);
        return heard.wait_for(l, std::chrono::seconds(10), [&] { return events.size() >= n; });
    };

    ASSERT_EQ(::mount("vekstick", "/mnt/stick", "tmpfs", 0, "size=1m"), 0);
    ASSERT_TRUE(waitFor(1));
    const auto letter = platform::drives().windowsPathOf("/mnt/stick");
    ASSERT_TRUE(letter.has_value());
    EXPECT_EQ(*letter, std::string(1, (*letter)[0]) + ":\\"); // the stick's own drive
    EXPECT_EQ(before.count((*letter)[0]), 0u);
    const std::uint32_t bit = platform::unitMaskBit((*letter)[0]);
    EXPECT_EQ(events[0], std::make_pair(platform::DeviceEvent::Arrival, bit));

    ASSERT_EQ(::umount("/mnt/stick"), 0);
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(events[1], std::make_pair(platform::DeviceEvent::RemoveComplete, bit));
    EXPECT_FALSE(platform::drives().isMapped((*letter)[0]));
    watcher.stop();
}

// A walk's one look at a child, and the open of it, tell another mount (a tmpfs, and a bind
// mount of a folder of the same file system) from a plain folder.
TEST(RealMount, LookAndOpenTellAMountedChild) {
    if (::unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "no private mount namespace here";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "mounting is not allowed here";
    testsupport::TempDrives drives;
    drives.addDrive('D');
    drives.makeTree("D:\\", {"t\\plain\\", "t\\tmp\\", "t\\bound\\", "elsewhere\\x\\"});
    if (::mount("vektest", drives.host("D:\\t\\tmp").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting is not allowed here";
    ASSERT_EQ(::mount(drives.host("D:\\elsewhere").c_str(), drives.host("D:\\t\\bound").c_str(),
                      nullptr, MS_BIND, nullptr),
              0);
    platform::FolderHandle t;
    ASSERT_EQ(platform::FolderHandle::open("D:\\t", t), platform::WinError::Success);
    for (const auto& [name, mounted] :
         {std::pair{"plain", false}, std::pair{"tmp", true}, std::pair{"bound", true}}) {
        const platform::ChildLook look = t.lookAtChild(name);
        EXPECT_TRUE(look.attr.isDirectory()) << name;
        EXPECT_EQ(look.mountPoint, mounted) << name;
        bool viaIsMountPoint = !mounted;
        ASSERT_EQ(t.childIsMountPoint(name, viaIsMountPoint), platform::WinError::Success);
        EXPECT_EQ(viaIsMountPoint, mounted) << name;
        platform::FolderHandle child;
        bool otherMount = !mounted;
        ASSERT_EQ(t.openChild(name, child, &otherMount), platform::WinError::Success) << name;
        EXPECT_EQ(otherMount, mounted) << name;
    }
    // The mounted folder is opened all the same: the one mounted there, not the one it covers.
    platform::FolderHandle bound;
    bool otherMount = false;
    ASSERT_EQ(t.openChild("bound", bound, &otherMount), platform::WinError::Success);
    platform::FolderListing listing(bound);
    platform::DirEntry entry;
    ASSERT_TRUE(listing.next(entry));
    EXPECT_EQ(entry.name, "x");
    ::umount2(drives.host("D:\\t\\bound").c_str(), MNT_DETACH);
    ::umount2(drives.host("D:\\t\\tmp").c_str(), MNT_DETACH);
}

} // namespace
