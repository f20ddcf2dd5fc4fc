// A real mount and unmount, seen through the process's own mount table. Runs in a private mount
// namespace (nothing reaches the host's mounts) and is skipped where the machine does not allow
// one.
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

} // namespace
