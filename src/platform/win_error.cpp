/*
 * Two constant tables turn a POSIX errno into a Windows error code and such a code into its
 * English message. Both lookups scan from the top, take the first match and have a fallback, so a
 * value without a row still gets an answer. No state changes between calls, so threads can call in
 * without a lock.
 */
#include "win_error.h"

#include <cerrno>

namespace platform {

namespace {

// Several errno values may share one Windows code, so the mapping cannot be turned round: EACCES,
// EPERM and EISDIR all end as AccessDenied.
struct ErrnoRow {
    int err;
    WinError win;
};

// One row per errno the host can answer; what is not here is a general failure.
// ENOENT is decided apart: Windows tells a missing item from a missing folder.
constexpr ErrnoRow ErrnoTable[] = {
    {0, WinError::Success},
    {ENOTDIR, WinError::PathNotFound},
    {EACCES, WinError::AccessDenied},
    {EPERM, WinError::AccessDenied},
    {EISDIR, WinError::AccessDenied},
    {EROFS, WinError::WriteProtect},
    {ENOSPC, WinError::DiskFull},
    {EDQUOT, WinError::DiskFull},
    {EFBIG, WinError::FileTooLarge},
    {EEXIST, WinError::AlreadyExists},
    {ENOTEMPTY, WinError::DirNotEmpty},
    {ENAMETOOLONG, WinError::FilenameTooLong},
    {EIO, WinError::IoDevice},
    {EBUSY, WinError::SharingViolation},
    {ETXTBSY, WinError::SharingViolation},
    {EXDEV, WinError::NotSameDevice},
    {EMFILE, WinError::TooManyOpenFiles},
    {ENFILE, WinError::TooManyOpenFiles},
    {ENOMEM, WinError::NotEnoughMemory},
    {EBADF, WinError::InvalidHandle},
    {EINVAL, WinError::InvalidParameter},
    {ELOOP, WinError::CantResolveFilename},
    {ENODEV, WinError::NotReady},
    {ENXIO, WinError::NotReady},
    {ENOMEDIUM, WinError::NotReady},
    {ENOTSUP, WinError::NotSupported},
    {ESTALE, WinError::BadNetPath},
    {EHOSTDOWN, WinError::BadNetPath},
    {EHOSTUNREACH, WinError::BadNetPath},
    {ENETUNREACH, WinError::BadNetPath},
};

// The text points at a string literal, which lives as long as the program; winErrorText copies it
// into the string it returns.
struct TextRow {
    WinError win;
    const char* text;
};

// Lookup compares codes, so the order of the rows carries no meaning. Each named WinError has a
// row; a name added to the enum without one here would read as its bare number.
constexpr TextRow TextTable[] = {
    {WinError::Success, "The operation completed successfully."},
    {WinError::FileNotFound, "The system cannot find the file specified."},
    {WinError::PathNotFound, "The system cannot find the path specified."},
    {WinError::TooManyOpenFiles, "The system cannot open the file."},
    {WinError::AccessDenied, "Access is denied."},
    {WinError::InvalidHandle, "The handle is invalid."},
    {WinError::NotEnoughMemory, "Not enough storage is available to process this command."},
    {WinError::NotSameDevice, "The system cannot move the file to a different disk drive."},
    {WinError::NoMoreFiles, "There are no more files."},
    {WinError::WriteProtect, "The media is write protected."},
    {WinError::NotReady, "The device is not ready."},
    {WinError::GenFailure, "A device attached to the system is not functioning."},
    {WinError::SharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {WinError::HandleEof, "Reached the end of the file."},
    {WinError::HandleDiskFull, "The disk is full."},
    {WinError::NotSupported, "The request is not supported."},
    {WinError::BadNetPath, "The network path was not found."},
    {WinError::FileExists, "The file exists."},
    {WinError::InvalidParameter, "The parameter is incorrect."},
    {WinError::DiskFull, "There is not enough space on the disk."},
    {WinError::InvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {WinError::DirNotEmpty, "The directory is not empty."},
    {WinError::AlreadyExists, "Cannot create a file when that file already exists."},
    {WinError::FilenameTooLong, "The filename or extension is too long."},
    {WinError::FileTooLarge, "The file size exceeds the limit allowed and cannot be saved."},
    {WinError::DirectoryInvalid, "The directory name is invalid."},
    {WinError::IoDevice, "The request could not be performed because of an I/O device error."},
    {WinError::NoAssociation,
     "No application is associated with the specified file for this operation."},
    {WinError::CantResolveFilename, "The name of the file cannot be resolved by the system."},
};

} // namespace

WinError winErrorFromErrno(int err, bool parentMissing) {
    // ENOENT has no row in the table, so without this test it would come out as GenFailure. Other
    // errors ignore parentMissing: ENOTDIR gives PathNotFound either way.
    if (err == ENOENT)
        return parentMissing ? WinError::PathNotFound : WinError::FileNotFound;
    // With a scan, unlike a switch, two errno names that share a number on some host do no harm:
    // the upper row wins.
    for (const auto& row : ErrnoTable) {
        if (row.err == err)
            return row.win;
    }
    // EAGAIN, for one, has no row and ends here, so a caller cannot tell it from other unlisted
    // errors.
    return WinError::GenFailure;
}

std::string winErrorText(WinError error) {
    for (const auto& row : TextTable) {
        if (row.win == error)
            return row.text;
    }
    // Reached for a number that has no name in the enum: 1234 cast to WinError reads "Error 1234."
    return "Error " + std::to_string(static_cast<std::uint32_t>(error)) + ".";
}

} // namespace platform
