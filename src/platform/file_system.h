#pragma once
#include "win_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The Windows file-system operations the program needs, over POSIX. Every path here is a
// Windows path; translation to host paths happens inside through the installed drive map.
namespace platform {

namespace attr {
constexpr std::uint32_t ReadOnly = 0x1;
constexpr std::uint32_t Hidden = 0x2;
constexpr std::uint32_t System = 0x4;
constexpr std::uint32_t Directory = 0x10;
constexpr std::uint32_t Archive = 0x20;
constexpr std::uint32_t Normal = 0x80;
constexpr std::uint32_t ReparsePoint = 0x400;
constexpr std::uint32_t Invalid = 0xFFFFFFFF;
} // namespace attr

// GetFileAttributes: attributes == attr::Invalid exactly when error is not Success.
struct AttrResult {
    std::uint32_t attributes = attr::Invalid;
    WinError error = WinError::Success;
    bool link = false; // the path itself is a symbolic link, its target readable or not
    [[nodiscard]] bool exists() const { return attributes != attr::Invalid; }
    [[nodiscard]] bool isDirectory() const { return exists() && (attributes & attr::Directory); }
    [[nodiscard]] bool isReadOnly() const { return exists() && (attributes & attr::ReadOnly); }
};

// Attributes of a path; a symbolic link is followed (its target's kind, plus ReparsePoint).
// Read-only: no write permission bit set. Hidden: the name starts with ".".
// A link whose target is missing is a (deletable) file entry; a link whose target cannot be
// determined (no access, an I/O error, a loop) has no attributes and answers that error, so
// that nobody takes it for a file.
[[nodiscard]] AttrResult getFileAttributes(const std::string& winPath);

// SetFileAttributes for the read-only bit: clears or sets all write permission bits.
[[nodiscard]] WinError setReadOnly(const std::string& winPath, bool readOnly);

// The 100-ns ticks of a FILETIME (UTC, since 1601).
using FileTime = std::uint64_t;

struct DirEntry {
    std::string name;
    bool isDirectory = false;     // a symbolic link is never a directory entry
    bool isLink = false;          // a symbolic link, whatever it points to
    bool unnameable = false;      // the name holds a "\" or a control character
    std::uint64_t inode = 0;      // the host's inode number, as the listing gives it
    std::uint32_t attributes = 0; // filled only with ListDetail::Full
    std::int32_t size32 = 0;      // the 32-bit size field (low 32 bits, signed); Full only
    std::int64_t size = 0;        // the true size; Full only
    FileTime lastWrite = 0;       // Full only
};

enum class ListDetail { NamesAndKinds, Full };

// Whether a host name can be part of a Windows path: no "\" and no control character.
[[nodiscard]] bool isNameable(const std::string& name);

// FindFirstFile/FindNextFile over folder + "\*.*": every entry, hidden ones included, in the
// order the host gives them. "." and ".." are yielded as Windows yields them for a non-root
// folder. Names that a Windows path cannot hold are marked unnameable: those holding a "\" are
// left out unless the caller asks for them (yieldUnnameable); those holding a control
// character are yielded (the host can still be given them). One open listing holds one host
// handle.
class DirListing {
  public:
    explicit DirListing(const std::string& winFolder, ListDetail detail = ListDetail::NamesAndKinds,
                        bool yieldUnnameable = false);
    ~DirListing();
    DirListing(const DirListing&) = delete;
    DirListing& operator=(const DirListing&) = delete;

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] WinError error() const { return m_error; }
    // The host device of the listed folder (0 when it is not open); with an entry's inode it
    // tells which folder an entry is, without a look at the entry itself.
    [[nodiscard]] std::uint64_t device() const;
    // The next entry; false at the end (error() stays Success) or on an error (error() tells).
    [[nodiscard]] bool next(DirEntry& entry);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    WinError m_error = WinError::Success;
};

[[nodiscard]] WinError createFolder(const std::string& winPath);
// Removes one empty folder; fails on a read-only folder even for root.
[[nodiscard]] WinError removeFolder(const std::string& winPath);
// Deletes one file; fails on a read-only file even for root; a link goes, never its target.
[[nodiscard]] WinError deleteFile(const std::string& winPath);

// The process's current folder as a Windows path; empty when no drive holds it.
std::string currentFolder();
[[nodiscard]] WinError setCurrentFolder(const std::string& winPath);

