/*
 * Opens folders and works on the items directly inside them, relative to a held descriptor instead
 * of by full path. A folder is held by its own descriptor or, when descriptors run short, by the
 * nearest held ancestor's descriptor plus a relative path that is resolved anew for each use. A
 * walk starts with open and goes down one level per openChild; operations on a child get their
 * base folder from at, which hides which of the two forms is in use. Failures come back as Windows
 * error codes.
 */
#include "folder_handle.h"
#include "fs_internal.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

using detail::descriptorCeiling;
using detail::errnoError;
using detail::fault;
using detail::isReadOnlyMode;

namespace {

// O_NOFOLLOW guards only the last name of a path; links further up are still followed. That
// suffices for openChild, which passes a single name.
constexpr int OpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A separator would let a name reach outside the folder, and a NUL would cut it short at c_str().
// The length 3 is needed to keep the NUL in the searched set.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("\\/\0", 3)) == std::string::npos;
}

// "/" and "a" give "/a"; "/srv" and "a" give "/srv/a". An empty folder also gives "/a", so a
// relative path joined here must not be empty.
std::string joinHost(const std::string& folder, const std::string& name) {
    return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

bool outOfDescriptors(int err) {
    return err == EMFILE || err == ENFILE;
}

} // namespace

// The first descriptor number a walk leaves to others, from the process's soft limit.
int detail::descriptorCeiling() {
    struct rlimit r {};
    // A limit that is unknown, infinite or too large for an int counts as no limit.
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY ||
        r.rlim_cur > static_cast<rlim_t>(INT_MAX))
        return INT_MAX;
    const int limit = static_cast<int>(r.rlim_cur);
    // Small limits are halved so that the reserve cannot eat up the whole allowance. Were the
    // reserve 64, a limit of 1024 would give 960, but a limit of 100 would give 50.
    return limit > 2 * FolderHandle::DescriptorReserve ? limit - FolderHandle::DescriptorReserve
                                                       : limit / 2;
}

namespace {

// Why an open of a folder failed, told the Windows way. dirFd/name name the item as for
// fstatat; hostPath is the same item for the parent test of a missing one.
WinError openFailure(int err, int dirFd, const std::string& name, const std::string& hostPath) {
    if (err == ENOENT)
        return WinError::PathNotFound; // a listing of a missing folder names a missing path
    // With O_NOFOLLOW and O_DIRECTORY together, either errno can mean a link or a file at the
    // item, or trouble higher up, so the item itself is looked at to tell them apart.
    if (err == ELOOP || err == ENOTDIR) {
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                return ChildIsLink;
            if (!S_ISDIR(st.st_mode))
                return WinError::DirectoryInvalid;
        }
        if (err == ENOTDIR)
            return WinError::PathNotFound; // a file stands in the path above the folder
    }
    return errnoError(err, hostPath);
}

} // namespace

// Sole owner of one descriptor, shared by a handle and the path-held folders below it; it closes
// with the last of them. A copy would close the same number twice.
struct FolderHandle::Descriptor {
    int fd;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

FolderHandle::~FolderHandle() = default;

FolderHandle::FolderHandle(FolderHandle&& other) noexcept {
    *this = std::move(other);
}

// The flags are taken out of the source so that it no longer claims a path-held, listed or
// known-mount state. m_mount needs no reset, since it is read only while m_mountKnown is set.
FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this == &other)
        return *this;
    m_dir = std::move(other.m_dir);
    m_relative = std::move(other.m_relative);
    m_pathOnly = std::exchange(other.m_pathOnly, false);
    m_listed = std::exchange(other.m_listed, false);
    m_mountKnown = std::exchange(other.m_mountKnown, false);
    m_mount = other.m_mount;
    m_ceiling = other.m_ceiling;
    m_winPath = std::move(other.m_winPath);
    m_hostPath = std::move(other.m_hostPath);
    other.m_dir.reset();
    return *this;
}

std::string FolderHandle::childWinPath(const std::string& name) const {
    return (!m_winPath.empty() && m_winPath.back() == '\\') ? m_winPath + name
                                                            : m_winPath + "\\" + name;
}

std::string FolderHandle::childHostPath(const std::string& name) const {
    return joinHost(m_hostPath, name);
}

// Takes ownership of fd. The relative path and the remembered mount described the former way of
// holding the folder, so both are dropped.
void FolderHandle::holdDescriptor(int fd) {
    m_dir = std::make_shared<const Descriptor>(fd);
    m_pathOnly = false;
    m_relative.clear();
    m_mountKnown = false;
}

// For a path-held folder this is the ancestor's descriptor and must be used together with
// m_relative.
int FolderHandle::dirFd() const {
    return m_dir ? m_dir->fd : AT_FDCWD;
}

