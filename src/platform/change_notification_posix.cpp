#include "change_notification.h"

#include "drive_map.h"
#include "waits_internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <shared_mutex>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform {

using detail::WaitObject;

namespace {

constexpr std::uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

// The process's one inotify instance and its reader. The fields are guarded by
// detail::objectLock(). Watches that no handle uses any more are not removed by the thread that
// closes the last handle but by the reader, in one batch: many monitors ending at once then
// neither queue at the objects' lock behind a system call nor make one each.
struct Notifier {
    int fd = -1;
    int wakeFd = -1; // eventfd: the reader has watches to remove
    std::unordered_map<int, std::vector<WaitObject*>> byWatch;
    std::unordered_set<int> toRemove;    // watches no handle uses, still in the kernel
    std::atomic<bool> wakePosted{false}; // the eventfd was written since the last batch
    std::size_t handles = 0;
    std::shared_ptr<const AddWatchFunction> addWatch;
    // Adding a watch holds it shared, removing the batch exclusively: the kernel answers an add
    // on a folder it still watches with the same descriptor, which must then leave the batch
    // before the batch is removed.
    std::shared_mutex watchLock;
};

Notifier& notifier() {
    static Notifier* n = new Notifier; // never destroyed: the reader runs until the process ends
    return *n;
}

std::uint32_t kernelMask(std::uint32_t filter) {
    std::uint32_t mask = SelfEvents | IN_ONLYDIR | IN_EXCL_UNLINK | IN_MASK_ADD;
    if (filter & (notify::FileName | notify::DirName))
        mask |= NameEvents;
    if (filter & notify::Attributes)
        mask |= IN_ATTRIB;
    return mask;
}

// Whether an event on the watched folder concerns a handle with this filter.
bool concerns(const inotify_event& e, std::uint32_t filter) {
    if (e.mask & (SelfEvents | IN_IGNORED | IN_UNMOUNT))
        return true; // the folder itself went: the watcher must look
    const bool named = e.len > 0 && e.name[0] != '\0';
    if (!named)
        return false; // the folder's own inode data is its parent's business
    if (e.mask & NameEvents)
        return filter & ((e.mask & IN_ISDIR) ? notify::DirName : notify::FileName);
    if (e.mask & IN_ATTRIB)
        return filter & notify::Attributes;
    return false;
}

void signal(WaitObject& object, detail::WakeList& wake) {
    ++object.changes;
    detail::releaseWaiters(object, wake);
}

void dispatch(const inotify_event& e, detail::WakeList& wake) {
    Notifier& n = notifier();
    if (e.mask & IN_Q_OVERFLOW) {
        // Events were lost: every handle may have missed one.
        for (auto& [watch, objects] : n.byWatch)
            for (WaitObject* object : objects)
                signal(*object, wake);
        return;
    }
    if (e.mask & IN_IGNORED)
        n.toRemove.erase(e.wd); // gone already
    const auto it = n.byWatch.find(e.wd);
    if (it == n.byWatch.end())
        return;
    for (WaitObject* object : it->second)
        if (concerns(e, object->filter))
            signal(*object, wake);
    if (e.mask & IN_IGNORED) {
        // The kernel ended the watch (folder deleted, volume unmounted).
        for (WaitObject* object : it->second)
            object->watch = -1;
        n.byWatch.erase(it);
    }
}

// Removes the watches that no handle uses any more (the reader, or an add that met the limit).
void removeUnusedWatches() {
    Notifier& n = notifier();
    std::unique_lock<std::shared_mutex> watches(n.watchLock);
    std::unordered_set<int> batch;
    {
        std::lock_guard<std::mutex> lock(detail::objectLock());
        n.wakePosted = false; // first: a close after this posts again
        batch.swap(n.toRemove);
    }
    for (const int watch : batch)
        ::inotify_rm_watch(n.fd, watch);
}

// The reader: the instance's events, and the watches to remove.
void readEvents(int fd, int wakeFd) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue; // EINTR
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(wakeFd, &count, sizeof count);
            removeUnusedWatches();
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return; // cannot happen on a live instance; the handles just stay quiet
        detail::WakeList wake;
        {
            std::lock_guard<std::mutex> lock(detail::objectLock());
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                dispatch(*e, wake);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        detail::wakeAll(wake);
    }
}

// The instance, made with its reader at the first use (lock held). -1 when the host has none to
// give (the per-user instance limit); a later call tries again.
int instance() {
    Notifier& n = notifier();
    if (n.fd >= 0)
        return n.fd;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0)
        return -1;
    n.fd = ::inotify_init1(IN_CLOEXEC);
    if (n.fd < 0) {
        ::close(wakeFd);
        return -1;
    }
    n.wakeFd = wakeFd;
    std::thread(readEvents, n.fd, n.wakeFd).detach();
    return n.fd;
}

