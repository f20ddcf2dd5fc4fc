// Device changes played through a scripted mount table: events, masks, the installed map.
#include "platform/file_system.h"
#include "platform/mount_watcher.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <thread>

namespace {

using platform::DeviceEvent;
using platform::MountEntry;

MountEntry volume(const std::string& point, const std::string& uuid) {
    MountEntry e;
    e.mountPoint = point;
    e.root = "/";
    e.uuid = uuid;
    return e;
}

std::string root(char letter) {
    return platform::drives().hostRoot(letter).value_or("-");
}

// What the listener heard, in order.
struct Heard {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<DeviceEvent, std::uint32_t>> events;

    void operator()(DeviceEvent e, std::uint32_t mask) {
        std::lock_guard<std::mutex> l(lock);
        events.emplace_back(e, mask);
        changed.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(10),
                                [&] { return events.size() >= count; });
    }
};

constexpr std::uint32_t D = 1u << 3, E = 1u << 4, F = 1u << 5, G = 1u << 6;

class MountWatcherTest : public ::testing::Test {
  protected:
    std::shared_ptr<platform::ScriptedMountTable> table =
        std::make_shared<platform::ScriptedMountTable>(std::vector<MountEntry>{
            volume("/media/a", "AAAA"), volume("/media/b", "BBBB"), volume("/media/c", "CCCC")});
    testsupport::TempDrives drives;
    platform::MountWatcher watcher{table, platform::readDrivesSection("/nonexistent"),
                                   platform::DriveLetterStore(drives.base() + "/letters.txt")};
    Heard heard;
};

// A new [Drives] section (the Drives dialog's change) is in force at once: the whole map is
// built again, listeners hear of the letters that went and came, and a volume keeps its letter.
TEST_F(MountWatcherTest, ANewSectionIsInForceAtOnce) {
    EXPECT_TRUE(watcher.installProgramMap().empty()); // D: a, E: b, F: c
    const int id = watcher.subscribe([this](DeviceEvent e, std::uint32_t m) { heard(e, m); });
    platform::DrivesSection section;
    section.letters = {{'G', drives.base()}};
    EXPECT_TRUE(watcher.replaceSection(section).empty());
    EXPECT_EQ(root('G'), drives.base());
    EXPECT_EQ(root('E'), "/media/b");
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(heard.events.back(), std::make_pair(DeviceEvent::Arrival, G));

    // The section now names b's mount point: b has no letter of its own while it does.
    section.letters = {{'G', "/media/b"}};
    (void)watcher.replaceSection(section);
    EXPECT_EQ(root('G'), "/media/b");
    EXPECT_EQ(root('E'), "-");
    ASSERT_TRUE(heard.waitFor(3));
    EXPECT_EQ(heard.events[1], std::make_pair(DeviceEvent::RemoveComplete, E | G));
    EXPECT_EQ(heard.events[2], std::make_pair(DeviceEvent::Arrival, G));
    EXPECT_EQ(watcher.section().letters, section.letters);
    watcher.unsubscribe(id);
}

TEST_F(MountWatcherTest, RemovalAndArrivalCarryTheLettersAndTheMapFollows) {
    EXPECT_TRUE(watcher.installProgramMap().empty());
    const int id = watcher.subscribe([this](DeviceEvent e, std::uint32_t m) { heard(e, m); });
    EXPECT_EQ(root('E'), "/media/b");

    table->set({volume("/media/a", "AAAA"), volume("/media/c", "CCCC")});
    ASSERT_TRUE(watcher.rescan());
    EXPECT_EQ(root('E'), "-"); // unmapped, not given to C
    EXPECT_EQ(root('F'), "/media/c");
    EXPECT_FALSE(platform::folderExists("E:\\")); // a run refuses its items

    // Two disks at once: B back on its letter, a new one on the first letter never given.
    table->set({volume("/media/a", "AAAA"), volume("/media/c", "CCCC"),
                volume("/media/new", "NNNN"), volume("/media/b2", "BBBB")});
    ASSERT_TRUE(watcher.rescan());
    EXPECT_EQ(root('E'), "/media/b2");
    EXPECT_EQ(root('G'), "/media/new");

    // A and C go while another takes A's mount point.
    table->set(
        {volume("/media/a", "ZZZZ"), volume("/media/b2", "BBBB"), volume("/media/new", "NNNN")});
    ASSERT_TRUE(watcher.rescan());
    EXPECT_EQ(root('D'), "-");
    EXPECT_EQ(root('H'), "/media/a");

    table->failReads(); // a table that cannot be read changes nothing
    EXPECT_FALSE(watcher.rescan());
    EXPECT_EQ(root('H'), "/media/a");

    ASSERT_EQ(heard.events.size(), 4u);
    EXPECT_EQ(heard.events[0], std::make_pair(DeviceEvent::RemoveComplete, E));
    EXPECT_EQ(heard.events[1], std::make_pair(DeviceEvent::Arrival, E | G));
    EXPECT_EQ(heard.events[2], std::make_pair(DeviceEvent::RemoveComplete, D | F));
    EXPECT_EQ(heard.events[3], std::make_pair(DeviceEvent::Arrival, 1u << 7));
    EXPECT_EQ(static_cast<std::uint32_t>(heard.events[3].first), 0x8000u);
    EXPECT_EQ(static_cast<std::uint32_t>(heard.events[2].first), 0x8004u);
    watcher.unsubscribe(id);
}

