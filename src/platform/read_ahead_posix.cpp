#include "read_ahead.h"

#include "file_system.h"
#include "fs_internal.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

std::mutex g_settingsMutex;
ReadAheadSettings g_settings;

// The record getdents64 fills.
struct LinuxDirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

constexpr std::size_t BufferSize = 32768;
// Listings found whole in the cache, in a row (roughly), after which the read-ahead pauses.
constexpr int CachedRun = 64;
// A paused read-ahead looks every so many folders whether the disk has turned cold.
constexpr int StepsBetweenLooks = 64;

// The blocks the calling thread has read from the disk so far: a listing during which this
// does not move came from the cache, however long the thread waited for a processor.
long blocksRead() {
    struct rusage usage {};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
}

// The place of a folder in the walk's order: its parent's key and its index among the
// parent's folders, four bytes big-endian, so that keys compare as the walk visits them.
std::string childKey(const std::string& parent, std::uint32_t index) {
    std::string k = parent;
    for (int shift = 24; shift >= 0; shift -= 8)
        k += static_cast<char>((index >> shift) & 0xFF);
    return k;
}

// The first descriptor number the read-ahead leaves to the walk: half the walk's own ceiling,
// so that a deep walk, which holds a descriptor per level, never finds them taken.
int descriptorLimit() {
    struct rlimit r {};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY ||
        r.rlim_cur > static_cast<rlim_t>(INT_MAX))
        return INT_MAX / 2;
    return static_cast<int>(r.rlim_cur) / 2;
}

} // namespace

