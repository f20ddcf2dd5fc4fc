/*
 * Carries out Windows-style file operations on a Linux host: a Windows path comes in, the drive
 * map turns it into a host path, and the result goes back as a Windows error code, attribute set
 * or time. Operations that read or change an entry begin in startOperation, which resolves the
 * path, applies the caller's rules and consults the fault hook before the host is touched. A host
 * call that then fails has its errno translated, mostly through errnoError. The volume queries
 * resolve paths themselves and bypass the hook. The hook is the state shared between threads here,
 * guarded by a mutex with an atomic flag in front.
 */
#include "drive_map.h"
#include "file_system.h"
#include "fs_internal.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace detail {

namespace {
// Lets fault() return without taking the mutex while no hook is installed, which keeps the cost of
// ordinary operations low.
std::atomic<bool> g_hookSet{false};
std::mutex g_hookMutex;
FaultHook g_hook;
} // namespace

WinError resolve(const std::string& winPath, HostPath& out) {
    // Host calls take the path through c_str(), which would end at an embedded NUL and act on a
    // shorter name.
    if (winPath.find('\0') != std::string::npos)
        return WinError::InvalidName;
    // Two leading separators in either style, mixed ones included, are refused before the drive
    // map is asked.
    if (winPath.size() >= 2 && (winPath[0] == '\\' || winPath[0] == '/') &&
        (winPath[1] == '\\' || winPath[1] == '/'))
        return WinError::BadNetPath;
    const auto full = fullWindowsPath(winPath);
    if (!full)
        return WinError::PathNotFound;
    const auto host = driveMapSnapshot()->hostPathOfFull(*full);
    if (!host)
        return WinError::PathNotFound;
    out.path = *host;
    // A full path of three characters is a bare root such as "E:\", which has no name of its own.
    // For "E:\a\b" the name is "b".
    out.isDriveRoot = full->size() == 3;
    out.name = out.isDriveRoot ? std::string() : full->substr(full->find_last_of('\\') + 1);
    return WinError::Success;
}

// Looks for characters that Windows forbids in names. The scan starts at index 2 so that the
// drive's own colon passes, while a colon further on is refused. Backslashes pass as separators.
WinError checkNewName(const std::string& winPath) {
    const auto full = fullWindowsPath(winPath);
    if (!full)
        return WinError::Success; // resolve() tells what is wrong with it
    for (std::size_t i = 2; i < full->size(); ++i) {
        const auto c = static_cast<unsigned char>((*full)[i]);
        if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|')
            return WinError::InvalidName;
    }
    return WinError::Success;
}

