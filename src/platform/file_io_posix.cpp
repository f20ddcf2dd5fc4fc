/*
 * Opens, reads, writes and replaces files named by Windows paths through POSIX calls, and reports
 * failures as Windows error codes. A path is first turned into a host path by resolve or
 * startOperation; the system calls work on that, and errno is translated on the way out. File
 * keeps one descriptor between calls, a negative one meaning closed, with the device and inode
 * seen at opening. The free functions do their whole job in one call and leave nothing open.
 */
#include "file_system.h"
#include "fs_internal.h"
#include "host_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using detail::checkNewName;
using detail::errnoError;
using detail::fault;
using detail::HostPath;
using detail::isReadOnlyMode;
using detail::resolve;
using detail::startOperation;

namespace {

// write may take only part of the data, so the rest is offered again: of 100 bytes with 60 taken,
// data moves on by 60 and count falls to 40. After an error the bytes already taken stay in the
// file.
WinError writeAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return winErrorFromErrno(errno);
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return WinError::Success;
}

// Windows opens no folder as a file, and opens no read-only file for writing, root or not.
// A pipe or a socket would make every later read or write wait on someone else: refused.
WinError checkOpened(int fd, bool forWriting, struct stat& st) {
    if (fstat(fd, &st) != 0)
        return winErrorFromErrno(errno);
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return WinError::AccessDenied;
    if (forWriting && isReadOnlyMode(st.st_mode))
        return WinError::AccessDenied;
    return WinError::Success;
}

} // namespace

// Errors of this close are lost; a caller that must know of them calls close itself.
File::~File() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// An object holds one file at a time: a second open fails until close. The members are set only at
// the end, so a failed open leaves the object closed and ready for another try.
WinError File::open(const std::string& winPath, Mode mode) {
    if (m_fd >= 0)
        return WinError::InvalidHandle;
    const bool writing = mode != Mode::Read;
    const bool creating = mode == Mode::CreateAlways || mode == Mode::Append;
    HostPath h;
    if (auto e = startOperation(writing ? FsOp::OpenWrite : FsOp::OpenRead, winPath, h,
                                {WinError::Success, creating});
        e != WinError::Success)
        return e;
    // O_NONBLOCK: opening a pipe must not wait for its other end; it is refused below (for
    // appending, one without a reader fails the open itself with ENXIO).
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    // No O_TRUNC here: the file is emptied by ftruncate below, after checkOpened, so a refused
    // read-only file keeps its content.
    case Mode::CreateAlways:
        flags |= O_RDWR | O_CREAT;
        break;
    case Mode::Append:
        flags |= O_WRONLY | O_APPEND | O_CREAT;
        break;
    }
    const int fd = ::open(h.path.c_str(), flags, 0666);
    if (fd < 0) {
        if (mode == Mode::Append && errno == ENXIO)
            return WinError::AccessDenied;
        // With O_CREAT a missing file would have been made, so ENOENT means that the folder
        // leading to it is missing.
        return creating && errno == ENOENT ? WinError::PathNotFound : errnoError(errno, h.path);
    }
    struct stat st {};
    if (auto e = checkOpened(fd, writing, st); e != WinError::Success) {
        ::close(fd);
        return e;
    }
    // From here on reads and writes wait as usual instead of failing with EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode == Mode::CreateAlways && ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return winErrorFromErrno(err);
    }
    m_fd = fd;
    m_host = h.path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return WinError::Success;
}