void setReadAheadSettings(const ReadAheadSettings& settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

ReadAheadSettings readAheadSettings() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

struct ReadAhead::Impl {
    std::string root;
    ReadAheadDepth depth = ReadAheadDepth::Listings;
    std::size_t window = 0;
    std::size_t mostFound = 0;
    bool adaptive = true;
    int fdLimit = 0;
    int rootFd = -1;
    std::vector<int> companionFds;
    std::vector<std::string> companionRoots; // their paths, for the fault hook

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool paused = false;
    std::atomic<bool> outOfDescriptors = false;
    std::uint64_t epoch = 0;                           // moves on whenever the window starts anew
    std::string walkKey;                               // the key of the folder the walk is in
    std::map<std::string, std::string> found;          // key -> folder (relative), not listed yet
    std::map<std::string, std::string> ahead;          // key -> folder, listed (or being listed)
    std::unordered_map<std::string, std::string> keys; // folder -> key, for both maps
    std::string resume; // after a start anew: the child of its folder that the walk is in
    int cachedRun = 0;
    int steps = 0;                 // folders the walk entered since the last look (paused)
    std::unique_ptr<char[]> probe; // the walk's own buffer for a look while paused
    int idle = 0;                  // threads waiting for work
    Counts counts;
    std::vector<std::thread> threads;

    void worker();
    // Lists one folder below fd's folder; the folders in it go to children when asked for.
    void listOne(int fd, const std::string& relative, bool stats,
                 std::vector<std::string>* children, char* buffer);
    // Starts anew at the folder relative, whose child resume (when not empty) the walk is in.
    void startAt(const std::string& relative, const std::string& resume);
    void forget(std::map<std::string, std::string>::iterator first,
                std::map<std::string, std::string>::iterator last,
                std::map<std::string, std::string>& from) {
        for (auto it = first; it != last; ++it)
            keys.erase(it->second);
        from.erase(first, last);
    }
    // Wakes as many waiting threads as there are folders to list (this thread takes one).
    void wakeFor(std::size_t jobs) {
        const std::size_t room = ahead.size() < window ? window - ahead.size() : 0;
        std::size_t n = std::min({jobs, room, static_cast<std::size_t>(idle)});
        while (n-- > 0)
            wake.notify_one();
    }
    void noteHeld() { counts.mostHeld = std::max(counts.mostHeld, found.size() + ahead.size()); }
};

void ReadAhead::Impl::startAt(const std::string& relative, const std::string& resumeAt) {
    ++epoch;
    found.clear();
    ahead.clear();
    keys.clear();
    walkKey.clear();
    resume = resumeAt;
    found.emplace(std::string(), relative);
    keys.emplace(relative, std::string());
}

void ReadAhead::Impl::listOne(int fd, const std::string& relative, bool stats,
                              std::vector<std::string>* children, char* buffer) {
    const int dir = openat(fd, relative.empty() ? "." : relative.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    if (dir >= fdLimit) {
        ::close(dir);
        outOfDescriptors = true; // a deep walk holds many: it gets them all from now on
        return;
    }
    for (;;) {
        const long got = syscall(SYS_getdents64, dir, buffer, BufferSize);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            bool folder = d->d_type == DT_DIR;
            if (d->d_type == DT_UNKNOWN || (stats && !folder)) {
                struct stat st {};
                folder = fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (folder && children)
                children->emplace_back(name);
        }
    }
    ::close(dir);
}

void ReadAhead::Impl::worker() {
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    std::unique_lock lock(mutex);
    for (;;) {
        ++idle;
        wake.wait(lock, [&] {
            return stopping ||
                   (!paused && !outOfDescriptors && !found.empty() && ahead.size() < window);
        });
        --idle;
        if (stopping)
            return;
        auto next = found.begin();
        const std::string key = next->first;
        const std::string relative = next->second;
        found.erase(next);
        // The walk's own folder (one it has come to before the read-ahead) is not ahead of it.
        if (key > walkKey)
            ahead.emplace(key, relative);
        const std::uint64_t myEpoch = epoch;
        lock.unlock();

        const long blocksBefore = blocksRead();
        std::vector<std::string> children;
        listOne(rootFd, relative, depth == ReadAheadDepth::Attributes, &children, buffer.get());
        for (const int fd : companionFds)
            listOne(fd, relative, false, nullptr, buffer.get());
        const bool cached = blocksRead() == blocksBefore;
        // The tests' moment to change a folder between its read-ahead and the walk.
        (void)detail::fault(FsOp::ReadAhead, relative.empty() ? root : root + "/" + relative);
        for (const auto& companion : companionRoots)
            (void)detail::fault(FsOp::ReadAhead,
                                relative.empty() ? companion : companion + "/" + relative);

        lock.lock();
        ++counts.listed;
        if (myEpoch != epoch)
            continue;
        if (adaptive) {
            cachedRun = cached ? cachedRun + 1 : cachedRun / 2;
            if (cachedRun >= CachedRun) {
                // The walk finds all this in the cache anyway: stand aside until it waits.
                paused = true;
                ++counts.pauses;
                ++epoch;
                found.clear();
                ahead.clear();
                keys.clear();
                steps = 0;
                continue;
            }
        }
        // Started anew at this folder: the walk is in one of its children already, which is
        // read ahead with what follows it.
        bool resumed = false;
        if (key.empty() && !resume.empty()) {
            const auto at = std::find(children.begin(), children.end(), resume);
            if (at != children.end()) {
                walkKey = childKey(key, static_cast<std::uint32_t>(at - children.begin()));
                resumed = true;
            }
            resume.clear();
        }
        for (std::uint32_t i = 0; i < children.size(); ++i) {
            std::string k = childKey(key, i);
            if (k < walkKey || (k == walkKey && !resumed))
                continue; // the walk is past it already
            std::string child = relative.empty() ? children[i] : relative + "/" + children[i];
            keys[child] = k;
            found.emplace(std::move(k), std::move(child));
        }
        while (found.size() > mostFound) {
            auto last = std::prev(found.end());
            keys.erase(last->second);
            found.erase(last);
        }
        noteHeld();
        wakeFor(found.size());
    }
}

ReadAhead::ReadAhead(const std::string& root, const std::vector<std::string>& companions,
                     ReadAheadDepth depth) {
    const ReadAheadSettings settings = readAheadSettings();
    if (settings.threads <= 0 || settings.window <= 0 || root.empty())
        return;
    auto impl = std::make_unique<Impl>();
    impl->root = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    impl->depth = depth;
    impl->window = static_cast<std::size_t>(settings.window);
    impl->mostFound = static_cast<std::size_t>(std::max(settings.mostFound, 1));
    impl->adaptive = settings.adaptive;
    impl->fdLimit = descriptorLimit();
    // Where descriptors are scarce the walk needs every one: no read-ahead then.
    impl->rootFd = ::open(impl->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (impl->rootFd < 0)
        return;
    if (impl->rootFd >= impl->fdLimit) {
        ::close(impl->rootFd);
        return;
    }
    for (const auto& c : companions) {
        if (c.empty())
            continue;
        const int fd = ::open(c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= impl->fdLimit)
            ::close(fd);
        else if (fd >= 0) {
            impl->companionFds.push_back(fd);
            impl->companionRoots.push_back(
                c.size() > 1 && c.back() == '/' ? c.substr(0, c.size() - 1) : c);
        }
    }
    impl->startAt(std::string(), std::string());
    Impl* raw = impl.get();
    m_impl = std::move(impl);
    try {
        for (int i = 0; i < settings.threads; ++i)
            m_impl->threads.emplace_back([raw] { raw->worker(); });
    } catch (const std::system_error&) {
        // No thread to be had: the threads started do the work.
    }
}

ReadAhead::~ReadAhead() {
    if (!m_impl)
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->wake.notify_all();
    for (auto& t : m_impl->threads)
        t.join();
    if (m_impl->rootFd >= 0)
        ::close(m_impl->rootFd);
    for (const int fd : m_impl->companionFds)
        ::close(fd);
}

void ReadAhead::entering(const std::string& hostPath) {
    if (!m_impl || m_impl->threads.empty())
        return;
    Impl& d = *m_impl;
    std::string relative;
    if (hostPath.size() > d.root.size()) {
        if (hostPath.compare(0, d.root.size(), d.root) != 0)
            return;
        const std::size_t skip = d.root == "/" ? 1 : d.root.size() + 1;
        if (d.root != "/" && hostPath[d.root.size()] != '/')
            return;
        relative = hostPath.substr(skip);
    } else if (hostPath != d.root) {
        return;
    }

    std::unique_lock lock(d.mutex);
    if (d.paused) {
        // Paused while the walk ran from the cache. Now and then the folder the walk comes to
        // is listed here first, alone: when that waits for the disk, the read-ahead takes up
        // from where the walk is. (What else the walk does, making folders above all, reads
        // from the disk too; that is no reason to read ahead.)
        if (++d.steps < StepsBetweenLooks)
            return;
        d.steps = 0;
        lock.unlock();
        if (!d.probe)
            d.probe = std::make_unique_for_overwrite<char[]>(BufferSize);
        const long before = blocksRead();
        d.listOne(d.rootFd, relative, false, nullptr, d.probe.get());
        const bool waited = blocksRead() != before;
        lock.lock();
        if (!waited || !d.paused)
            return;
        d.paused = false;
        d.cachedRun = 0;
        d.startAt(relative, std::string());
        d.wakeFor(1);
        return;
    }
    const auto known = d.keys.find(relative);
    if (known == d.keys.end()) {
        // Not where the read-ahead expected the walk (it came first, or to a folder made since
        // its parent was read ahead): the read-ahead starts again from its parent, whose
        // listing is in the cache now, with the walk's folder and the ones after it.
        ++d.counts.restarts;
        const std::size_t slash = relative.rfind('/');
        if (relative.empty())
            d.startAt(relative, std::string());
        else if (slash == std::string::npos)
            d.startAt(std::string(), relative);
        else
            d.startAt(relative.substr(0, slash), relative.substr(slash + 1));
        d.wakeFor(1);
        return;
    }
    d.walkKey = known->second;
    d.forget(d.ahead.begin(), d.ahead.upper_bound(d.walkKey), d.ahead);
    d.forget(d.found.begin(), d.found.lower_bound(d.walkKey), d.found);
    d.wakeFor(d.found.size());
}

ReadAhead::Counts ReadAhead::counts() const {
    if (!m_impl)
        return {};
    std::lock_guard lock(m_impl->mutex);
    return m_impl->counts;
}

} // namespace platform
