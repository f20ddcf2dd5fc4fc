/*
 * Keeps the drive map and its listeners in step with the mount table by comparing each new reading
 * with the state applied last. A change goes from the source through letter assignment into the
 * installed map, then into the fields under m_lock, and last to the listeners. m_rescanLock is
 * held over a whole read and apply, and m_lock only briefly inside it; taking them in the opposite
 * order could deadlock. The thread merely waits on two descriptors and calls rescan(), which other
 * threads may call as well.
 */
#include "mount_watcher.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

MountWatcher::MountWatcher(std::shared_ptr<MountTableSource> source, DrivesSection section,
                           DriveLetterStore store)
    : m_source(std::move(source)), m_section(std::move(section)), m_store(std::move(store)) {}

MountWatcher::~MountWatcher() {
    stop();
}

// Gives each letter a text that changes whenever another mount shows at its folder, such as "42
// 8:17 /dev/sdb1 /". The mount number is part of it, so the same device mounted again under a new
// number counts as a change. Every section letter gets a key, with an empty text if nothing is
// mounted exactly there.
std::map<char, std::string>
MountWatcher::sectionMounts(const std::vector<MountEntry>& table) const {
    std::map<char, std::string> mounted;
    const std::vector<MountEntry> visible = visibleMounts(table);
    for (const auto& [letter, folder] : m_section.letters) {
        std::string& what = mounted[letter];
        for (const MountEntry& e : visible)
            if (e.mountPoint == folder)
                what = std::to_string(e.id) + " " + e.deviceNumber + " " + e.source + " " + e.root;
    }
    return mounted;
}

std::vector<std::string> MountWatcher::installProgramMap() {
    std::lock_guard<std::mutex> rescanning(m_rescanLock);
    const auto table = m_source->read();
    // An unreadable table is taken as an empty one here, unlike in rescan(), because a map has to
    // be installed in any case. Storing the section's mounts now keeps the next rescan() from
    // reporting them as new.
    m_sectionMounts = sectionMounts(table.value_or(std::vector<MountEntry>{}));
    auto drives = programDriveMap(m_section, table.value_or(std::vector<MountEntry>{}), m_store);
    installDriveMap(drives.map);
    std::lock_guard<std::mutex> lock(m_lock);
    m_volumes = std::move(drives.volumes);
    m_warnings = drives.warnings;
    return drives.warnings;
}

std::vector<std::string> MountWatcher::replaceSection(DrivesSection section) {
    // A unique_lock, so that it can be released before the listeners run.
    std::unique_lock<std::mutex> rescanning(m_rescanLock);
    m_section = std::move(section);
    const auto table = m_source->read();
    m_sectionMounts = sectionMounts(table.value_or(std::vector<MountEntry>{}));
    auto drives = programDriveMap(m_section, table.value_or(std::vector<MountEntry>{}), m_store);
    // The old map is copied before the new one replaces it, for the comparison below. The
    // qualified name is needed because the local variable hides the function.
    const DriveMap before = platform::drives();
    installDriveMap(drives.map);
    std::uint32_t removed = 0;
    std::uint32_t arrived = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // A letter that moves to another folder lands in both masks. If D: goes from /a to /b, bit
        // 3 is set in each, and listeners get RemoveComplete with 0x8, then Arrival with 0x8. A
        // letter that was unmapped before gives only the arrival.
        const auto was = before.hostRoot(letter);
        const auto now = drives.map.hostRoot(letter);
        if (was && was != now)
            removed |= unitMaskBit(letter);
        if (now && was != now)
            arrived |= unitMaskBit(letter);
    }
    std::vector<DeviceListener> listeners;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_volumes = std::move(drives.volumes);
        m_warnings = drives.warnings;
        for (const auto& [id, listener] : m_listeners)
            listeners.push_back(listener);
    }
    // From here on a listener may call section() or another method that takes m_rescanLock.
    rescanning.unlock();
    for (const auto& listener : listeners) {
        if (removed)
            listener(DeviceEvent::RemoveComplete, removed);
        if (arrived)
            listener(DeviceEvent::Arrival, arrived);
    }
    return drives.warnings;
}

DrivesSection MountWatcher::section() const {
    std::lock_guard<std::mutex> rescanning(m_rescanLock);
    return m_section;
}

int MountWatcher::subscribe(DeviceListener listener) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_listeners.emplace(m_nextListener, std::move(listener));
    // Answers the number just used and then advances it, so numbers start at 1 and an unsubscribed
    // one is not handed out again.
    return m_nextListener++;
}

