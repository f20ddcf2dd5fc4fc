/*
 * Answers a shell's questions about files and folders, and renames them, through POSIX calls. Each
 * operation first turns the Windows path into a host path and gives the fault hook a chance to
 * fail it, then asks the host and translates errno into a Windows error. ShellListing holds an
 * open directory from its constructor to its destructor, and next draws entries from it one at a
 * time. Links are reported as links, but hasSubfolder and the check on a parent folder follow
 * them.
 */
#include "shell_items.h"

#include "fs_internal.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

using detail::errnoError;
using detail::fault;
using detail::hostParent;
using detail::HostPath;
using detail::isReadOnlyMode;
using detail::resolve;
using detail::startOperation;

namespace {

// Entries a has-a-subfolder listing looks at before it guesses.
constexpr int SubfolderProbeLimit = 256;

// The folder that holds an item must exist and not be read-only for the item to change name.
WinError parentAllowsChange(const std::string& hostItem) {
    struct stat st {};
    // stat follows links, so a parent reached through a link is judged by the folder it points to.
    if (stat(hostParent(hostItem).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return WinError::PathNotFound;
    return isReadOnlyMode(st.st_mode) ? WinError::AccessDenied : WinError::Success;
}

} // namespace

WinError itemStatus(const std::string& winPath, ItemStatus& out) {
    // Cleared first, so a failed call leaves the defaults and not an earlier item's data.
    out = ItemStatus{};
    HostPath h;
    if (auto e = startOperation(FsOp::Attributes, winPath, h); e != WinError::Success)
        return e;
    struct stat st {};
    if (lstat(h.path.c_str(), &st) != 0)
        return errnoError(errno, h.path);
    out.isLink = S_ISLNK(st.st_mode);
    out.isDirectory = S_ISDIR(st.st_mode);
    // The mode bits of a link say nothing about write access to its target, so a link is not
    // reported as read-only.
    out.readOnly = !out.isLink && isReadOnlyMode(st.st_mode);
    out.size = out.isLink || out.isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
    out.lastWrite = detail::fileTimeOf(st.st_mtim);
    return WinError::Success;
}

bool hasSubfolder(const std::string& winFolder) {
    HostPath h;
    if (startOperation(FsOp::Attributes, winFolder, h) != WinError::Success)
        return false;
    struct stat st {};
    if (stat(h.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Most file systems count "." and every subfolder's ".." as links of the folder; some
    // (btrfs, or ext4 past 65,000 subfolders) answer 1, which tells nothing.
    if (st.st_nlink >= 2)
        return st.st_nlink > 2;
    DirListing listing(winFolder);
    DirEntry entry;
    for (int seen = 0; listing.next(entry); ++seen) {
        if (entry.isDirectory && entry.name != "." && entry.name != "..")
            return true;
        // Tested after the folder check, so the entry that reaches the limit is still looked at
        // before the guess is made.
        if (seen >= SubfolderProbeLimit)
            return true;
    }
    return false;
}

ShellListing::ShellListing(const std::string& winFolder, bool subfolderHints)
    : m_hints(subfolderHints) {
    HostPath h;
    // On failure m_dir stays null, which makes next return false at once while error() tells why.
    if ((m_error = startOperation(FsOp::List, winFolder, h)) != WinError::Success)
        return;
    DIR* dir = opendir(h.path.c_str());
    if (!dir) {
        m_error = errno == ENOENT ? WinError::PathNotFound : errnoError(errno, h.path);
        return;
    }
    m_dir = dir;
}

ShellListing::~ShellListing() {
    if (m_dir)
        closedir(static_cast<DIR*>(m_dir));
}

bool ShellListing::next(ShellEntry& entry) {
    if (!m_dir)
        return false;
    DIR* dir = static_cast<DIR*>(m_dir);
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is reset on each pass because a failed fstatat below may have set it.
        errno = 0;
        const dirent* de = readdir(dir);
        if (!de) {
            if (errno != 0)
                m_error = winErrorFromErrno(errno);
            return false;
        }
        const std::string_view name = de->d_name;
        if (name == "." || name == ".." || name.find('\\') != std::string_view::npos)
            continue;
        // Field by field: the name's buffer serves the next entry too.
        entry.name.assign(name);
        entry.isDirectory = false;
        entry.isLink = false;
        entry.hasSubfolder = -1;
        unsigned char type = de->d_type;
        struct stat st {};
        bool statted = false;
        // The host is asked only when the directory entry gives no type, or when a folder's link
        // count is needed for the hint.
        if (type == DT_UNKNOWN || (type == DT_DIR && m_hints)) {
            if (fstatat(dirfd(dir), de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the listing began
            statted = true;
            // Pipes, sockets and devices end up as DT_REG too; only the folder and link flags are
            // passed on.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        entry.isDirectory = type == DT_DIR;
        entry.isLink = type == DT_LNK;
        // 2 links give 0, 5 links give 1, and a count of 1 leaves the hint at -1.
        if (entry.isDirectory && m_hints && statted && st.st_nlink >= 2)
            entry.hasSubfolder = st.st_nlink > 2 ? 1 : 0;
        return true;
    }
}

bool isValidWindowsName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from turning negative and
        // passing for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32)
            return false;
        switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            break;
        }
    }
    return name.back() != ' ' && name.back() != '.';
}

WinError moveFile(const std::string& fromWinPath, const std::string& toWinPath) {
    HostPath from, to;
    if (auto e = resolve(fromWinPath, from); e != WinError::Success)
        return e;
    if (auto e = resolve(toWinPath, to); e != WinError::Success)
        return e;
    if (from.isDriveRoot || to.isDriveRoot)
        return WinError::AccessDenied;
    // Only the new name is checked, so an item whose present name Windows forbids can still be
    // renamed to a valid one.
    if (!isValidWindowsName(to.name))
        return WinError::InvalidName;
    if (auto e = fault(FsOp::Rename, to.path); e != WinError::Success)
        return e;
    struct stat src {};
    if (lstat(from.path.c_str(), &src) != 0)
        return errnoError(errno, from.path);
    if (auto e = parentAllowsChange(from.path); e != WinError::Success)
        return e;
    // A move takes an entry out of one folder and adds it to another, so both must allow the
    // change.
    if (auto e = parentAllowsChange(to.path); e != WinError::Success)
        return e;
    struct stat dst {};
    if (lstat(to.path.c_str(), &dst) == 0) {
        // The same item under another letter case, on a volume that ignores case: a rename.
        if (dst.st_dev != src.st_dev || dst.st_ino != src.st_ino)
            return WinError::AlreadyExists;
        if (std::rename(from.path.c_str(), to.path.c_str()) != 0)
            return errnoError(errno, to.path);
        return WinError::Success;
    }
    // No replace, even when the target appears between the look above and the rename.
    if (renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, to.path.c_str(), RENAME_NOREPLACE) == 0)
        return WinError::Success;
    // EINVAL can also mean that a folder is being moved into itself. The plain rename then fails
    // the same way, and its errno is reported below.
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename; the look above has to do.
        if (lstat(to.path.c_str(), &dst) == 0)
            return WinError::AlreadyExists;
        if (std::rename(from.path.c_str(), to.path.c_str()) == 0)
            return WinError::Success;
    }
    // errno here comes from the last rename tried, as a failed rename sets it anew after the look
    // at the target.
    if (errno == EEXIST)
        return WinError::AlreadyExists;
    return errnoError(errno, to.path);
}

} // namespace platform
