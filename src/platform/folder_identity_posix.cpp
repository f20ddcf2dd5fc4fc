// Folder identities by device and inode, for telling whether one folder lies inside another
// when links, several drive letters or bind mounts give it more than one path.
#include "drive_map.h"
#include "file_system.h"
#include "fs_internal.h"
#include "host_files.h"
#include "mount_table.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {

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
        if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            break;
        if (host == "/")
            return WinError::PathNotFound;
        host = detail::hostParent(host);
        exact = false;
    }
    // Links resolved by the host, so that the ancestry is the real folders'.
    char real[PATH_MAX];
    if (!realpath(host.c_str(), real))
        return detail::errnoError(errno, host);
    std::string walk = real;
    for (;;) {
        struct stat st {};
        if (stat(walk.c_str(), &st) != 0)
            return detail::errnoError(errno, walk);
        chain.push_back(
            {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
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
    const std::string top = std::string(real) == "/" ? std::string() : std::string(real);
    std::string text;
    if (!readHostFile("/proc/self/mountinfo", text).ok())
        return WinError::Success; // no mount table to tell of any
    for (const auto& m : visibleMounts(parseMountInfo(text))) {
        if (m.mountPoint.size() <= top.size() + 1 ||
            m.mountPoint.compare(0, top.size(), top) != 0 || m.mountPoint[top.size()] != '/')
            continue;
        struct stat ms {};
        if (stat(m.mountPoint.c_str(), &ms) == 0)
            mounted.push_back(
                {static_cast<std::uint64_t>(ms.st_dev), static_cast<std::uint64_t>(ms.st_ino)});
    }
    return WinError::Success;
}

} // namespace platform
