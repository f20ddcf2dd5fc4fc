#pragma once
#include <cstdint>
#include <string>

namespace platform {

// A Windows system error code, as the file-system operations of this layer answer them.
// Values are the Windows numbers so that texts and tables read like the real thing.
enum class WinError : std::uint32_t {
    Success = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    NotEnoughMemory = 8,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtect = 19,
    NotReady = 21,
    GenFailure = 31,
    SharingViolation = 32,
    HandleEof = 38,
    HandleDiskFull = 39,
    NotSupported = 50,
    BadNetPath = 53,
    FileExists = 80,
    InvalidParameter = 87,
    DiskFull = 112,
    InvalidName = 123,
    DirNotEmpty = 145,
    AlreadyExists = 183,
    FilenameTooLong = 206,
    FileTooLarge = 223,
    DirectoryInvalid = 267,
    IoDevice = 1117,
    NoAssociation = 1155,
    CantResolveFilename = 1921,
};

// Maps a POSIX errno to the Windows error the same failure gives on Windows.
// parentMissing: for ENOENT, whether the folder that should hold the item is itself missing
// (Windows then answers PathNotFound instead of FileNotFound).
WinError winErrorFromErrno(int err, bool parentMissing = false);

// The system's message text for an error ("The system cannot find the file specified.").
std::string winErrorText(WinError error);

inline bool succeeded(WinError e) {
    return e == WinError::Success;
}

// The answer that says nothing is there: no such file, or no such path.
inline bool isNotThere(WinError e) {
    return e == WinError::FileNotFound || e == WinError::PathNotFound;
}

} // namespace platform
