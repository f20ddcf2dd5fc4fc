// Folders opened from their drive's root down without ever following a link, and what a walk
// asks of a held folder about itself: its identity, and whether a child is another mount.
#include "drive_map.h"
#include "folder_handle.h"
#include "fs_internal.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace detail {

namespace {

std::atomic<bool> g_oneAtATime{false}; // no openat2 on this host, or a test asked for it

int openOneAtATime(int dirFd, const std::string& rel, int flags) {
    int fd = dirFd;
    bool own = false;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t slash = rel.find('/', pos);
        const bool last = slash == std::string::npos;
        const std::string name = rel.substr(pos, last ? std::string::npos : slash - pos);
        const int f = last ? (flags | O_NOFOLLOW) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int next = openat(fd, name.c_str(), f);
        const int err = errno;
        if (own)
            ::close(fd);
        if (next < 0) {
            errno = err;
            return -1;
        }
        if (last)
            return next;
        fd = next;
        own = true;
        pos = slash + 1;
    }
}

} // namespace

int openBeneath(int dirFd, const std::string& rel, int flags) {
    if (!g_oneAtATime.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
        const long fd = syscall(SYS_openat2, dirFd, rel.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        // A host without openat2 (or a filter that forbids it) gets the per-name walk.
        if (errno != ENOSYS && errno != EPERM)
            return -1;
        g_oneAtATime = true;
    }
    return openOneAtATime(dirFd, rel, flags);
}

int openChildOnMount(int dirFd, const std::string& name, int flags, bool& otherMount) {
    otherMount = true; // unless the host can tell
    if (!g_oneAtATime.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
        how.resolve =
            RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH | RESOLVE_NO_XDEV;
        const long fd = syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
        if (fd >= 0) {
            otherMount = false;
            return static_cast<int>(fd);
        }
        // Anything but a mount crossing is the same for the plain open below to meet.
        if (errno == ENOSYS || errno == EPERM)
            g_oneAtATime = true;
    }
    return openat(dirFd, name.c_str(), flags | O_NOFOLLOW);
}

void setOneNameAtATime(bool oneAtATime) {
    g_oneAtATime = oneAtATime;
}

} // namespace detail

namespace {

constexpr int HeldFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A Windows path taken apart for a walk from its drive's root.
struct RootWay {
    std::string full;               // the full Windows path ("E:\a\b")
    std::string root;               // the drive's host folder
    std::vector<std::string> names; // the folders below the root, in order
    std::string host;               // the whole host path
};

WinError rootWay(const std::string& winPath, RootWay& out) {
    detail::HostPath h;
    if (auto e = detail::resolve(winPath, h); e != WinError::Success)
        return e;
    const auto full = fullWindowsPath(winPath);
    const auto map = driveMapSnapshot();
    const auto root = full ? map->hostRoot((*full)[0]) : std::nullopt;
    if (!root)
        return WinError::PathNotFound;
    out.full = *full;
    out.root = *root;
    out.host = h.path;
    std::size_t pos = 3;
    while (pos < out.full.size()) {
        std::size_t end = out.full.find('\\', pos);
        if (end == std::string::npos)
            end = out.full.size();
        if (end > pos)
            out.names.push_back(out.full.substr(pos, end - pos));
        pos = end + 1;
    }
    return WinError::Success;
}

std::string winPrefix(const RootWay& way, std::size_t count) {
    std::string p = way.full.substr(0, 2);
    for (std::size_t i = 0; i < count; ++i)
        p += "\\" + way.names[i];
    return count == 0 ? p + "\\" : p;
}

std::string hostPrefix(const RootWay& way, std::size_t count) {
    std::string p = way.root == "/" ? std::string() : way.root;
    for (std::size_t i = 0; i < count; ++i)
        p += "/" + way.names[i];
    return p.empty() ? "/" : p;
}

// Why name inside dirFd could not be opened (err), told the Windows way; a link sets linkAt.
WinError wayFailure(int err, int dirFd, const RootWay& way, std::size_t index,
                    std::string* linkAt) {
    struct stat st {};
    if (fstatat(dirFd, way.names[index].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (linkAt)
                *linkAt = winPrefix(way, index + 1);
            return ChildIsLink;
        }
        if (!S_ISDIR(st.st_mode))
            return WinError::DirectoryInvalid;
    }
    if (err == ENOENT || err == ENOTDIR || err == ELOOP)
        return WinError::PathNotFound;
    return detail::errnoError(err, hostPrefix(way, index + 1));
}

// Walks the way one name at a time from the root (making what is missing when make), and
// answers the last folder's descriptor in fd.
WinError walkWay(const RootWay& way, bool make, int& fd, std::string* linkAt) {
    fd = ::open(way.root.c_str(), HeldFlags & ~O_NOFOLLOW); // the drive's root is the map's
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? WinError::TooManyOpenFiles
                                                  : WinError::PathNotFound;
    for (std::size_t i = 0; i < way.names.size(); ++i) {
        const char* name = way.names[i].c_str();
        int next = openat(fd, name, HeldFlags);
        if (next < 0 && errno == ENOENT && make) {
            if (auto e = detail::fault(FsOp::CreateFolder, hostPrefix(way, i + 1));
                e != WinError::Success) {
                ::close(fd);
                return e;
            }
            if (mkdirat(fd, name, 0777) != 0 && errno != EEXIST) {
                const WinError e = detail::errnoError(errno, hostPrefix(way, i + 1));
                ::close(fd);
                return e;
            }
            next = openat(fd, name, HeldFlags);
        }
        if (next < 0) {
            const WinError e = errno == EMFILE || errno == ENFILE
                                   ? WinError::TooManyOpenFiles
                                   : wayFailure(errno, fd, way, i, linkAt);
            ::close(fd);
            return e;
        }
        ::close(fd);
        fd = next;
    }
    return WinError::Success;
}

} // namespace