// Closes only a descriptor that at opened itself; one borrowed from the handle is never put in
// owned.
FolderHandle::At::~At() {
    if (owned >= 0)
        ::close(owned);
}

// Needs an open handle, as m_dir is used unchecked. With "/a" held and m_relative "b/c", it opens
// "/a/b/c" for the lifetime of out; a folder with its own descriptor just lends it.
void FolderHandle::at(const std::string& name, At& out) const {
    out.name = name;
    if (!m_pathOnly) {
        out.dirFd = m_dir->fd;
        return;
    }
    // Resolved anew from the nearest held folder, never through a link: a level swapped for a
    // link since it was looked at is not gone through.
    out.owned = detail::openBeneath(m_dir->fd, m_relative, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (out.owned < 0) {
        const int err = errno;
        if (outOfDescriptors(err))
            out.error = WinError::TooManyOpenFiles;
        else if (err == ENOENT || err == ENOTDIR || err == ELOOP)
            out.error = WinError::PathNotFound;
        else
            out.error = errnoError(err, m_hostPath);
        return;
    }
    out.dirFd = out.owned;
}

// Checks that cost nothing come first and the fault hook before at, so an injected error opens no
// descriptor. The caller must keep a alive while it uses a.dirFd.
WinError FolderHandle::startChildOperation(FsOp op, const std::string& name, std::string& host,
                                           At& a) const {
    if (!isOpen())
        return WinError::InvalidHandle;
    if (!isPlainName(name))
        return WinError::InvalidName;
    host = childHostPath(name);
    if (auto e = fault(op, host); e != WinError::Success)
        return e;
    at(name, a);
    return a.error;
}

WinError FolderHandle::open(const std::string& winPath, FolderHandle& out, LinkRule links) {
    // The result is built in a local and moved out at the end, so a failure leaves out as a fresh
    // handle.
    out = FolderHandle();
    detail::HostPath h;
    if (auto e = detail::startOperation(FsOp::OpenFolder, winPath, h); e != WinError::Success)
        return e;
    FolderHandle folder;
    folder.m_winPath = winPath;
    folder.m_hostPath = h.path;
    folder.m_ceiling = descriptorCeiling();
    const int flags = links == LinkRule::Refuse ? OpenFlags : (OpenFlags & ~O_NOFOLLOW);
    const int fd = ::open(h.path.c_str(), flags);
    if (fd < 0) {
        const int err = errno;
        // There is no held ancestor to fall back on here, so running out of descriptors is an
        // error, unlike in openChild.
        if (outOfDescriptors(err))
            return WinError::TooManyOpenFiles;
        return openFailure(err, AT_FDCWD, h.path, h.path);
    }
    folder.m_dir = std::make_shared<const Descriptor>(fd);
    out = std::move(folder);
    return WinError::Success;
}

// Gives the child its own descriptor while numbers last, else holds it by path. out must not be
// the handle this is called on, because it is reset before the members are read.
WinError FolderHandle::openChild(const std::string& name, FolderHandle& out,
                                 bool* otherMount) const {
    out = FolderHandle();
    // The cautious answer, which stays when the parent is held by path and no mount check is made.
    if (otherMount != nullptr)
        *otherMount = true;
    if (!isOpen())
        return WinError::InvalidHandle;
    if (!isPlainName(name))
        return WinError::InvalidName;
    const std::string host = childHostPath(name);
    if (auto e = fault(FsOp::OpenFolder, host); e != WinError::Success)
        return e;
    FolderHandle child;
    child.m_winPath = childWinPath(name);
    child.m_hostPath = host;
    child.m_ceiling = m_ceiling;
    int fd = -1;
    if (!m_pathOnly) {
        fd = otherMount != nullptr
                 ? detail::openChildOnMount(m_dir->fd, name, OpenFlags, *otherMount)
                 : openat(m_dir->fd, name.c_str(), OpenFlags);
        // Running out of descriptors is not a failure yet: fd stays negative and the child is
        // looked at by path below.
        if (fd < 0 && !outOfDescriptors(errno))
            return openFailure(errno, m_dir->fd, name, host);
    }
    // The system hands out the lowest free number, so a high one shows that many are in use. With
    // a ceiling of 960, descriptor 959 is kept and 960 is closed again.
    if (fd >= 0 && fd < m_ceiling) {
        child.m_dir = std::make_shared<const Descriptor>(fd);
    } else {
        if (fd >= 0) {
            ::close(fd); // the last descriptors are left to others: this level goes by path
        } else {
            // No descriptor left, or a path-held parent: the child is looked at by path.
            At a;
            at(name, a);
            if (a.error != WinError::Success)
                return a.error;
            // These checks stand in for O_NOFOLLOW and O_DIRECTORY. A descriptor that was opened
            // and closed above has already passed them.
            struct stat st {};
            if (fstatat(a.dirFd, a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return openFailure(errno, a.dirFd, a.name, host);
            if (S_ISLNK(st.st_mode))
                return ChildIsLink;
            if (!S_ISDIR(st.st_mode))
                return WinError::DirectoryInvalid;
        }
        child.m_pathOnly = true;
        child.m_dir = m_dir; // the nearest held folder above, kept open for this one
        // m_relative counts from the shared ancestor. Below a held parent, "b" is enough; its
        // path-held child "c" then becomes "b/c" on the same descriptor.
        child.m_relative = m_pathOnly ? joinHost(m_relative, name) : name;
    }
    out = std::move(child);
    return WinError::Success;
}

AttrResult FolderHandle::childAttributes(const std::string& name) const {
    AttrResult r;
    std::string host;
    At a;
    if ((r.error = startChildOperation(FsOp::Attributes, name, host, a)) != WinError::Success)
        return r;
    struct stat st {};
    if (fstatat(a.dirFd, a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        r.error = errnoError(errno, host);
        return r;
    }
    r.attributes = detail::attributesOfMode(st.st_mode, name);
    return r;
}

// Does not ask the fault hook, unlike its neighbours. A link gives its own identity, not its
// target's.
WinError FolderHandle::childIdentity(const std::string& name, FolderId& out) const {
    out = FolderId{};
    if (!isOpen())
        return WinError::InvalidHandle;
    if (!isPlainName(name))
        return WinError::InvalidName;
    At a;
    at(name, a);
    if (a.error != WinError::Success)
        return a.error;
    struct stat st {};
    if (fstatat(a.dirFd, a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errnoError(errno, childHostPath(name));
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return WinError::Success;
}

WinError FolderHandle::createChild(const std::string& name) const {
    std::string host;
    At a;
    if (auto e = startChildOperation(FsOp::CreateFolder, name, host, a); e != WinError::Success)
        return e;
    // The umask narrows 0777. The name is a single component, so ENOENT means that the holding
    // folder itself has gone.
    if (mkdirat(a.dirFd, a.name.c_str(), 0777) != 0)
        return errno == ENOENT ? WinError::PathNotFound : errnoError(errno, host);
    return WinError::Success;
}

WinError FolderHandle::removeChild(const std::string& name) const {
    std::string host;
    At a;
    if (auto e = startChildOperation(FsOp::RemoveFolder, name, host, a); e != WinError::Success)
        return e;
    struct stat st {};
    if (fstatat(a.dirFd, a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errnoError(errno, host);
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder goes as the link; nothing behind it is touched.
        struct stat target {};
        // This look follows the link: one that leads nowhere or to a file is refused.
        if (fstatat(a.dirFd, a.name.c_str(), &target, 0) != 0 || !S_ISDIR(target.st_mode))
            return WinError::DirectoryInvalid;
        return unlinkat(a.dirFd, a.name.c_str(), 0) == 0 ? WinError::Success
                                                         : errnoError(errno, host);
    }
    if (!S_ISDIR(st.st_mode))
        return WinError::DirectoryInvalid;
    // The host would allow this removal, since it goes by the parent's permissions; the Windows
    // rule has to be applied by hand. Mode 0555 is refused, 0755 is not.
    if (isReadOnlyMode(st.st_mode))
        return WinError::AccessDenied;
    // A folder swapped for a link since the look above is refused here (ENOTDIR), not entered.
    if (unlinkat(a.dirFd, a.name.c_str(), AT_REMOVEDIR) != 0) {
        // POSIX lets a system report a folder with contents by either errno.
        if (errno == EEXIST || errno == ENOTEMPTY)
            return WinError::DirNotEmpty;
        return errno == ENOTDIR ? WinError::DirectoryInvalid : errnoError(errno, host);
    }
    return WinError::Success;
}

WinError FolderHandle::deleteChild(const std::string& name) const {
    std::string host;
    At a;
    if (auto e = startChildOperation(FsOp::DeleteFile, name, host, a); e != WinError::Success)
        return e;
    struct stat st {};
    if (fstatat(a.dirFd, a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errnoError(errno, host);
    if (S_ISDIR(st.st_mode))
        return WinError::AccessDenied;
    // A link's own mode says nothing about its target, so only other items are tested for
    // read-only.
    if (!S_ISLNK(st.st_mode) && isReadOnlyMode(st.st_mode))
        return WinError::AccessDenied;
    // EISDIR means that a folder took the item's place after the look above, so it gets the same
    // answer as one found there.
    if (unlinkat(a.dirFd, a.name.c_str(), 0) != 0)
        return errno == EISDIR ? WinError::AccessDenied : errnoError(errno, host);
    return WinError::Success;
}

} // namespace platform
