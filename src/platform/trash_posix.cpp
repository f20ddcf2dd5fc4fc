// The desktop trash: the home trash or the volume's own, found and made as file managers do, and
// an item moved there by one rename inside the held folder's descriptor.
#include "trash.h"

#include "folder_handle.h"
#include "fs_internal.h"
#include "host_files.h"
#include "mount_table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

using detail::isReadOnlyMode;

namespace {

// A descriptor closed with the object.
struct OwnedFd {
    int fd = -1;
    OwnedFd() = default;
    explicit OwnedFd(int f) : fd(f) {}
    OwnedFd(OwnedFd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    OwnedFd& operator=(OwnedFd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A trash ready to take items: its "files" and "info" folders held open.
struct TrashPlace {
    std::string hostPath; // the trash folder itself
    std::string topdir;   // the volume's top folder; empty for the home trash (Path is absolute)
    OwnedFd files;
    OwnedFd info;
};

// Stands for "the trash lies on another mount than the item" until the volume's own is tried.
constexpr WinError OtherMount = WinError::NotSameDevice;

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("\\/\0", 3)) == std::string::npos;
}

std::string joinHost(const std::string& folder, const std::string& name) {
    return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

// Why no trash could be had: a read-only medium or no descriptor left says so, anything else
// is no trash there.
WinError setupError(int err) {
    if (err == EMFILE || err == ENFILE)
        return WinError::TooManyOpenFiles;
    return err == EROFS ? WinError::WriteProtect : WinError::NotSupported;
}

// The path as a URI path: every byte but the unreserved ones and "/" as %XX.
std::string percentEncoded(const std::string& path) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        }
    }
    return out;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    struct tm lt {};
    localtime_r(&now, &lt);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &lt);
    return text;
}

// The host path of the folder a descriptor holds, as the kernel names it (no link in it);
// fallback when the kernel cannot tell.
std::string realFolderPath(int fd, const std::string& fallback) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[4096];
    const ssize_t n = ::readlink(link, buf, sizeof buf - 1);
    if (n <= 0 || buf[0] != '/')
        return fallback;
    return std::string(buf, static_cast<std::size_t>(n));
}

// Makes (0700) and opens the folder name inside dirFd: a real folder of ours, never a link.
WinError ownFolder(int dirFd, const char* name, OwnedFd& out) {
    if (::mkdirat(dirFd, name, 0700) != 0 && errno != EEXIST)
        return setupError(errno);
    OwnedFd fd(::openat(dirFd, name, FolderFlags));
    if (fd.fd < 0)
        return setupError(errno);
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return WinError::NotSupported;
    out = std::move(fd);
    return WinError::Success;
}

// Holds the trash folder's "files" and "info" folders, made when missing.
WinError openParts(int trashFd, TrashPlace& place) {
    if (auto e = ownFolder(trashFd, "files", place.files); e != WinError::Success)
        return e;
    return ownFolder(trashFd, "info", place.info);
}

// $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash; nothing without an absolute base.
std::optional<std::string> homeTrashPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return joinHost(data, "Trash");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return joinHost(home, ".local/share/Trash");
    return std::nullopt;
}

// The device the home trash is (or would be made) on: its nearest existing folder's.
std::optional<dev_t> deviceOfNearest(std::string path) {
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            return st.st_dev;
        if (path == "/")
            return std::nullopt;
        path = detail::hostParent(path);
    }
}

WinError openHomeTrash(const std::string& path, TrashPlace& place) {
    const HostResult made = makeHostFolders(path, 0700);
    if (!made.ok())
        return made.injected != WinError::Success ? made.injected : setupError(made.error);
    OwnedFd trash(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); // the user's own
    if (trash.fd < 0)
        return setupError(errno);
    place.hostPath = path;
    place.topdir.clear();
    return openParts(trash.fd, place);
}

// The mount point that holds the folder at realPath on device dev: the deepest mount on its
// way, else the highest folder above it on that device.
std::string topFolderOf(const std::string& realPath, dev_t dev) {
    std::string text;
    std::string best;
    if (readHostFile("/proc/self/mountinfo", text).ok()) {
        for (const auto& m : visibleMounts(parseMountInfo(text))) {
            const auto& p = m.mountPoint;
            const bool holds = p == "/" || realPath == p ||
                               (realPath.compare(0, p.size(), p) == 0 && realPath[p.size()] == '/');
            if (holds && p.size() > best.size())
                best = p;
        }
        struct stat st {};
        if (!best.empty() && ::stat(best.c_str(), &st) == 0 && st.st_dev == dev)
            return best;
    }
    std::string top = realPath;
    while (top != "/") {
        struct stat st {};
        const std::string up = detail::hostParent(top);
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        top = up;
    }
    return top;
}

// $topdir/.Trash/$uid when $topdir/.Trash is a real sticky folder, else $topdir/.Trash-$uid.
WinError openVolumeTrash(const std::string& top, dev_t dev, TrashPlace& place) {
    OwnedFd topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (topFd.fd < 0)
        return setupError(errno);
    struct stat st {};
    if (::fstat(topFd.fd, &st) != 0 || st.st_dev != dev)
        return WinError::NotSupported;
    const std::string uid = std::to_string(::geteuid());
    place.topdir = top;
    OwnedFd shared(::openat(topFd.fd, ".Trash", FolderFlags));
    if (shared.fd >= 0 && ::fstat(shared.fd, &st) == 0 && (st.st_mode & S_ISVTX)) {
        OwnedFd mine;
        if (ownFolder(shared.fd, uid.c_str(), mine) == WinError::Success &&
            openParts(mine.fd, place) == WinError::Success) {
            place.hostPath = joinHost(top, ".Trash/" + uid);
            return WinError::Success;
        }
    }
    OwnedFd mine;
    if (auto e = ownFolder(topFd.fd, (".Trash-" + uid).c_str(), mine); e != WinError::Success)
        return e;
    place.hostPath = joinHost(top, ".Trash-" + uid);
    return openParts(mine.fd, place);
}