// ENOENT alone does not say whether the entry or its folder is missing, so the parent is looked up
// to tell the two apart. That stat can overwrite errno, which is why the code arrives as a
// parameter.
WinError errnoError(int err, const std::string& hostPath) {
    bool parentMissing = false;
    if (err == ENOENT) {
        struct stat st {};
        parentMissing = stat(hostParent(hostPath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    }
    return winErrorFromErrno(err, parentMissing);
}

WinError fault(FsOp op, const std::string& hostPath) {
    if (!g_hookSet.load(std::memory_order_acquire))
        return WinError::Success;
    // The hook is copied under the lock and called outside it, so a hook may itself call
    // setFaultHook without deadlock, and a slow one does not block other threads.
    FaultHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    return hook ? hook(op, hostPath) : WinError::Success;
}

// The order decides which error wins: a bad path first, then the drive root rule, then the name
// check, and the hook last. The hook therefore sees only host paths that passed the rest. A
// driveRoot rule of Success means that roots are allowed.
WinError startOperation(FsOp op, const std::string& winPath, HostPath& out,
                        const StartRules& rules) {
    if (auto e = resolve(winPath, out); e != WinError::Success)
        return e;
    if (rules.driveRoot != WinError::Success && out.isDriveRoot)
        return rules.driveRoot;
    if (rules.newName) {
        if (auto e = checkNewName(winPath); e != WinError::Success)
            return e;
    }
    return fault(op, out.path);
}

FileTime fileTimeOf(const struct timespec& ts) {
    constexpr std::int64_t EpochDiff = 11644473600; // seconds from 1601 to 1970
    // Counts 100-nanosecond ticks since 1601. The Unix epoch gives 11644473600 * 10000000 =
    // 116444736000000000, and 250 ns add 2 ticks. Times before 1601 come out negative and are held
    // at 0.
    const std::int64_t ticks =
        (static_cast<std::int64_t>(ts.tv_sec) + EpochDiff) * 10000000 + ts.tv_nsec / 100;
    return ticks < 0 ? 0 : static_cast<FileTime>(ticks);
}

} // namespace detail

using detail::checkNewName;
using detail::errnoError;
using detail::fault;
using detail::HostPath;
using detail::isReadOnlyMode;
using detail::resolve;
using detail::startOperation;

void setFaultHook(FaultHook hook) {
    std::lock_guard lock(detail::g_hookMutex);
    // Flag and hook change under one lock, so a thread that sees the flag set waits in fault()
    // until the new hook is in place. An empty hook clears the flag, and a thread already past the
    // flag test finds the empty copy and gets Success.
    detail::g_hookSet.store(static_cast<bool>(hook), std::memory_order_release);
    detail::g_hook = std::move(hook);
}

AttrResult getFileAttributes(const std::string& winPath) {
    AttrResult r;
    HostPath h;
    if ((r.error = startOperation(FsOp::Attributes, winPath, h)) != WinError::Success)
        return r;
    // lstat shows the entry itself, so a link is noticed before its target is consulted. When the
    // target can be read, its mode replaces the link's, and a link to a folder reports both
    // ReparsePoint and Directory.
    struct stat ls {};
    if (lstat(h.path.c_str(), &ls) != 0) {
        r.error = errnoError(errno, h.path);
        return r;
    }
    std::uint32_t a = 0;
    struct stat st = ls;
    if (S_ISLNK(ls.st_mode)) {
        r.link = true;
        a |= attr::ReparsePoint;
        struct stat target {};
        if (stat(h.path.c_str(), &target) == 0) {
            st = target;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            // The target is there or not, nobody can tell (no access, an I/O error, a loop):
            // taking it for a file would make a mirrored folder look superfluous.
            r.error = winErrorFromErrno(errno);
            return r;
        } // else a dangling link stays a (deletable) file entry
    }
    a |= S_ISDIR(st.st_mode) ? attr::Directory : attr::Archive;
    if (isReadOnlyMode(st.st_mode))
        a |= attr::ReadOnly;
    // Hidden follows the Unix dot-name convention. A drive root has an empty name and so is not
    // hidden, whatever its host folder is called.
    if (!h.name.empty() && h.name.front() == '.')
        a |= attr::Hidden;
    r.attributes = a;
    return r;
}

WinError setReadOnly(const std::string& winPath, bool readOnly) {
    HostPath h;
    if (auto e = startOperation(FsOp::SetAttributes, winPath, h); e != WinError::Success)
        return e;
    struct stat st {};
    if (stat(h.path.c_str(), &st) != 0)
        return errnoError(errno, h.path);
    // Setting read-only drops all three write bits, but clearing it gives back only the owner's:
    // 0664 becomes 0444 and then 0644. The mask 07777 keeps the set-id and sticky bits and strips
    // the file type.
    const mode_t mode =
        readOnly ? (st.st_mode & 07777 & ~mode_t(0222)) : ((st.st_mode & 07777) | S_IWUSR);
    if (chmod(h.path.c_str(), mode) != 0)
        return errnoError(errno, h.path);
    return WinError::Success;
}

WinError createFolder(const std::string& winPath) {
    HostPath h;
    if (auto e = startOperation(FsOp::CreateFolder, winPath, h, {WinError::AlreadyExists, true});
        e != WinError::Success)
        return e;
    // For mkdir, ENOENT means that something on the way to the new folder is missing, so the
    // answer is PathNotFound without a look at the parent.
    if (mkdir(h.path.c_str(), 0777) != 0)
        return errno == ENOENT ? WinError::PathNotFound : errnoError(errno, h.path);
    return WinError::Success;
}

WinError removeFolder(const std::string& winPath) {
    HostPath h;
    if (auto e = startOperation(FsOp::RemoveFolder, winPath, h, {WinError::AccessDenied});
        e != WinError::Success)
        return e;
    struct stat st {};
    if (lstat(h.path.c_str(), &st) != 0)
        return errnoError(errno, h.path);
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder goes as the link; nothing behind it is touched.
        struct stat target {};
        // A link to a file and a dangling link are refused here; deleteFile is the operation that
        // removes them.
        if (stat(h.path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
            return WinError::DirectoryInvalid;
        return unlink(h.path.c_str()) == 0 ? WinError::Success : errnoError(errno, h.path);
    }
    if (!S_ISDIR(st.st_mode))
        return WinError::DirectoryInvalid;
    // rmdir depends on the permissions of the parent, not on the folder's own write bits, so the
    // read-only rule has to be enforced here.
    if (isReadOnlyMode(st.st_mode))
        return WinError::AccessDenied;
    // POSIX lets rmdir report a folder with entries as EEXIST. It is caught here because elsewhere
    // that code means a name already taken.
    if (rmdir(h.path.c_str()) != 0)
        return errno == EEXIST ? WinError::DirNotEmpty : errnoError(errno, h.path);
    return WinError::Success;
}

WinError deleteFile(const std::string& winPath) {
    HostPath h;
    if (auto e = startOperation(FsOp::DeleteFile, winPath, h, {WinError::AccessDenied});
        e != WinError::Success)
        return e;
    struct stat st {};
    if (lstat(h.path.c_str(), &st) != 0)
        return errnoError(errno, h.path);
    if (S_ISDIR(st.st_mode))
        return WinError::AccessDenied;
    // unlink ignores the file's own write bits, hence the explicit test. A link is exempt and goes
    // even when its target is read-only.
    if (!S_ISLNK(st.st_mode) && isReadOnlyMode(st.st_mode))
        return WinError::AccessDenied;
    if (unlink(h.path.c_str()) != 0)
        return errnoError(errno, h.path);
    return WinError::Success;
}

std::string currentFolder() {
    return currentFolderPath();
}

WinError setCurrentFolder(const std::string& winPath) {
    HostPath h;
    if (auto e = startOperation(FsOp::OpenFolder, winPath, h); e != WinError::Success)
        return e;
    // What changing into the folder would ask, without moving the process's working folder.
    struct stat st {};
    if (stat(h.path.c_str(), &st) != 0)
        return errno == ENOTDIR ? WinError::DirectoryInvalid : errnoError(errno, h.path);
    if (!S_ISDIR(st.st_mode))
        return WinError::DirectoryInvalid;
    if (access(h.path.c_str(), X_OK) != 0)
        return errnoError(errno, h.path);
    // The folder by the names it has on disk, as the system reads a current folder back.
    std::string name;
    // realpath allocates the string it returns, so it is freed here. If it fails, or the real path
    // lies on no mapped drive, name stays empty and the full form of the caller's path is
    // remembered instead.
    if (char* real = realpath(h.path.c_str(), nullptr)) {
        name = driveMapSnapshot()->windowsPathOf(real).value_or(std::string());
        std::free(real);
    }
    if (name.empty())
        name = fullWindowsPath(winPath).value_or(winPath);
    rememberCurrentFolder(name);
    return WinError::Success;
}

std::int64_t freeBytes(const std::string& drive) {
    const auto full = fullWindowsPath(drive);
    if (!full)
        return -1;
    // The loop below climbs from host towards root, so both must come from one snapshot; after a
    // remapping between two lookups, root might not lie above host at all.
    const auto map = driveMapSnapshot(); // root and path from the same map
    const auto root = map->hostRoot((*full)[0]);
    auto host = map->hostPathOfFull(*full);
    if (!root || !host)
        return -1;
    // The nearest existing folder on the drive tells the volume, as any folder does on Windows.
    for (;;) {
        struct statvfs sv {};
        if (statvfs(host->c_str(), &sv) == 0)
            return static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
        // Tested after statvfs, so the drive's root is itself tried before the answer becomes -1.
        if (*host == *root || *host == "/")
            return -1;
        *host = detail::hostParent(*host);
    }
}

VolumeInfo volumeInformation(const std::string& rootPath) {
    VolumeInfo info;
    HostPath h;
    if (resolve(rootPath, h) != WinError::Success)
        return info;
    struct statfs sf {};
    if (statfs(h.path.c_str(), &sf) != 0)
        return info;
    constexpr long ExfatMagic = 0x2011BAB0;
    const long type = static_cast<long>(sf.f_type);
    // Set only once the path has resolved and statfs has answered; on either failure the caller
    // gets info as it was constructed.
    info.ok = true;
    info.caseSensitive = !(type == MSDOS_SUPER_MAGIC || type == ExfatMagic);
    info.casePreserving = true;
    return info;
}

namespace {

// Packs local time into two 16-bit words: years since 1980, month and day in one, hours, minutes
// and two-second units in the other. 2024-03-15 13:45:31 gives date (44 << 9) | (3 << 5) | 15 =
// 0x586F and time (13 << 11) | (45 << 5) | 15 = 0x6DAF, which reads back as 13:45:30.
DosDateTime dosFromTime(std::time_t t) {
    struct tm lt {};
    localtime_r(&t, &lt);
    // DOS dates cover 1980 to 2107; times outside are held at the ends.
    if (lt.tm_year < 80)
        return {static_cast<std::uint16_t>((0 << 9) | (1 << 5) | 1), 0};
    if (lt.tm_year > 207)
        return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
                static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
    DosDateTime d;
    d.date =
        static_cast<std::uint16_t>(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    d.time = static_cast<std::uint16_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
    return d;
}

bool timeFromDos(DosDateTime d, std::time_t& out) {
    struct tm lt {};
    lt.tm_year = ((d.date >> 9) & 0x7F) + 80;
    lt.tm_mon = ((d.date >> 5) & 0x0F) - 1;
    lt.tm_mday = d.date & 0x1F;
    lt.tm_hour = (d.time >> 11) & 0x1F;
    lt.tm_min = (d.time >> 5) & 0x3F;
    lt.tm_sec = (d.time & 0x1F) * 2;
    // A DOS time does not record daylight saving, so mktime is left to work it out for that date.
    lt.tm_isdst = -1;
    // The bit fields can hold more than a calendar does: a date word of 0 yields month -1, and a
    // seconds field of 31 yields 62. Such values are refused before mktime could roll them over
    // into another date.
    if (lt.tm_mon < 0 || lt.tm_mon > 11 || lt.tm_mday < 1 || lt.tm_hour > 23 || lt.tm_min > 59 ||
        lt.tm_sec > 59)
        return false;
    out = mktime(&lt);
    return out != static_cast<std::time_t>(-1);
}

} // namespace

WinError lastWriteDosTime(const std::string& winPath, DosDateTime& out) {
    HostPath h;
    if (auto e = startOperation(FsOp::Attributes, winPath, h); e != WinError::Success)
        return e;
    struct stat st {};
    if (stat(h.path.c_str(), &st) != 0)
        return errnoError(errno, h.path);
    out = dosFromTime(st.st_mtim.tv_sec);
    return WinError::Success;
}

WinError setLastWriteDosTime(const std::string& winPath, DosDateTime when) {
    HostPath h;
    if (auto e = startOperation(FsOp::SetTime, winPath, h); e != WinError::Success)
        return e;
    std::time_t t = 0;
    // The stamp is checked before the file is looked at, so a malformed one is InvalidParameter
    // even when the file is missing.
    if (!timeFromDos(when, t))
        return WinError::InvalidParameter;
    struct stat st {};
    if (stat(h.path.c_str(), &st) != 0)
        return errnoError(errno, h.path);
    // Setting a time needs write access on Windows, which a read-only file refuses.
    if (!S_ISDIR(st.st_mode) && isReadOnlyMode(st.st_mode))
        return WinError::AccessDenied;
    // The first entry is the access time, left as it is by UTIME_OMIT; the second is the write
    // time. Flags of 0 follow a link, so the file changed is the one the stat above examined.
    struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    if (utimensat(AT_FDCWD, h.path.c_str(), times, 0) != 0)
        return errnoError(errno, h.path);
    return WinError::Success;
}

bool fileExists(const std::string& winPath) {
    const auto r = getFileAttributes(winPath);
    return r.exists() && !r.isDirectory();
}

// The Directory bit comes from a link's target, so a link to a folder counts as a folder here and
// not as a file in fileExists.
bool folderExists(const std::string& winPath) {
    return getFileAttributes(winPath).isDirectory();
}

} // namespace platform