WinError FolderHandle::openFromRoot(const std::string& winPath, FolderHandle& out,
                                    std::string* linkAt) {
    out = FolderHandle();
    RootWay way;
    if (auto e = rootWay(winPath, way); e != WinError::Success)
        return e;
    if (auto e = detail::fault(FsOp::OpenFolder, way.host); e != WinError::Success)
        return e;
    int fd = -1;
    std::string rel;
    for (const auto& name : way.names)
        rel += (rel.empty() ? "" : "/") + name;
    if (!rel.empty()) {
        const int rootFd = ::open(way.root.c_str(), HeldFlags & ~O_NOFOLLOW);
        if (rootFd >= 0) {
            fd = detail::openBeneath(rootFd, rel, HeldFlags);
            ::close(rootFd);
        }
    }
    // The one-step open failed (or there was nothing to resolve): the walk name by name
    // opens the root alone, or tells which name was in the way.
    if (fd < 0) {
        if (auto e = walkWay(way, false, fd, linkAt); e != WinError::Success)
            return e;
    }
    FolderHandle folder;
    folder.m_winPath = winPath;
    folder.m_hostPath = way.host;
    folder.m_ceiling = detail::descriptorCeiling();
    folder.holdDescriptor(fd);
    out = std::move(folder);
    return WinError::Success;
}

WinError FolderHandle::makeFromRoot(const std::string& winPath, FolderHandle& out,
                                    std::string* linkAt) {
    out = FolderHandle();
    RootWay way;
    if (auto e = rootWay(winPath, way); e != WinError::Success)
        return e;
    if (auto e = detail::checkNewName(winPath); e != WinError::Success)
        return e;
    int fd = -1;
    if (auto e = walkWay(way, true, fd, linkAt); e != WinError::Success)
        return e;
    FolderHandle folder;
    folder.m_winPath = winPath;
    folder.m_hostPath = way.host;
    folder.m_ceiling = detail::descriptorCeiling();
    folder.holdDescriptor(fd);
    out = std::move(folder);
    return WinError::Success;
}

WinError FolderHandle::identity(FolderId& out) const {
    out = FolderId{};
    if (!isOpen())
        return WinError::InvalidHandle;
    At a;
    at(".", a);
    if (a.error != WinError::Success)
        return a.error;
    struct stat st {};
    if (fstatat(a.dirFd, ".", &st, 0) != 0)
        return detail::errnoError(errno, m_hostPath);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return WinError::Success;
}

void raiseDescriptorLimit() {
    struct rlimit r {};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max)
        return;
    r.rlim_cur = r.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &r);
}

} // namespace platform