// An announcement under way works on its own copy of the listeners, so a listener can still be
// called once more after this returns.
void MountWatcher::unsubscribe(int id) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_listeners.erase(id);
}

bool MountWatcher::rescan() {
    std::lock_guard<std::mutex> rescanning(m_rescanLock);
    const auto table = m_source->read();
    if (!table)
        return false;
    auto now = assignVolumeLetters(m_section, *table, m_store);

    std::map<char, std::string> before;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        before = m_volumes;
    }
    std::uint32_t removed = 0;
    std::uint32_t arrived = 0;
    // A volume whose root changed counts as removed here and as arrived in the next loop, just
    // like one that left and came back.
    for (const auto& [letter, root] : before) {
        const auto it = now.roots.find(letter);
        if (it == now.roots.end() || it->second != root)
            removed |= unitMaskBit(letter);
    }
    for (const auto& [letter, root] : now.roots) {
        const auto it = before.find(letter);
        if (it == before.end() || it->second != root)
            arrived |= unitMaskBit(letter);
    }
    std::map<char, std::string> mountedNow = sectionMounts(*table);
    std::uint32_t remounted = 0;
    // A letter without an earlier record compares as empty text. These letters only add to the
    // arrival event; the drive map is not changed for them, as their folder is the same.
    for (const auto& [letter, what] : mountedNow)
        if (m_sectionMounts[letter] != what)
            remounted |= unitMaskBit(letter);
    m_sectionMounts = std::move(mountedNow);
    if (removed || arrived) {
        // Unmapping comes first, since a letter in both masks must end up with its new root.
        // Letters in neither mask are not touched.
        updateDriveMap([&](DriveMap& map) {
            for (const auto& [letter, root] : before)
                if (removed & unitMaskBit(letter))
                    map.unmap(letter);
            for (const auto& [letter, root] : now.roots)
                if (arrived & unitMaskBit(letter))
                    map.map(letter, root);
        });
    }
    std::vector<DeviceListener> listeners;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // now.roots is given away only here, after the map update has used it.
        m_volumes = std::move(now.roots);
        m_warnings = std::move(now.warnings);
        for (const auto& [id, listener] : m_listeners)
            listeners.push_back(listener);
    }
    // The listeners run with m_rescanLock still held, so they must not call rescan(), section(),
    // replaceSection() or installProgramMap() from here.
    for (const auto& listener : listeners) {
        if (removed)
            listener(DeviceEvent::RemoveComplete, removed);
        if (arrived | remounted)
            listener(DeviceEvent::Arrival, arrived | remounted);
    }
    return true;
}

void MountWatcher::start() {
    // A second start() does nothing while a thread exists. Without a stop descriptor no thread is
    // started, as nothing could end its wait.
    if (m_thread.joinable())
        return;
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_stopFd < 0)
        return;
    m_thread = std::thread([this] { run(); });
}

void MountWatcher::stop() {
    if (!m_thread.joinable())
        return;
    const std::uint64_t one = 1;
    // Nobody reads this counter back, so the descriptor stays readable and whichever poll() the
    // thread enters next sees the stop. Joining before the close keeps run() from polling a closed
    // descriptor.
    [[maybe_unused]] const auto n = ::write(m_stopFd, &one, sizeof one);
    m_thread.join();
    ::close(m_stopFd);
    m_stopFd = -1;
}

void MountWatcher::run() {
    for (;;) {
        // The source is asked again in each round, because a read can open its descriptor late.
        // With -1 only the stop descriptor is polled.
        pollfd fds[2] = {{m_stopFd, POLLIN, 0},
                         {m_source->changeDescriptor(), m_source->pollEvents(), 0}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        const int ready = ::poll(fds, count, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[0].revents & POLLIN))
            return;
        // An invalid descriptor would make poll() return at once in every round, so the thread
        // gives up on changes and just waits for the stop.
        if (fds[1].revents & POLLNVAL) {
            pollfd stopOnly{m_stopFd, POLLIN, 0};
            while (::poll(&stopOnly, 1, -1) < 0 && errno == EINTR) {
            }
            return;
        }
        // Reading the table clears the report; one that cannot be read would report again at
        // once, so then look again a second later.
        if ((fds[1].revents & (fds[1].events | POLLERR | POLLHUP)) && !rescan()) {
            pollfd stopOnly{m_stopFd, POLLIN, 0};
            // A result above 0 is the stop; a timeout goes back to the main loop.
            if (::poll(&stopOnly, 1, 1000) > 0)
                return;
        }
    }
}

std::map<char, std::string> MountWatcher::volumes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_volumes;
}

std::vector<std::string> MountWatcher::lastWarnings() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_warnings;
}

} // namespace platform
