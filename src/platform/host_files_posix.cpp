/*
 * Reads whole files, makes chains of folders and replaces files, all by host path. These
 * operations ask the fault hook ahead of their steps, and injected turns its answer into an errno,
 * so real and injected failures leave by the same HostResult. A replacement is written to a
 * temporary file in the target's own folder and renamed over the target, so the old bytes stay in
 * place until the new ones are complete.
 */
#include "fs_internal.h"
#include "host_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The errno that an error answered by the fault hook stands for; answer receives what it said.
int injected(FsOp op, const std::string& hostPath, WinError& answer) {
    // Overwritten on each call, so after a step that passes, answer is Success again and a later
    // failure of a real call is not reported as injected.
    answer = detail::fault(op, hostPath);
    switch (answer) {
    case WinError::Success:
        return 0;
    case WinError::FileNotFound:
    case WinError::PathNotFound:
        return ENOENT;
    case WinError::AccessDenied:
        return EACCES;
    case WinError::WriteProtect:
        return EROFS;
    case WinError::DiskFull:
    case WinError::HandleDiskFull:
        return ENOSPC;
    case WinError::AlreadyExists:
    case WinError::FileExists:
        return EEXIST;
    case WinError::SharingViolation:
        return EBUSY;
    default:
        return EIO;
    }
}

// "/a/b" gives "/a", "/a" gives "/", and "a" gives ".". Both "/" and "." give themselves, which is
// what ends the climb in makeHostFolders.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The errno a file of this kind answers where a regular file is needed.
int notRegular(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : ENOTSUP;
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// A new file beside target, opened for writing; fd < 0 with the errno on failure.
int createTemporary(const std::string& target, std::string& temp, int& err) {
    // Keeps names apart between threads; the process id does so between processes, and the random
    // part helps against leftovers of an earlier process with the same id.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    // Same folder as the target, because a rename cannot cross file systems. "/etc/app.conf" gives
    // "/etc/.app.conf.vek" and then the numbers; a target without a slash is taken whole, since
    // npos + 1 is 0.
    const std::string stem =
        folderOf(target) + "/." + target.substr(target.find_last_of('/') + 1) + ".vek";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(rd() % 100000);
        // O_EXCL refuses a name that is already taken, even by a link, so nothing existing is
        // overwritten. Only that case is tried again under another name.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            err = errno;
            return -1;
        }
    }
    err = EEXIST;
    return -1;
}

} // namespace

HostKind hostKindOf(const std::string& path) {
    struct stat st {};
    // Any failure counts as Missing, a folder that may not be searched included.
    if (::stat(path.c_str(), &st) != 0)
        return HostKind::Missing;
    if (S_ISDIR(st.st_mode))
        return HostKind::Folder;
    if (S_ISFIFO(st.st_mode))
        return HostKind::Fifo;
    if (S_ISSOCK(st.st_mode))
        return HostKind::Socket;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return HostKind::Device;
    return HostKind::File;
}

HostResult readHostFile(const std::string& path, std::string& out) {
    out.clear();
    WinError answer{};
    if (const int e = injected(FsOp::OpenRead, path, answer); e != 0)
        return {e, path, answer};
    // The kind is looked at before the open and again on the opened file: a FIFO put in its
    // place meanwhile is opened without waiting (O_NONBLOCK) and refused.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {errno, path};
    if (!S_ISREG(st.st_mode))
        return {notRegular(st.st_mode), path};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {errno, path};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = notRegular(st.st_mode);
    char buffer[65536];
    // Reads to the end instead of relying on st_size, which is 0 for files such as those in /proc.
    // An error from the check above skips the loop but still reaches the close.
    while (err == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        else if (n == 0)
            break;
        else
            out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A read that fails midway must not pass on part of the file.
    if (err != 0)
        out.clear();
    return {err, err != 0 ? path : std::string()};
}

HostResult makeHostFolders(const std::string& folder, unsigned mode,
                           std::vector<std::string>* created) {
    std::string at = folder;
    // "/a/b/" would otherwise have "/a/b" as its parent, and the same folder would be listed
    // twice.
    while (at.size() > 1 && at.back() == '/')
        at.pop_back();
    // Up to the first folder that exists; every step on the way is missing.
    std::vector<std::string> missing;
    for (;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return {ENOTDIR, at};
            break;
        }
        // ENOTDIR means that a file stands higher up; the climb goes on until it reaches that file
        // and can name it.
        if (errno != ENOENT && errno != ENOTDIR)
            return {errno, at};
        missing.push_back(at);
        const std::string parent = folderOf(at);
        if (parent == at)
            break;
        at = parent;
    }
    // The list was gathered from the inside out, so it is walked backwards: with only "/a"
    // present, "/a/b" is made before "/a/b/c". Folders made before a failure stay, and created
    // names them.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        WinError answer{};
        if (const int e = injected(FsOp::CreateFolder, *it, answer); e != 0)
            return {e, *it, answer};
        if (::mkdir(it->c_str(), static_cast<mode_t>(mode)) == 0) {
            if (created != nullptr)
                created->push_back(*it);
            continue;
        }
        // Saved because the stat below may change errno.
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return {err == EEXIST ? ENOTDIR : err, *it};
    }
    return {};
}

HostResult replaceHostFile(const std::string& path, std::string_view bytes,
                           std::optional<unsigned> mode) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Renaming over the link itself would replace the link, so the target becomes the file
            // behind it. A link that leads nowhere fails here with ENOENT.
            char real[PATH_MAX];
            if (::realpath(path.c_str(), real) == nullptr)
                return {errno, path};
            target = real;
            if (::stat(target.c_str(), &st) != 0)
                return {errno, path};
        }
        if (!S_ISREG(st.st_mode))
            return {notRegular(st.st_mode), path};
        // An old file with mode 0640 passes it on. When no file exists and no mode is given, the
        // temporary file keeps what the umask left of 0666.
        if (!mode)
            mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return {errno, path};
    }
    WinError answer{};
    if (const int e = injected(FsOp::OpenWrite, path, answer); e != 0)
        return {e, path, answer};
    std::string temp;
    int err = 0;
    const int fd = createTemporary(target, temp, err);
    if (fd < 0)
        return {err, path};

    // From here on, the first error is kept in err and the later steps are skipped, so every path
    // still closes the descriptor and removes the temporary file on failure.
    err = injected(FsOp::Write, path, answer);
    if (err == 0)
        err = writeAll(fd, bytes);
    if (err == 0 && mode) {
        err = injected(FsOp::SetAttributes, path, answer);
        // Set with fchmod because the umask would have narrowed a mode given to open.
        if (err == 0 && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0)
            err = errno;
    }
    // The bytes must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // Closes in any case, but its error counts only when nothing failed earlier.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0)
        err = injected(FsOp::Rename, path, answer);
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return {err, path, answer};
    }
    // Makes the rename itself durable. The new file is in place already, so a folder that
    // cannot be synced is no failure of the replacement.
    const int dirFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace platform