// The name the item takes in the trash: name, then "name.2", "name.3" ... A name too long to
// carry ".trashinfo" and a number is cut (at a character's start); Path keeps the whole one.
std::string trashName(const std::string& name, int attempt) {
    constexpr std::size_t Room = NAME_MAX - 10 - 8;
    std::string base = name;
    if (base.size() > Room) {
        std::size_t cut = Room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    return attempt == 1 ? base : base + "." + std::to_string(attempt);
}

WinError writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? winErrorFromErrno(errno) : WinError::DiskFull;
        done += static_cast<std::size_t>(n);
    }
    return WinError::Success;
}

// Renames the item to files/target without replacing anything there.
int renameNoReplace(int fromFd, const std::string& name, int toFd, const std::string& target) {
    if (::renameat2(fromFd, name.c_str(), toFd, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system without the flag: the look and the rename are two steps there.
    struct stat st {};
    if (::fstatat(toFd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, name.c_str(), toFd, target.c_str()) == 0 ? 0 : errno;
}

// Writes the info file under a free name, then renames the item beside it; on any failure the
// info file goes again.
WinError moveInto(TrashPlace& place, int dirFd, const std::string& name, const std::string& host,
                  const std::string& infoPath, TrashedItem* where) {
    const std::string info = "[Trash Info]\nPath=" + percentEncoded(infoPath) +
                             "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt <= 100000; ++attempt) {
        const std::string target = trashName(name, attempt);
        const std::string infoName = target + ".trashinfo";
        OwnedFd fd(::openat(place.info.fd, infoName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.fd < 0 && errno == EEXIST)
            continue;
        if (fd.fd < 0)
            return winErrorFromErrno(errno);
        WinError e = writeAll(fd.fd, info);
        if (e == WinError::Success)
            e = detail::fault(FsOp::Rename, host);
        int err = 0;
        if (e == WinError::Success)
            err = renameNoReplace(dirFd, name, place.files.fd, target);
        if (e != WinError::Success || err != 0) {
            ::unlinkat(place.info.fd, infoName.c_str(), 0);
            if (e == WinError::Success && err == EEXIST)
                continue; // an item of that name is in files/ without its info
            if (e == WinError::Success)
                e = err == EXDEV ? OtherMount : detail::errnoError(err, host);
            return e;
        }
        if (where) {
            where->itemPath = joinHost(place.hostPath, "files/" + target);
            where->infoPath = joinHost(place.hostPath, "info/" + infoName);
        }
        return WinError::Success;
    }
    return WinError::AlreadyExists;
}

// The item's path as the info file holds it for a trash on the volume whose top folder is top.
// (absolute where the item's path does not lie below it, as the format allows).
std::string relativeTo(const std::string& top, const std::string& itemPath) {
    if (top == "/")
        return itemPath.substr(1);
    if (itemPath.size() > top.size() && itemPath.compare(0, top.size(), top) == 0 &&
        itemPath[top.size()] == '/')
        return itemPath.substr(top.size() + 1);
    return itemPath;
}

} // namespace

WinError moveChildToTrash(const FolderHandle& parent, const std::string& name, TrashedItem* where) {
    if (!parent.isOpen())
        return WinError::InvalidHandle;
    if (!isPlainName(name))
        return WinError::InvalidName;
    const std::string host = parent.childHostPath(name);
    FolderHandle::At a;
    parent.at(name, a);
    if (a.error != WinError::Success)
        return a.error;
    struct stat item {};
    struct stat folder {};
    if (::fstatat(a.dirFd, a.name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return detail::errnoError(errno, host);
    if (!S_ISLNK(item.st_mode) && isReadOnlyMode(item.st_mode))
        return WinError::AccessDenied; // the removals' own read-only rule
    if (::fstat(a.dirFd, &folder) != 0)
        return detail::errnoError(errno, parent.hostPath());
    if (folder.st_dev != item.st_dev)
        return WinError::NotSupported; // a mount point: it cannot leave its place
    struct statvfs vfs {};
    if (::fstatvfs(a.dirFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return WinError::WriteProtect;

    const std::string realParent = realFolderPath(a.dirFd, parent.hostPath());
    const std::string itemPath = joinHost(realParent, name);
    WinError e = OtherMount;
    if (const auto home = homeTrashPath(); home && deviceOfNearest(*home) == item.st_dev) {
        TrashPlace place;
        e = openHomeTrash(*home, place);
        if (e == WinError::Success)
            e = moveInto(place, a.dirFd, a.name, host, itemPath, where);
    }
    if (e == OtherMount) {
        TrashPlace place;
        const std::string top = topFolderOf(realParent, item.st_dev);
        e = openVolumeTrash(top, item.st_dev, place);
        if (e == WinError::Success)
            e = moveInto(place, a.dirFd, a.name, host, relativeTo(top, itemPath), where);
    }
    return e == OtherMount ? WinError::NotSupported : e;
}

} // namespace platform
