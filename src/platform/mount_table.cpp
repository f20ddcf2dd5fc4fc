/*
 * Turns the text of a mountinfo file into entries, drops those that later mounts cover, and gives
 * volumes their UUIDs. The real source keeps one descriptor open for both polling and reading:
 * each read starts again at offset 0, parses the whole text and then looks up UUIDs for mount
 * points where volumes come and go. The scripted source offers the same interface from memory,
 * with an eventfd in place of the kernel's change report. Failure to read is passed on as an empty
 * optional, which is different from a table without entries.
 */
#include "mount_table.h"

#include "ascii_text.h"
#include "drive_map.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// Resolves every symbolic link, so two spellings of one device compare equal. A path that does not
// resolve gives an empty string, which readUuidLinks() never stores as a key, so looking it up
// finds nothing.
std::string canonical(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The UUID links of a by-uuid folder: by canonical device path and by device number.
struct UuidLinks {
    std::map<std::string, std::string> byPath;
    std::map<std::string, std::string> byNumber;
};

// A folder that cannot be opened gives empty maps, and the entries then just keep an empty uuid.
// Where two links lead to one device, emplace keeps the name met first.
UuidLinks readUuidLinks(const std::string& folder) {
    UuidLinks links;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return links;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string link = folder + "/" + name;
        const std::string target = canonical(link);
        if (!target.empty())
            links.byPath.emplace(target, name);
        // stat() follows the link, so st_rdev is the number of the device itself. Major 8 and
        // minor 17 become "8:17", the form mountinfo uses in its third field.
        struct stat st {};
        if (::stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            links.byNumber.emplace(
                std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)), name);
    }
    ::closedir(dir);
    return links;
}

// The previous read left the offset at the end of the file, so without the seek a second call
// would find no text. On false, text may hold only a part.
bool readAll(int fd, std::string& text) {
    text.clear();
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

std::vector<MountEntry> parseMountInfo(const std::string& text) {
    // id parent major:minor root mount-point options [optional fields...] - type source super
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<std::string> f;
        for (std::string word; in >> word;)
            f.push_back(word);
        // Six fixed fields come first, then any number of optional ones up to a lone "-". In "36
        // 35 8:17 / /media/usb rw shared:1 - vfat /dev/sdb1 rw" the search starts at index 6 and
        // stops at 7, so the type is f[8] and the source f[9].
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        // A line without "-" leaves dash at or past the end and is dropped by the second test.
        if (f.size() < 6 || dash + 2 >= f.size())
            continue;
        MountEntry e;
        e.id = std::atoi(f[0].c_str());
        e.parentId = std::atoi(f[1].c_str());
        e.deviceNumber = f[2];
        e.root = unescapeMountField(f[3]);
        // Unescaping comes after the split into words, since an unescaped blank in a folder name
        // would otherwise break the field in two.
        const std::string point = unescapeMountField(f[4]);
        if (point.empty() || point.front() != '/')
            continue;
        e.mountPoint = normalHostPath(point);
        e.fsType = unescapeMountField(f[dash + 1]);
        e.source = unescapeMountField(f[dash + 2]);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<MountEntry> visibleMounts(const std::vector<MountEntry>& entries) {
    // Maps a mount's number to its index. Number 0 means unknown and stays out, so it can't serve
    // as a parent.
    std::map<int, std::size_t> byId;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id != 0)
            byId[entries[i].id] = i;
    // Whether mount a sits, directly or further down, on mount b.
    auto sitsOn = [&](std::size_t a, std::size_t b) {
        // Climbs from parent to parent. The bound ends the walk if the numbers form a loop; a
        // mount that is its own parent ends it at once.
        for (int guard = 0; guard < 4096; ++guard) {
            const auto parent = byId.find(entries[a].parentId);
            if (parent == byId.end() || parent->second == a)
                return false;
            if (parent->second == b)
                return true;
            a = parent->second;
        }
        return false;
    };
    // The character after the prefix must be a slash: "/media/a" covers "/media/a/b" but not
    // "/media/ab". The root needs its own test, as its slash is already part of the prefix.
    auto covers = [](const std::string& above, const std::string& point) {
        return above == point || above == "/" ||
               (point.size() > above.size() && point.compare(0, above.size(), above) == 0 &&
                point[above.size()] == '/');
    };
    std::vector<MountEntry> out;
    // Only later entries can hide an earlier one. Say mount 30 is at /media/usb with parent 25,
    // and mount 40 follows at /media, also with parent 25: the climb from 30 never meets 40, so 30
    // is hidden. With 40 as its parent it would stay visible.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool hidden = false;
        for (std::size_t later = i + 1; later < entries.size() && !hidden; ++later) {
            if (!covers(entries[later].mountPoint, entries[i].mountPoint))
                continue;
            const bool numbered = entries[i].id != 0 && entries[later].id != 0;
            hidden =
                numbered ? !sitsOn(i, later) : entries[later].mountPoint == entries[i].mountPoint;
        }
        if (!hidden)
            out.push_back(entries[i]);
    }
    return out;
}

