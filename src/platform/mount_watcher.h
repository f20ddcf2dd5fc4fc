#pragma once
#include "drive_letters_store.h"
#include "mount_table.h"
#include "program_drives.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Device changes: the mount table watched for volumes that come and go, each change turned into
// the device broadcasts a Windows program gets (arrival, removal complete, with the unit mask of
// the drive letters concerned) after the installed drive map has learnt it.
namespace platform {

// The device-broadcast events a volume change gives (their Windows numbers).
enum class DeviceEvent : std::uint32_t { Arrival = 0x8000, RemoveComplete = 0x8004 };

// Bit 0 stands for A:, bit 25 for Z:.
[[nodiscard]] inline std::uint32_t unitMaskBit(char letter) {
    return std::uint32_t{1} << static_cast<unsigned>(letter - 'A');
}

// Called in the thread that applied the change (the watcher's own once started); a window posts
// it on to its own thread. The drive map already holds the change when it runs.
using DeviceListener = std::function<void(DeviceEvent event, std::uint32_t unitMask)>;

// Keeps the volume letters of the installed drive map in step with the mount table. A letter
// once given to a volume stays its own (the store keeps it); a volume that goes leaves its letter
// unmapped; [Drives] letters are never touched.
class MountWatcher {
  public:
    MountWatcher(std::shared_ptr<MountTableSource> source, DrivesSection section,
                 DriveLetterStore store);
    ~MountWatcher(); // stops the thread
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Reads the table and installs the program's whole map ([Drives], C:, volumes); answers
    // the warnings to show at start. No listener hears of it.
    std::vector<std::string> installProgramMap();

    // Puts a new [Drives] section in force: the whole map is built again as at start, and the
    // listeners hear of every letter that went, came or now stands for another folder.
    // Answers the warnings of the new map.
    std::vector<std::string> replaceSection(DrivesSection section);
    [[nodiscard]] DrivesSection section() const;

    [[nodiscard]] int subscribe(DeviceListener listener);
    void unsubscribe(int id);

    // Reads the table now and applies what changed: removals first, then arrivals, one event
    // each with all the letters concerned. A file system mounted on the folder of a [Drives]
    // letter, or gone from it, is an arrival of that letter: its folder shows another file
    // system, while the letter keeps its folder. A table that cannot be read changes nothing
    // (false).
    bool rescan();

    // The thread that waits for the source's change reports and rescans.
    void start();
    void stop();

    [[nodiscard]] std::map<char, std::string> volumes() const; // letter to mount point
    [[nodiscard]] std::vector<std::string> lastWarnings() const;

  private:
    void run();

    // What is mounted on the folder of each [Drives] letter (empty: nothing of its own).
    [[nodiscard]] std::map<char, std::string>
    sectionMounts(const std::vector<MountEntry>& table) const;

    std::shared_ptr<MountTableSource> m_source;
    DrivesSection m_section;                     // guarded by m_rescanLock
    std::map<char, std::string> m_sectionMounts; // guarded by m_rescanLock
    const DriveLetterStore m_store;

    mutable std::mutex m_lock; // guards the fields below
    std::map<char, std::string> m_volumes;
    std::vector<std::string> m_warnings;
    std::map<int, DeviceListener> m_listeners;
    int m_nextListener = 1;

    mutable std::mutex m_rescanLock; // one rescan at a time
    std::thread m_thread;
    int m_stopFd = -1;
};

} // namespace platform
