#include "folder_handle.h"
#include "fs_internal.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The record getdents64 fills; the C library declares none for the raw call.
struct LinuxDirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Small enough to keep one per level of a deep walk, large enough for a typical folder.
constexpr long BufferSize = 8192;

void fillFromStat(DirEntry& entry, const struct stat& st) {
    entry.isDirectory = S_ISDIR(st.st_mode);
    // A link is a plain entry of size 0: no walk enters or measures what lies behind it.
    const bool link = S_ISLNK(st.st_mode);
    std::uint32_t a = entry.isDirectory ? attr::Directory : attr::Archive;
    if (link)
        a |= attr::ReparsePoint;
    else if (detail::isReadOnlyMode(st.st_mode))
        a |= attr::ReadOnly;
    if (entry.name.front() == '.')
        a |= attr::Hidden;
    entry.attributes = a;
    entry.size = link || entry.isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
    entry.size32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.size & 0xFFFFFFFF));
    entry.lastWrite = detail::fileTimeOf(st.st_mtim);
}

} // namespace

FolderListing::FolderListing(const FolderHandle& folder, ListDetail detail, bool yieldUnnameable)
    : m_detail(detail), m_yieldUnnameable(yieldUnnameable) {
    if (!folder.isOpen()) {
        m_error = WinError::InvalidHandle;
        return;
    }
    if ((m_error = detail::fault(FsOp::List, folder.hostPath())) != WinError::Success)
        return;
    m_buffer = std::make_unique_for_overwrite<char[]>(BufferSize); // filled by the kernel
    if (!folder.m_pathOnly) {
        // The handle's own descriptor, read from its first entry: no second descriptor.
        m_fd = folder.dirFd();
        if (folder.m_listed && lseek(m_fd, 0, SEEK_SET) != 0) {
            m_error = winErrorFromErrno(errno);
            m_fd = -1;
            return;
        }
        folder.m_listed = true;
        m_open = true;
        m_readFault = detail::fault(FsOp::ListRead, folder.hostPath());
        return;
    }
    // Held by path: read the folder whole and close it before the walk goes deeper.
    // Resolved from the nearest held folder without following a link on the way.
    const int fd =
        detail::openBeneath(folder.dirFd(), folder.m_relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno == ENOENT || errno == ELOOP || errno == ENOTDIR
                      ? WinError::PathNotFound
                      : detail::errnoError(errno, folder.hostPath());
        m_buffer.reset();
        return;
    }
    DirEntry entry;
    while (entryAt(fd, entry))
        m_whole.push_back(std::move(entry));
    ::close(fd);
    m_buffer.reset();
    m_open = m_error == WinError::Success;
    if (!m_open)
        m_whole.clear();
    else
        m_readFault = detail::fault(FsOp::ListRead, folder.hostPath());
}

FolderListing::~FolderListing() = default;

bool FolderListing::readBatch(int fd) {
    const long got = syscall(SYS_getdents64, fd, m_buffer.get(), BufferSize);
    if (got < 0) {
        // A folder removed while it is held lists as empty (as readdir has it), not as an error.
        if (errno == ENOENT)
            return false;
        m_error = winErrorFromErrno(errno);
        return false;
    }
    m_got = got;
    m_at = 0;
    return got > 0;
}

bool FolderListing::entryAt(int fd, DirEntry& entry) {
    const bool full = m_detail == ListDetail::Full;
    for (;;) {
        if (m_at >= m_got && !readBatch(fd))
            return false;
        const auto* d = reinterpret_cast<const LinuxDirent64*>(m_buffer.get() + m_at);
        m_at += d->d_reclen;
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        if (!m_yieldUnnameable && name.find('\\') != std::string::npos)
            continue; // a "\" cannot be named by a Windows path
        entry = DirEntry{};
        entry.name = name;
        entry.unnameable = !isNameable(name);
        entry.inode = static_cast<std::uint64_t>(d->d_ino);
        if (!full && d->d_type != DT_UNKNOWN) {
            entry.isDirectory = d->d_type == DT_DIR;
            entry.isLink = d->d_type == DT_LNK;
            return true;
        }
        struct stat st {};
        if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing began
        entry.isLink = S_ISLNK(st.st_mode);
        if (!full) {
            entry.isDirectory = S_ISDIR(st.st_mode);
            return true;
        }
        fillFromStat(entry, st);
        return true;
    }
}

bool FolderListing::next(DirEntry& entry) {
    if (!m_open)
        return false;
    if (m_readFault != WinError::Success) {
        m_error = m_readFault;
        return false;
    }
    if (m_fd >= 0)
        return entryAt(m_fd, entry);
    if (m_next >= m_whole.size())
        return false;
    entry = std::move(m_whole[m_next++]);
    return true;
}

} // namespace platform