// Fills the buffer as far as the file goes: asked for 100 bytes with 30 left, it succeeds with got
// at 30. After an error got still tells how many bytes arrived before it.
WinError File::read(void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (m_fd < 0)
        return WinError::InvalidHandle;
    auto* out = static_cast<char*>(buffer);
    while (got < count) {
        const ssize_t n = ::read(m_fd, out + got, count - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return winErrorFromErrno(errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return WinError::Success;
}

// In Append mode the system puts each write at the end of the file, wherever seek has moved to.
WinError File::write(const void* buffer, std::size_t count) {
    if (m_fd < 0)
        return WinError::InvalidHandle;
    if (auto e = fault(FsOp::Write, m_host); e != WinError::Success)
        return e;
    return writeAll(m_fd, static_cast<const char*>(buffer), count);
}

WinError File::seek(std::int64_t offset) {
    if (m_fd < 0)
        return WinError::InvalidHandle;
    if (offset < 0)
        return WinError::InvalidParameter;
    return lseek(m_fd, offset, SEEK_SET) < 0 ? winErrorFromErrno(errno) : WinError::Success;
}

WinError File::seekEnd() {
    if (m_fd < 0)
        return WinError::InvalidHandle;
    return lseek(m_fd, 0, SEEK_END) < 0 ? winErrorFromErrno(errno) : WinError::Success;
}

std::int64_t File::size() const {
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

// Compares device and inode, so another file renamed over the path gives false even when its
// content is the same. stat follows links, as open did.
bool File::stillAtItsPath() const {
    struct stat st {};
    return m_fd >= 0 && stat(m_host.c_str(), &st) == 0 && st.st_dev == m_device &&
           st.st_ino == m_inode;
}

WinError File::close() {
    if (m_fd < 0)
        return WinError::InvalidHandle;
    // The member is cleared before the close, so that after a failure the destructor cannot close
    // the same number again, by then perhaps another file's.
    const int fd = m_fd;
    m_fd = -1;
    m_host.clear();
    return ::close(fd) == 0 ? WinError::Success : winErrorFromErrno(errno);
}

WinError readWholeFile(const std::string& winPath, std::string& out) {
    out.clear();
    HostPath h;
    if (auto e = resolve(winPath, h); e != WinError::Success)
        return e;
    // Only a regular file is read whole: a device or a pipe could feed it without end.
    const HostResult r = readHostFile(h.path, out);
    if (r.ok())
        return WinError::Success;
    if (r.injected != WinError::Success)
        return r.injected;
    if (r.error == EISDIR || r.error == ENOTSUP)
        return WinError::AccessDenied;
    return errnoError(r.error, r.path);
}

// Creates the file when it is missing, even for empty bytes. The first error is the one answered,
// but once opened the descriptor is closed whatever happens.
WinError appendToFile(const std::string& winPath, const std::string& bytes) {
    HostPath h;
    if (auto e = startOperation(FsOp::OpenWrite, winPath, h, {WinError::Success, true});
        e != WinError::Success)
        return e;
    // O_NONBLOCK: a pipe without a reader fails at once (ENXIO) instead of waiting for one.
    const int fd =
        ::open(h.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        if (errno == ENXIO)
            return WinError::AccessDenied;
        return errno == ENOENT ? WinError::PathNotFound : errnoError(errno, h.path);
    }
    struct stat st {};
    WinError e = checkOpened(fd, true, st);
    if (e == WinError::Success)
        e = fault(FsOp::Write, h.path);
    if (e == WinError::Success)
        e = writeAll(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0 && e == WinError::Success)
        e = winErrorFromErrno(errno);
    return e;
}

WinError createEmptyFile(const std::string& winPath) {
    File f;
    if (auto e = f.open(winPath, File::Mode::CreateAlways); e != WinError::Success)
        return e;
    return f.close();
}

WinError replaceFileAtomically(const std::string& winPath, const std::string& bytes) {
    HostPath h;
    if (auto e = resolve(winPath, h); e != WinError::Success)
        return e;
    if (auto e = checkNewName(winPath); e != WinError::Success)
        return e;
    // Windows writes no read-only file, root or not (a link is looked through).
    struct stat st {};
    // A failed stat is no error here: the file may simply not exist yet.
    if (stat(h.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && isReadOnlyMode(st.st_mode))
        return WinError::AccessDenied;
    const HostResult r = replaceHostFile(h.path, bytes);
    if (r.ok())
        return WinError::Success;
    if (r.injected != WinError::Success)
        return r.injected;
    switch (r.error) {
    case ENOENT: // a broken link, or no folder to hold the file
        return WinError::PathNotFound;
    case EISDIR:
    case ENOTSUP: // only a regular file is ever replaced: never a folder, never a device
        return WinError::AccessDenied;
    default:
        return errnoError(r.error, r.path);
    }
}

// Moves one file over another with rename, which swaps the name in one step. Both ends are looked
// at with lstat, since rename moves or replaces a link itself, not what it points to.
WinError replaceFile(const std::string& fromWinPath, const std::string& toWinPath) {
    HostPath from, to;
    if (auto e = resolve(fromWinPath, from); e != WinError::Success)
        return e;
    if (auto e = startOperation(FsOp::Rename, toWinPath, to, {WinError::Success, true});
        e != WinError::Success)
        return e;
    struct stat st {};
    if (lstat(from.path.c_str(), &st) != 0)
        return errnoError(errno, from.path);
    if (lstat(to.path.c_str(), &st) == 0) {
        // A link's own mode bits say nothing about the file behind it, so they are not tested.
        if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && isReadOnlyMode(st.st_mode)))
            return WinError::AccessDenied;
    }
    if (rename(from.path.c_str(), to.path.c_str()) != 0)
        return errnoError(errno, to.path);
    return WinError::Success;
}

} // namespace platform
