// Folder identities by device and inode, for telling whether one folder lies inside another
// when links, several drive letters or bind mounts give it more than one path.
#include "drive_map.h"
#include "file_system.h"
#include "folder_handle.h"
#include "fs_internal.h"
#include "host_files.h"
#include "mount_table.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

// Fills chain from the innermost folder up to the root. If only "/srv/a" exists, "/srv/a/new"
// gives the identities of "/srv/a", "/srv" and "/", with exact false. An error midway can leave
// chain partly filled, so read it only on Success.
WinError folderAncestry(const std::string& winPath, std::vector<FolderId>& chain, bool& exact) {
    chain.clear();
    exact = false;
    detail::HostPath h;
    if (auto e = detail::startOperation(FsOp::Attributes, winPath, h); e != WinError::Success)
        return e;

    // The nearest existing folder at or above the path: what is missing below it would be made
    // inside it.
    std::string host = h.path;
    exact = true;
    for (;;) {
        struct stat st {};
        // A file at the path fails this test like a missing item, and the search moves up to its
        // parent.
        if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            break;
        // The parent of "/" is "/" again, so without this stop the loop would not end.
        if (host == "/")
            return WinError::PathNotFound;
        host = detail::hostParent(host);
        exact = false;
    }
    // Links resolved by the host, so that the ancestry is the real folders'.
    char real[PATH_MAX];
    // Cutting names off an unresolved path would climb through the folder that holds a link
    // instead of the one that holds its target.
    if (!realpath(host.c_str(), real))
        return detail::errnoError(errno, host);
    std::string walk = real;
    for (;;) {
        struct stat st {};
        if (stat(walk.c_str(), &st) != 0)
            return detail::errnoError(errno, walk);
        chain.push_back(
            {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
        // Tested after the push, so that the root is part of the chain.
        if (walk == "/")
            break;
        walk = detail::hostParent(walk);
    }
    return WinError::Success;
}

WinError mountsBelow(const std::string& winPath, std::vector<FolderId>& mounted) {
    mounted.clear();
    detail::HostPath h;
    if (auto e = detail::resolve(winPath, h); e != WinError::Success)
        return e;
    std::string host = h.path;
    struct stat st {};
    while (host != "/" && !(stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        host = detail::hostParent(host);
    char real[PATH_MAX];
    if (!realpath(host.c_str(), real))
        return detail::errnoError(errno, host);
    // The root becomes an empty prefix, so that the character after the prefix is a "/" in every
    // case. Otherwise "/home" would fail the test below.
    const std::string top = std::string(real) == "/" ? std::string() : std::string(real);
    std::string text;
    if (!readHostFile("/proc/self/mountinfo", text).ok())
        return WinError::Success; // no mount table to tell of any
    for (const auto& m : visibleMounts(parseMountInfo(text))) {
        // With top "/srv", "/srv/x" passes, "/srv" itself is too short, and "/srvdata" fails
        // because its fifth character is "d". With an empty top, "/" is skipped and "/home"
        // passes.
        if (m.mountPoint.size() <= top.size() + 1 ||
            m.mountPoint.compare(0, top.size(), top) != 0 || m.mountPoint[top.size()] != '/')
            continue;
        struct stat ms {};
        // Gives the identity of the mounted root, not of the folder it covers. A mount that cannot
        // be looked at is left out without an error.
        if (stat(m.mountPoint.c_str(), &ms) == 0)
            mounted.push_back(
                {static_cast<std::uint64_t>(ms.st_dev), static_cast<std::uint64_t>(ms.st_ino)});
    }
    return WinError::Success;
}

namespace {

constexpr unsigned MountMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID;

// Whether a child folder, looked at with MountMask, lies on another mount than its parent.
bool isOtherMount(unsigned devMajor, unsigned devMinor, bool hasMountId, std::uint64_t mountId,
                  const struct statx& child) {
    // A bind mount within one file system keeps the device number, so the device alone cannot
    // settle it; the mount ID and the mount-root attribute catch that case.
    const bool otherDevice = devMajor != child.stx_dev_major || devMinor != child.stx_dev_minor;
    const bool otherMount =
        hasMountId && (child.stx_mask & STATX_MNT_ID) != 0 && mountId != child.stx_mnt_id;
    // The mask tells whether the host reports this attribute at all; without it, a clear bit would
    // prove nothing.
    const bool mountRoot = (child.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                           (child.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return otherDevice || otherMount || mountRoot;
}

} // namespace

// The folder a must come from at on this same handle, since the answer may be remembered for the
// handle.
WinError FolderHandle::ownMount(const At& a, MountId& out) const {
    if (m_mountKnown) {
        out = m_mount;
        return WinError::Success;
    }
    struct statx own {};
    if (statx(a.dirFd, ".", AT_NO_AUTOMOUNT, MountMask, &own) != 0)
        return detail::errnoError(errno, m_hostPath);
    out.devMajor = own.stx_dev_major;
    out.devMinor = own.stx_dev_minor;
    // An older kernel may leave the mount ID unfilled, so its presence is carried along with the
    // value.
    out.hasMountId = (own.stx_mask & STATX_MNT_ID) != 0;
    out.mountId = own.stx_mnt_id;
    // A held descriptor stays the same folder; a path-held folder is looked at anew.
    if (!m_pathOnly) {
        m_mount = out;
        m_mountKnown = true;
    }
    return WinError::Success;
}

WinError FolderHandle::childIsMountPoint(const std::string& name, bool& mountPoint) const {
    mountPoint = false;
    if (!isOpen())
        return WinError::InvalidHandle;
    At a;
    at(name, a);
    if (a.error != WinError::Success)
        return a.error;
    MountId own;
    if (auto e = ownMount(a, own); e != WinError::Success)
        return e;
    struct statx child {};
    // AT_NO_AUTOMOUNT keeps a mere look from setting off an automount.
    if (statx(a.dirFd, a.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, MountMask, &child) !=
        0)
        return detail::errnoError(errno, childHostPath(name));
    // Anything but a folder is reported as no mount point, with Success.
    if (S_ISDIR(child.stx_mode))
        mountPoint = isOtherMount(own.devMajor, own.devMinor, own.hasMountId, own.mountId, child);
    return WinError::Success;
}

// One statx serves both the attributes and the mount question, so the two answers describe the
// same item even if the name is replaced meanwhile.
ChildLook FolderHandle::lookAtChild(const std::string& name) const {
    ChildLook look;
    std::string host;
    At a;
    look.attr.error = startChildOperation(FsOp::Attributes, name, host, a);
    if (look.attr.error != WinError::Success)
        return look;
    struct statx child {};
    if (statx(a.dirFd, a.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, MountMask, &child) !=
        0) {
        look.attr.error = detail::errnoError(errno, host);
        return look;
    }
    look.attr.attributes = detail::attributesOfMode(child.stx_mode, name);
    if (!S_ISDIR(child.stx_mode))
        return look;
    MountId own;
    if (auto e = ownMount(a, own); e != WinError::Success) {
        // Drops the attributes already filled in, so that an error does not come with half an
        // answer.
        look.attr = AttrResult{};
        look.attr.error = e;
        return look;
    }
    look.mountPoint = isOtherMount(own.devMajor, own.devMinor, own.hasMountId, own.mountId, child);
    return look;
}

} // namespace platform