TEST_F(MountWatcherTest, SectionLettersAreNeverTouched) {
    std::ofstream(drives.base() + "/prog.ini") << "[Drives]\r\nD=/srv/d\r\nbad=/x\r\n";
    platform::MountWatcher withSection{table,
                                       platform::readDrivesSection(drives.base() + "/prog.ini"),
                                       platform::DriveLetterStore(drives.base() + "/l2.txt")};
    const auto warnings = withSection.installProgramMap();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(root('D'), "/srv/d");
    EXPECT_EQ(root('E'), "/media/a");
    table->set({});
    ASSERT_TRUE(withSection.rescan());
    EXPECT_EQ(root('D'), "/srv/d");
    EXPECT_EQ(root('E'), "-");
    EXPECT_EQ(root('C'), "/");
}

// A file system mounted on the folder a [Drives] letter stands for, or gone from it, arrives on
// that letter: the folder shows another file system, while the letter keeps its folder. A
// mount anywhere else tells that letter nothing.
TEST_F(MountWatcherTest, AMountOnTheFolderOfALetterArrivesOnIt) {
    std::ofstream(drives.base() + "/prog.ini") << "[Drives]\r\nV=/srv/vol\r\nW=/srv/w\r\n";
    platform::MountWatcher withSection{table,
                                       platform::readDrivesSection(drives.base() + "/prog.ini"),
                                       platform::DriveLetterStore(drives.base() + "/l3.txt")};
    (void)withSection.installProgramMap();
    const int id = withSection.subscribe([this](DeviceEvent e, std::uint32_t m) { heard(e, m); });
    constexpr std::uint32_t V = 1u << 21;
    const std::vector<MountEntry> base = {volume("/media/a", "AAAA"), volume("/media/b", "BBBB"),
                                          volume("/media/c", "CCCC")};
    auto with = [&](std::vector<MountEntry> extra) {
        std::vector<MountEntry> all = base;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    MountEntry onV = volume("/srv/vol", "");
    onV.source = "/dev/loop3";
    MountEntry other = onV;
    other.source = "/dev/loop4";
    const struct {
        const char* step;
        std::vector<MountEntry> table;
        std::vector<std::pair<DeviceEvent, std::uint32_t>> heardThen;
    } steps[] = {
        {"mounted on V's folder", with({onV}), {{DeviceEvent::Arrival, V}}},
        {"nothing changed", with({onV}), {}},
        {"mounted below another folder", with({onV, volume("/srv/vol2", "")}), {}},
        {"another mounted over it", with({onV, other}), {{DeviceEvent::Arrival, V}}},
        {"both gone", base, {{DeviceEvent::Arrival, V}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        heard.events.clear();
        table->set(step.table);
        ASSERT_TRUE(withSection.rescan());
        EXPECT_EQ(heard.events, step.heardThen);
        EXPECT_EQ(root('V'), "/srv/vol");
    }
    withSection.unsubscribe(id);
}

TEST_F(MountWatcherTest, TheThreadHearsTheTableAndStopsCleanly) {
    (void)watcher.installProgramMap();
    (void)watcher.subscribe([this](DeviceEvent e, std::uint32_t m) { heard(e, m); });
    watcher.start();
    table->set({volume("/media/a", "AAAA"), volume("/media/b", "BBBB")});
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(heard.events[0], std::make_pair(DeviceEvent::RemoveComplete, F));
    watcher.stop();
    table->set({});
    EXPECT_EQ(root('D'), "/media/a"); // stopped: no more changes
}

TEST(DriveMapSnapshot, AHeldSnapshotNeverChangesAndReadersSeeWholeMaps) {
    testsupport::TempDrives drives;
    platform::updateDriveMap([](platform::DriveMap& m) {
        m.map('P', "/p");
        m.map('Q', "/q");
    });
    const auto held = platform::driveMapSnapshot();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const auto map = platform::driveMapSnapshot();
            // P and Q come and go together in every installed map.
            if (map->isMapped('P') != map->isMapped('Q'))
                ++torn;
            (void)platform::toHostPath("P:\\x");
        }
    });
    for (int i = 0; i < 2000; ++i)
        platform::updateDriveMap([i](platform::DriveMap& m) {
            if (i % 2) {
                m.map('P', "/p");
                m.map('Q', "/q");
            } else {
                m.unmap('P');
                m.unmap('Q');
            }
        });
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(held->hostRoot('P').value_or("-"), "/p");
    EXPECT_EQ(held->hostRoot('Q').value_or("-"), "/q");
}

} // namespace