// The identity of a folder on the host: equal identities are one folder, whatever paths,
// links, drive letters or bind mounts lead to it.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// The identities of the nearest existing folder at or above a Windows path (links followed as
// the host follows them) and of every folder above that one, up to the host root; exact tells
// whether the nearest existing folder is the path itself. An error when the drive is not
// mapped or no folder on the way can be looked at.
[[nodiscard]] WinError folderAncestry(const std::string& winPath, std::vector<FolderId>& chain,
                                      bool& exact);

// The identities of the folders mounted below a Windows path (its nearest existing folder, links
// resolved by the host), at any depth, as the process's mount table shows them: a folder that
// another path reaches only through such a mount lies below the path all the same.
[[nodiscard]] WinError mountsBelow(const std::string& winPath, std::vector<FolderId>& mounted);

// Free bytes for the caller on the drive of a path ("E:", "E:\x"); -1 when the drive is not
// mapped or cannot be read.
std::int64_t freeBytes(const std::string& drive);

struct VolumeInfo {
    bool ok = false;
    bool caseSensitive = false;
    bool casePreserving = false;
};
VolumeInfo volumeInformation(const std::string& rootPath);

// A DOS date and time in local time (two-second precision).
struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    bool operator==(const DosDateTime&) const = default;
};
[[nodiscard]] WinError lastWriteDosTime(const std::string& winPath, DosDateTime& out);
[[nodiscard]] WinError setLastWriteDosTime(const std::string& winPath, DosDateTime when);

bool fileExists(const std::string& winPath);   // exists and is not a folder
bool folderExists(const std::string& winPath); // exists and is a folder

// An open file, for the block I/O of the piecewise copy and for a log held open while it
// grows. A pipe or a socket is refused (AccessDenied) without blocking on it.
class File {
  public:
    // Append: every write goes to the end of the file, which is created when it is missing.
    enum class Mode { Read, ReadWrite, CreateAlways, Append };
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    [[nodiscard]] WinError open(const std::string& winPath, Mode mode);
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] WinError read(void* buffer, std::size_t count, std::size_t& got);
    [[nodiscard]] WinError write(const void* buffer, std::size_t count);
    [[nodiscard]] WinError seek(std::int64_t offset);
    [[nodiscard]] WinError seekEnd();
    [[nodiscard]] std::int64_t size() const;
    // Whether the path it was opened by still names this very file: false once the file was
    // removed, renamed away or replaced by another one (or the path cannot be looked at).
    [[nodiscard]] bool stillAtItsPath() const;
    [[nodiscard]] WinError close();

  private:
    int m_fd = -1;
    std::string m_host;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

// Whole-file helpers for small text files.
[[nodiscard]] WinError readWholeFile(const std::string& winPath, std::string& out);
// Appends bytes, creating the file when it is missing. A pipe or a socket is refused
// (AccessDenied) without waiting on it; nothing here ever blocks on a reader.
[[nodiscard]] WinError appendToFile(const std::string& winPath, const std::string& bytes);
// Creates the file anew, empty (truncating what it held).
[[nodiscard]] WinError createEmptyFile(const std::string& winPath);
// Replaces the file whole: a temporary file in the same folder, flushed, then renamed over
// the target, so that a crash or a full disk leaves the old file or the new one.
[[nodiscard]] WinError replaceFileAtomically(const std::string& winPath, const std::string& bytes);
// Renames over an existing file (MoveFileEx with replace).
[[nodiscard]] WinError replaceFile(const std::string& fromWinPath, const std::string& toWinPath);

// Fault injection for tests: the hook sees each operation with its host path and may answer
// an error, which the operation then reports instead of doing anything.
// OpenWrite, Write, SetAttributes (when the file exists) and Rename of replaceFileAtomically
// see the target's host path.
// OpenFolder is the opening of a folder handle (folder_handle.h). ReadAhead is told each folder
// the read-ahead (read_ahead.h) has just listed, from its own thread; its answer is ignored.
enum class FsOp {
    Attributes,
    List,
    CreateFolder,
    RemoveFolder,
    DeleteFile,
    OpenRead,
    OpenWrite,
    Write,
    Rename,
    SetAttributes,
    SetTime,
    OpenFolder,
    ListRead, // reading the entries of a listing that opened, a folder handle's listing included
              // (asked once, as it opens)
    ReadAhead
};
using FaultHook = std::function<WinError(FsOp op, const std::string& hostPath)>;
void setFaultHook(FaultHook hook); // an empty hook removes it

} // namespace platform