WinError watchError(int err) {
    switch (err) {
    case ENOSPC: // the per-user watch limit
    case ENOMEM:
        return WinError::TooManyOpenFiles;
    case ENOTDIR:
        return WinError::DirectoryInvalid;
    case ENOENT:
        return WinError::PathNotFound;
    default:
        return winErrorFromErrno(err);
    }
}

// The watches the kernel holds for the instance, from its descriptor's fdinfo.
std::size_t kernelWatches(int fd) {
    if (fd < 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
    std::FILE* info = std::fopen(path, "re");
    if (!info)
        return 0;
    std::size_t count = 0;
    char line[512];
    while (std::fgets(line, sizeof line, info))
        count += std::strncmp(line, "inotify wd:", 11) == 0 ? 1 : 0;
    std::fclose(info);
    return count;
}

Handle invalid(WinError error) {
    detail::setLastWaitError(error);
    return InvalidHandleValue;
}

} // namespace

namespace detail {

bool releaseWatch(WaitObject& object) {
    Notifier& n = notifier();
    --n.handles;
    if (object.watch < 0)
        return false;
    const auto it = n.byWatch.find(object.watch);
    if (it == n.byWatch.end())
        return false;
    auto& objects = it->second;
    std::erase(objects, &object);
    const bool unused = objects.empty();
    if (unused) {
        n.byWatch.erase(it);
        n.toRemove.insert(object.watch);
    }
    object.watch = -1;
    return unused;
}

void postWatchRemoval() {
    Notifier& n = notifier();
    if (n.wakePosted.exchange(true))
        return; // the reader has yet to take the batch
    const std::uint64_t one = 1;
    (void)!::write(n.wakeFd, &one, sizeof one);
}

} // namespace detail

Handle findFirstChangeNotification(const std::string& winPath, bool watchSubtree,
                                   std::uint32_t filter) {
    if (watchSubtree || (filter & (notify::FileName | notify::DirName | notify::Attributes)) == 0)
        return invalid(WinError::InvalidParameter);
    const auto host = toHostPath(winPath);
    if (!host)
        return invalid(WinError::PathNotFound);

    Notifier& n = notifier();
    int fd = -1;
    std::shared_ptr<const AddWatchFunction> add;
    {
        std::lock_guard<std::mutex> lock(detail::objectLock());
        fd = instance();
        add = n.addWatch;
    }
    if (fd < 0)
        return invalid(WinError::TooManyOpenFiles);
    const std::uint32_t mask = kernelMask(filter);
    auto object = std::make_shared<WaitObject>(WaitObject::Kind::ChangeNotification);
    object->filter = filter;

    // The system call runs outside the objects' lock, so that waits and signals go on meanwhile.
    std::shared_lock<std::shared_mutex> watches(n.watchLock);
    const auto addWatch = [&] {
        return add ? (*add)(fd, *host, mask) : ::inotify_add_watch(fd, host->c_str(), mask);
    };
    int watch = addWatch();
    int error = errno;
    if (watch < 0 && error == ENOSPC) {
        // Watches given back but not yet removed count against the limit: remove them now.
        watches.unlock();
        removeUnusedWatches();
        watches.lock();
        watch = addWatch();
        error = errno;
    }
    if (watch < 0)
        return invalid(watchError(error));

    std::lock_guard<std::mutex> lock(detail::objectLock());
    n.toRemove.erase(watch); // a folder watched again before its watch was removed
    object->watch = watch;
    n.byWatch[watch].push_back(object.get());
    ++n.handles;
    detail::setLastWaitError(WinError::Success);
    return detail::addObject(std::move(object));
}

bool findNextChangeNotification(Handle handle) {
    std::lock_guard<std::mutex> lock(detail::objectLock());
    const auto object = detail::findObject(handle);
    if (!object || object->kind != WaitObject::Kind::ChangeNotification) {
        detail::setLastWaitError(WinError::InvalidHandle);
        return false;
    }
    object->acknowledged = std::max(object->acknowledged, object->seen);
    return true;
}

bool findCloseChangeNotification(Handle handle) {
    // One short hold of the lock: many monitors closing at once queue at it once each.
    {
        std::lock_guard<std::mutex> lock(detail::objectLock());
        const auto object = detail::findObject(handle);
        if (!object || object->kind != WaitObject::Kind::ChangeNotification) {
            detail::setLastWaitError(WinError::InvalidHandle);
            return false;
        }
        (void)detail::takeObject(handle);
        if (!detail::releaseWatch(*object))
            return true;
    }
    detail::postWatchRemoval();
    return true;
}

void setAddWatchFunction(AddWatchFunction add) {
    std::lock_guard<std::mutex> lock(detail::objectLock());
    notifier().addWatch = add ? std::make_shared<const AddWatchFunction>(std::move(add)) : nullptr;
}

ChangeNotificationFigures changeNotificationFigures() {
    std::lock_guard<std::mutex> lock(detail::objectLock());
    const Notifier& n = notifier();
    return {n.handles, n.byWatch.size(), n.fd >= 0 ? 1 : 0, kernelWatches(n.fd)};
}

} // namespace platform
