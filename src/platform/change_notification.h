#pragma once
#include "waits.h"

#include <cstdint>
#include <functional>
#include <string>

// Change notifications on one folder (its own entries, never its subfolders), waited on with
// waitForMultipleObjects. All handles share one inotify instance of the process, read by one
// thread that signals the handles a change concerns and removes, in batches, the watches that
// closed handles gave back.
namespace platform {

// FILE_NOTIFY_CHANGE_* bits this layer reports.
namespace notify {
inline constexpr std::uint32_t FileName = 0x1;   // a file made, deleted or renamed
inline constexpr std::uint32_t DirName = 0x2;    // a folder made, deleted or renamed
inline constexpr std::uint32_t Attributes = 0x4; // an entry's attributes (host: its inode data)
} // namespace notify

// FindFirstChangeNotification. InvalidHandleValue when the path names no folder on a drive,
// when watchSubtree is asked (not supported), when the filter holds none of the bits above, or
// when the host's watch limit is reached; lastWaitError() tells which. The handle is signalled
// by a change and stays so until findNextChangeNotification; the folder itself going away
// signals it once more.
[[nodiscard]] Handle findFirstChangeNotification(const std::string& winPath, bool watchSubtree,
                                                 std::uint32_t filter);
// FindNextChangeNotification: resets the handle to the changes that came after the wait that
// last returned it, so that a change made while the caller was busy signals it again at once.
[[nodiscard]] bool findNextChangeNotification(Handle handle);
// FindCloseChangeNotification.
bool findCloseChangeNotification(Handle handle);

// For tests: what adds an inotify watch (default: inotify_add_watch). Answer a watch
// descriptor, or -1 with errno set (ENOSPC is the per-user watch limit). Empty restores it.
// Several threads may call it at once (no lock of this layer is held).
using AddWatchFunction =
    std::function<int(int inotifyFd, const std::string& hostPath, std::uint32_t mask)>;
void setAddWatchFunction(AddWatchFunction add);

// Figures for tests and benchmarks.
struct ChangeNotificationFigures {
    std::size_t handles = 0; // open change-notification handles
    std::size_t watches = 0; // inotify watches they use
    int inotifyInstances = 0;
    std::size_t kernelWatches = 0; // what the kernel holds: also those not yet removed
};
[[nodiscard]] ChangeNotificationFigures changeNotificationFigures();

} // namespace platform
