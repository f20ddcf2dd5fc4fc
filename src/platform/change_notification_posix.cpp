#include "change_notification.h"

#include "drive_map.h"
#include "waits_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace platform {

using detail::WaitObject;

namespace {

constexpr std::uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

// The process's one inotify instance and its reader. Guarded by detail::objectLock().
struct Notifier {
    int fd = -1;
    std::unordered_map<int, std::vector<WaitObject*>> byWatch;
    std::size_t handles = 0;
    AddWatchFunction addWatch;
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

void readEvents(int fd) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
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
    n.fd = ::inotify_init1(IN_CLOEXEC);
    if (n.fd < 0)
        return -1;
    std::thread(readEvents, n.fd).detach();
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

Handle invalid(WinError error) {
    detail::setLastWaitError(error);
    return InvalidHandleValue;
}

} // namespace

namespace detail {

void releaseWatch(WaitObject& object) {
    Notifier& n = notifier();
    --n.handles;
    if (object.watch < 0)
        return;
    const auto it = n.byWatch.find(object.watch);
    if (it == n.byWatch.end())
        return;
    auto& objects = it->second;
    std::erase(objects, &object);
    if (objects.empty()) {
        ::inotify_rm_watch(n.fd, object.watch);
        n.byWatch.erase(it);
    }
    object.watch = -1;
}

} // namespace detail

Handle findFirstChangeNotification(const std::string& winPath, bool watchSubtree,
                                   std::uint32_t filter) {
    if (watchSubtree || (filter & (notify::FileName | notify::DirName | notify::Attributes)) == 0)
        return invalid(WinError::InvalidParameter);
    const auto host = toHostPath(winPath);
    if (!host)
        return invalid(WinError::PathNotFound);

    std::lock_guard<std::mutex> lock(detail::objectLock());
    Notifier& n = notifier();
    const int fd = instance();
    if (fd < 0)
        return invalid(WinError::TooManyOpenFiles);
    const std::uint32_t mask = kernelMask(filter);
    const int watch =
        n.addWatch ? n.addWatch(fd, *host, mask) : ::inotify_add_watch(fd, host->c_str(), mask);
    if (watch < 0)
        return invalid(watchError(errno));

    auto object = std::make_shared<WaitObject>(WaitObject::Kind::ChangeNotification);
    object->watch = watch;
    object->filter = filter;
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
    // One hold of the lock: many monitors closing at once queue at it once each.
    std::lock_guard<std::mutex> lock(detail::objectLock());
    const auto object = detail::findObject(handle);
    if (!object || object->kind != WaitObject::Kind::ChangeNotification) {
        detail::setLastWaitError(WinError::InvalidHandle);
        return false;
    }
    (void)detail::takeObject(handle);
    detail::releaseWatch(*object);
    return true;
}

void setAddWatchFunction(AddWatchFunction add) {
    std::lock_guard<std::mutex> lock(detail::objectLock());
    notifier().addWatch = std::move(add);
}

ChangeNotificationFigures changeNotificationFigures() {
    std::lock_guard<std::mutex> lock(detail::objectLock());
    const Notifier& n = notifier();
    return {n.handles, n.byWatch.size(), n.fd >= 0 ? 1 : 0};
}

} // namespace platform
