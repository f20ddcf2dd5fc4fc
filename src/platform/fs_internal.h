#pragma once
// Shared between the POSIX file-system sources of this layer; not for use above it.
#include "file_system.h"

#include <string>
#include <sys/stat.h>

namespace platform::detail {

// A Windows path resolved to the host.
struct HostPath {
    std::string path;         // absolute host path
    std::string name;         // the last component of the Windows path; empty for a drive root
    bool isDriveRoot = false; // "X:\" itself
};

// Success, or the error Windows gives for a path that names nothing: BadNetPath for UNC
// paths, InvalidName for a path holding NUL, PathNotFound for an unmapped drive.
WinError resolve(const std::string& winPath, HostPath& out);

// Success, or InvalidName when the path below its drive holds a character no Windows name can
// hold (: * ? " < > | or a control character). Every creation and rename asks this first.
WinError checkNewName(const std::string& winPath);

// The errno of a failed call on hostPath as a Windows error; ENOENT looks at the parent folder.
WinError errnoError(int err, const std::string& hostPath);

// What the installed fault hook answers for op on hostPath; Success when none is installed.
WinError fault(FsOp op, const std::string& hostPath);

// What an operation on one path looks at before the fault hook is asked.
struct StartRules {
    WinError driveRoot = WinError::Success; // the answer for a drive root; Success: go on
    bool newName = false;                   // the path must be one a new item may take
};

// The start of an operation on one Windows path: the path resolved to the host (out), the rules,
// then what the fault hook answers for op there. Success when the operation may go on.
WinError startOperation(FsOp op, const std::string& winPath, HostPath& out,
                        const StartRules& rules = {});

// The folder that holds a host path ("/" for an item of the root).
inline std::string hostParent(const std::string& host) {
    const auto slash = host.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : host.substr(0, slash);
}

// The Windows read-only attribute: no write permission bit at all.
inline bool isReadOnlyMode(mode_t mode) {
    return (mode & 0222) == 0;
}

// Attributes of an item from its own mode (a link is never a folder here); a name starting
// with a dot is hidden.
inline std::uint32_t attributesOfMode(mode_t mode, const std::string& name) {
    std::uint32_t a = 0;
    if (S_ISLNK(mode))
        a = attr::ReparsePoint | attr::Archive;
    else
        a = S_ISDIR(mode) ? attr::Directory : attr::Archive;
    if (!S_ISLNK(mode) && isReadOnlyMode(mode))
        a |= attr::ReadOnly;
    if (!name.empty() && name.front() == '.')
        a |= attr::Hidden;
    return a;
}

FileTime fileTimeOf(const struct timespec& ts);

// Opens rel ("/"-joined plain names) below the folder dirFd without following a link anywhere
// on the way, the last name included: with openat2 and RESOLVE_NO_SYMLINKS, or one name at a
// time with O_NOFOLLOW where the host has no openat2. flags as for openat (O_NOFOLLOW is added).
// A descriptor, or -1 with errno (ELOOP or ENOTDIR where a link stands).
int openBeneath(int dirFd, const std::string& rel, int flags);

// The first descriptor number a walk leaves to others, from the process's soft limit.
int descriptorCeiling();

// Opens the child name of the folder dirFd (flags as for openat; O_NOFOLLOW is added), telling
// whether it is the root of another mount than dirFd's (a bind mount included) on the way: the
// same open with openat2 and RESOLVE_NO_XDEV, then a plain one where that met a mount. Where
// the host cannot tell, otherMount is true. A descriptor, or -1 with errno.
int openChildOnMount(int dirFd, const std::string& name, int flags, bool& otherMount);

// For tests: resolve one name at a time even where openat2 is there.
void setOneNameAtATime(bool oneAtATime);

} // namespace platform::detail
