#pragma once
#include "file_system.h"
#include "win_error.h"

#include <cstdint>
#include <string>

// What the emulated shell namespace asks of the file system beyond file_system.h: one item's
// status in one look, a cheap answer to "does this folder hold a folder", MoveFile, and the
// label of the volume behind a drive letter.
namespace platform {

// One item as the shell sees it, from one lstat: a symbolic link is looked at as itself (a
// plain entry of size 0), never followed.
struct ItemStatus {
    bool isDirectory = false; // a real folder, never a link
    bool isLink = false;
    bool readOnly = false; // the layer's rule: no write permission bit at all; never a link
    std::int64_t size = 0; // files only
    FileTime lastWrite = 0;
};

// FsOp::Attributes goes to the fault hook with the item's host path.
[[nodiscard]] WinError itemStatus(const std::string& winPath, ItemStatus& out);

// Whether a folder holds at least one folder (links do not count), answered without listing a
// large folder whole: the host's link count where the file system keeps one (2 + the number of
// subfolders), else a listing that stops at the first folder or, after a few hundred entries,
// guesses yes. Hidden subfolders count. False when the folder cannot be read.
[[nodiscard]] bool hasSubfolder(const std::string& winFolder);

// One entry of a ShellListing.
struct ShellEntry {
    std::string name;
    bool isDirectory = false; // a real folder, never a link
    bool isLink = false;      // a symbolic link, to anything or dangling
    // For a folder, when hints were asked for: 1 it holds a folder, 0 it holds none, -1 the
    // file system keeps no count (hasSubfolder() can tell).
    int hasSubfolder = -1;
};

// The listing the shell namespace streams a folder with: every entry but "." and "..", hidden
// ones included, names holding a "\" left out, in the host's order. With subfolder hints, each
// folder entry is looked at once through the open listing (no path walk) for its link count.
// FsOp::List goes to the fault hook with the folder's host path.
class ShellListing {
  public:
    ShellListing(const std::string& winFolder, bool subfolderHints);
    ~ShellListing();
    ShellListing(const ShellListing&) = delete;
    ShellListing& operator=(const ShellListing&) = delete;

    [[nodiscard]] bool isOpen() const { return m_dir != nullptr; }
    [[nodiscard]] WinError error() const { return m_error; }
    // The next entry; false at the end (error() stays Success) or on an error (error() tells).
    [[nodiscard]] bool next(ShellEntry& entry);

  private:
    void* m_dir = nullptr; // the host's DIR
    bool m_hints = false;
    WinError m_error = WinError::Success;
};

// MoveFile: renames a file or folder (a link as the link) on the same drive. Refuses, as
// Windows does, an existing target (AlreadyExists; a target that is the item itself under
// another letter case is a rename), a target name with a character Windows forbids
// (InvalidName), a drive root (AccessDenied), a read-only folder holding the item or the
// target (AccessDenied, the layer's read-only rule, even for root), another device
// (NotSameDevice). FsOp::Rename goes to the fault hook with the target's host path.
[[nodiscard]] WinError moveFile(const std::string& fromWinPath, const std::string& toWinPath);

// A name Windows accepts as one path component: not empty, not "." or "..", none of
// \ / : * ? " < > | nor a control character, and no trailing blank or dot (Windows would drop
// those and name another item).
[[nodiscard]] bool isValidWindowsName(const std::string& name);

// The volume behind a drive letter, from the mounts table: its label (udev's by-label links,
// else the name of a mount point below /media or /run/media), and whether it is a removable
// medium (mounted below /media or /run/media). Empty and fixed for a letter whose root is not
// a mount point, and for the host root.
struct DriveVolume {
    std::string label;
    bool removable = false;
};
DriveVolume driveVolume(char letter, const std::string& mountsFile = "/proc/self/mounts",
                        const std::string& labelsFolder = "/dev/disk/by-label");

} // namespace platform