bool isVolumeMountPoint(const std::string& mountPoint) {
    // The length test asks for at least one character after the slash, so "/media" and "/media/"
    // themselves do not count.
    auto below = [&](const std::string& base) {
        return mountPoint.size() > base.size() + 1 &&
               mountPoint.compare(0, base.size() + 1, base + "/") == 0;
    };
    return below("/media") || below("/run/media") || mountPoint == "/mnt" || below("/mnt");
}

ProcMountTable::ProcMountTable(std::string mountInfoFile, std::string byUuidFolder)
    : m_file(std::move(mountInfoFile)), m_byUuid(std::move(byUuidFolder)) {
    m_fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
}

ProcMountTable::~ProcMountTable() {
    if (m_fd >= 0)
        ::close(m_fd);
}

short ProcMountTable::pollEvents() const {
    return POLLPRI | POLLERR;
}

std::optional<std::vector<MountEntry>> ProcMountTable::read() {
    // An open that failed earlier is tried again on each read, so the value of changeDescriptor()
    // can go from -1 to a real descriptor.
    if (m_fd < 0)
        m_fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    // Reading through the polled descriptor is what clears the kernel's change report.
    if (m_fd < 0 || !readAll(m_fd, text))
        return std::nullopt;
    auto entries = parseMountInfo(text);
    bool anyVolume = false;
    for (const auto& e : entries)
        anyVolume = anyVolume || isVolumeMountPoint(e.mountPoint);
    // The UUID folder is walked only if some entry can use it.
    if (!anyVolume)
        return entries;
    const UuidLinks links = readUuidLinks(m_byUuid);
    for (auto& e : entries) {
        if (!isVolumeMountPoint(e.mountPoint))
            continue;
        // The source path is tried first, and a match skips the lookup by number. Sources that are
        // no path, such as "tmpfs", go straight to the number.
        if (!e.source.empty() && e.source.front() == '/') {
            const auto it = links.byPath.find(canonical(e.source));
            if (it != links.byPath.end()) {
                e.uuid = it->second;
                continue;
            }
        }
        if (const auto it = links.byNumber.find(e.deviceNumber); it != links.byNumber.end())
            e.uuid = it->second;
    }
    return entries;
}

ScriptedMountTable::ScriptedMountTable(std::vector<MountEntry> entries)
    : m_entries(std::move(entries)) {
    // Non-blocking, because read() drains the counter even when no set() came before it and must
    // not wait there.
    m_eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ScriptedMountTable::~ScriptedMountTable() {
    if (m_eventFd >= 0)
        ::close(m_eventFd);
}

short ScriptedMountTable::pollEvents() const {
    return POLLIN;
}

void ScriptedMountTable::set(std::vector<MountEntry> entries) {
    {
        // The new table is in place before the descriptor becomes readable, so a woken reader
        // finds it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries = std::move(entries);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_eventFd, &one, sizeof one);
}

// Leaves the eventfd alone: a waiting poll() is not woken by this, and only the next read()
// notices.
void ScriptedMountTable::failReads() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.reset();
}

std::optional<std::vector<MountEntry>> ScriptedMountTable::read() {
    std::uint64_t count = 0;
    // The counter is cleared before the entries are copied. A set() that falls between the two
    // makes the descriptor readable again, so its change is at worst read twice, not missed.
    [[maybe_unused]] const auto n = ::read(m_eventFd, &count, sizeof count);
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries;
}

} // namespace platform
