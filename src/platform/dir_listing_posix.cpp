#include "file_system.h"
#include "fs_internal.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

// One open host directory stream; the kinds come from d_type, so a plain listing costs no
// stat per entry unless the file system leaves d_type unknown.
struct DirListing::Impl {
    DIR* dir = nullptr;
    ListDetail detail = ListDetail::NamesAndKinds;
    bool yieldUnnameable = false;
    int dotsLeft = 0;                       // "." and ".." still to yield
    WinError readFault = WinError::Success; // what the fault hook answered for reading
    struct stat self {};

    ~Impl() {
        if (dir)
            closedir(dir);
    }
};

bool isNameable(const std::string& name) {
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || u < 0x20)
            return false;
    }
    return true;
}

DirListing::DirListing(const std::string& winFolder, ListDetail detail, bool yieldUnnameable) {
    detail::HostPath h;
    if ((m_error = detail::startOperation(FsOp::List, winFolder, h)) != WinError::Success)
        return;
    DIR* dir = opendir(h.path.c_str());
    if (!dir) {
        // The listing names folder\*.*: a missing folder is a missing path, not a missing file.
        m_error = errno == ENOENT ? WinError::PathNotFound : detail::errnoError(errno, h.path);
        return;
    }
    m_impl = std::make_unique<Impl>();
    m_impl->dir = dir;
    m_impl->detail = detail;
    m_impl->yieldUnnameable = yieldUnnameable;
    m_impl->dotsLeft = h.isDriveRoot ? 0 : 2;
    m_impl->readFault = detail::fault(FsOp::ListRead, h.path);
}

DirListing::~DirListing() = default;

bool DirListing::isOpen() const {
    return m_impl != nullptr;
}

std::uint64_t DirListing::device() const {
    if (!m_impl)
        return 0;
    struct stat st {};
    return fstat(dirfd(m_impl->dir), &st) == 0 ? static_cast<std::uint64_t>(st.st_dev) : 0;
}

bool DirListing::next(DirEntry& entry) {
    if (!m_impl)
        return false;
    Impl& d = *m_impl;
    const bool full = d.detail == ListDetail::Full;
    if (d.dotsLeft > 0) {
        entry = DirEntry{};
        entry.name = d.dotsLeft == 2 ? "." : "..";
        entry.isDirectory = true;
        if (full) {
            // The folder's own time is looked up only when a full listing asks for it.
            if (d.dotsLeft == 2 && fstat(dirfd(d.dir), &d.self) != 0)
                d.self = {};
            entry.attributes = attr::Directory;
            entry.lastWrite = detail::fileTimeOf(d.self.st_mtim);
        }
        --d.dotsLeft;
        return true;
    }
    if (d.readFault != WinError::Success) {
        m_error = d.readFault;
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* de = readdir(d.dir);
        if (!de) {
            if (errno != 0)
                m_error = winErrorFromErrno(errno);
            return false;
        }
        const std::string name = de->d_name;
        if (name == "." || name == "..")
            continue; // the dots come first, above
        // A "\" cannot be named by a Windows path at all; a control character can be passed
        // down to the host, so such an entry is yielded, marked, for the caller to decide.
        const bool nameable = isNameable(name);
        if (name.find('\\') != std::string::npos && !d.yieldUnnameable)
            continue;

        entry = DirEntry{};
        entry.name = name;
        entry.unnameable = !nameable;
        entry.inode = static_cast<std::uint64_t>(de->d_ino);
        if (!full && de->d_type != DT_UNKNOWN) {
            entry.isDirectory = de->d_type == DT_DIR;
            entry.isLink = de->d_type == DT_LNK;
            return true;
        }
        struct stat st {};
        if (fstatat(dirfd(d.dir), de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing began
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.isLink = S_ISLNK(st.st_mode);
        if (!full)
            return true;
        // A link is a plain entry of size 0: no walk enters or measures what lies behind it.
        const bool link = entry.isLink;
        std::uint32_t a = entry.isDirectory ? attr::Directory : attr::Archive;
        if (link)
            a |= attr::ReparsePoint;
        else if (detail::isReadOnlyMode(st.st_mode))
            a |= attr::ReadOnly;
        if (name.front() == '.')
            a |= attr::Hidden;
        entry.attributes = a;
        entry.size = link || entry.isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
        entry.size32 =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.size & 0xFFFFFFFF));
        entry.lastWrite = detail::fileTimeOf(st.st_mtim);
        return true;
    }
}

} // namespace platform
