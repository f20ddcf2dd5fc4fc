#pragma once
#include "file_system.h"

#include <memory>
#include <string>
#include <vector>

// Operations relative to an open folder, for the walks: a child is named by its plain name,
// the kernel looks it up inside the folder that is held (no path is resolved again from the
// root), and a link is never followed into. Errors, read-only rules and the fault hook are
// those of the path operations of file_system.h; the hook sees the child's host path.
namespace platform {

// What a child operation answers when the child is a link: it is not entered, only unlinked.
constexpr WinError ChildIsLink = WinError::CantResolveFilename;

// How FolderHandle::open treats a link at the path itself (links below are never followed).
enum class LinkRule { Refuse, Follow };

// An open folder, or (past the descriptor limit) a folder held by its path only.
//
// A handle holds one host descriptor while open. A walk keeps DescriptorReserve descriptors
// free for everything else (log files, the listings of path-held levels): a child folder that
// would take one of them, or that finds no descriptor left at all (EMFILE, ENFILE), is held by
// its path instead (isPathOnly()). A path-held folder answers every operation by its path from
// the nearest held folder above it, resolved anew for each operation without following any
// link on the way (a level swapped for a link since is not gone through); its children are
// path-held too; its listing reads the folder whole and closes it at once, so that it holds no
// descriptor while the walk goes deeper. A folder opened by path (open, openFromRoot) is
// always held: with no descriptor left it is TooManyOpenFiles.
//
// Errors of the child operations (name is one plain name):
//   InvalidName        empty, ".", "..", or holding "\", "/" or NUL
//   ChildIsLink        openChild of a link (it is left alone)
//   DirectoryInvalid   openChild or removeChild of a file
//   FileNotFound / PathNotFound   the child (or the held folder) is gone
//   AccessDenied       the layer's read-only rule (removeChild, deleteChild); deleteChild of a
//                      folder
//   DirNotEmpty        removeChild of a folder that still holds entries
//   AlreadyExists      createChild where a folder or file of that name is
// and whatever the fault hook answers for the child's host path.
struct TrashedItem;

// What one look at a child tells a walk: its own attributes (as childAttributes answers them)
// and whether it is the root of another mount (as childIsMountPoint answers it).
struct ChildLook {
    AttrResult attr;
    bool mountPoint = false;
};

class FolderHandle {
  public:
    static constexpr int DescriptorReserve = 16;

    FolderHandle() = default;
    ~FolderHandle();
    // A handle moved from is closed.
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens the folder a Windows path names (hook: FsOp::OpenFolder). The handle keeps winPath
    // as written, for messages. A missing folder is PathNotFound (as a listing of it says), a
    // file DirectoryInvalid, a link under LinkRule::Refuse ChildIsLink.
    [[nodiscard]] static WinError open(const std::string& winPath, FolderHandle& out,
                                       LinkRule links = LinkRule::Refuse);
    // Opens the folder a Windows path names from its drive's root down, one name at a time and
    // never through a link (the root is the drive map's own): the look for links and the open
    // are one step, so nothing swapped in meanwhile can lead elsewhere (hook: FsOp::OpenFolder).
    // A link on the way is ChildIsLink, with the Windows path of the first one in linkAt; a
    // missing folder is PathNotFound, a file on the way DirectoryInvalid.
    [[nodiscard]] static WinError openFromRoot(const std::string& winPath, FolderHandle& out,
                                               std::string* linkAt = nullptr);
    // The same, making every folder that is missing on the way (hook: FsOp::CreateFolder for
    // each); each level made is opened as it is made, never looked up again by path.
    [[nodiscard]] static WinError makeFromRoot(const std::string& winPath, FolderHandle& out,
                                               std::string* linkAt = nullptr);

    // Opens the child folder name, never through a link (hook: FsOp::OpenFolder). otherMount,
    // when asked for: whether the child is the root of another mount (a bind mount included),
    // told by the open itself; true where that cannot be told (a path-held folder, a host
    // without openat2).
    [[nodiscard]] WinError openChild(const std::string& name, FolderHandle& out,
                                     bool* otherMount = nullptr) const;
    // The child's own attributes (hook: FsOp::Attributes). A link is ReparsePoint | Archive and
    // never a folder, whatever it points to.
    [[nodiscard]] AttrResult childAttributes(const std::string& name) const;
    // mkdir of one child folder (hook: FsOp::CreateFolder).
    [[nodiscard]] WinError createChild(const std::string& name) const;
    // Removes one empty child folder (hook: FsOp::RemoveFolder); a child that is a link to a
    // folder goes as the link, nothing behind it touched.
    [[nodiscard]] WinError removeChild(const std::string& name) const;
    // Deletes one child file or link (hook: FsOp::DeleteFile).
    [[nodiscard]] WinError deleteChild(const std::string& name) const;
    // The host identity of the child itself, a link not followed (no hook: nothing is read).
    [[nodiscard]] WinError childIdentity(const std::string& name, FolderId& out) const;
    // The held folder's own identity, from the folder held (no hook).
    [[nodiscard]] WinError identity(FolderId& out) const;
    // Whether the child folder name is the root of another mount than the held folder: another
    // device, another mount, or a mount root by the kernel's word (a bind mount of a folder of
    // the same file system included). A link or a file is no mount point (no hook).
    [[nodiscard]] WinError childIsMountPoint(const std::string& name, bool& mountPoint) const;
    // Both at once, with one look at the child (hook: FsOp::Attributes): what a walk that
    // decides on attributes and never crosses into another mount needs of each child folder.
    [[nodiscard]] ChildLook lookAtChild(const std::string& name) const;

    [[nodiscard]] bool isOpen() const { return m_dir || m_pathOnly; }
    [[nodiscard]] bool isPathOnly() const { return m_pathOnly; }
    [[nodiscard]] const std::string& winPath() const { return m_winPath; }
    [[nodiscard]] const std::string& hostPath() const { return m_hostPath; }
    // winPath() + "\" + name (a drive root's own "\" is not doubled); the same for the host.
    [[nodiscard]] std::string childWinPath(const std::string& name) const;
    [[nodiscard]] std::string childHostPath(const std::string& name) const;

  private:
    friend class FolderListing;
    // The trash renames a child out of the held folder by the same descriptor.
    friend WinError moveChildToTrash(const FolderHandle& parent, const std::string& name,
                                     TrashedItem* where);
    struct Descriptor;
    // The descriptor and name that fstatat, mkdirat and unlinkat take for a child.
    // For a path-held folder, dirFd is a descriptor of the folder itself, opened for this one
    // call without following links (error tells why it could not be).
    struct At {
        int dirFd = -1;
        std::string name;
        WinError error = WinError::Success;
        int owned = -1;
        At() = default;
        At(const At&) = delete;
        At& operator=(const At&) = delete;
        ~At();
    };
    void at(const std::string& name, At& out) const;
    // The start of an operation on the child name, the folder handle's counterpart of a
    // path's resolve-then-fault-hook start: the handle open, a plain name, what the fault hook
    // answers for op on the child's host path (host), then the child's descriptor and name (a).
    [[nodiscard]] WinError startChildOperation(FsOp op, const std::string& name, std::string& host,
                                               At& a) const;
    [[nodiscard]] int dirFd() const;
    // The held folder's own device and mount, looked up once per held descriptor (a path-held
    // folder looks anew each time: its path may lead elsewhere by then).
    struct MountId {
        unsigned devMajor = 0;
        unsigned devMinor = 0;
        std::uint64_t mountId = 0;
        bool hasMountId = false;
    };
    [[nodiscard]] WinError ownMount(const At& a, MountId& out) const;
    // Takes fd as the held folder's own descriptor (it is closed with the handle).
    void holdDescriptor(int fd);

    // A held folder's own descriptor; for a path-held folder the nearest held folder above it,
    // shared so that it stays open while a folder below goes by it (none when the walk began
    // past the limit: then m_relative is the full host path).
    std::shared_ptr<const Descriptor> m_dir;
    std::string m_relative; // a path-held folder's path from m_dir's folder
    bool m_pathOnly = false;
    mutable bool m_listed = false; // the descriptor's position has moved from the first entry
    mutable bool m_mountKnown = false;
    mutable MountId m_mount; // while m_mountKnown
    int m_ceiling = 0;       // descriptors from this number on are left to others
    std::string m_winPath;
    std::string m_hostPath;
};

// The entries of a held folder, as DirListing gives them but without "." and "..", in the
// order the host gives them. Kinds come from the listing; ListDetail::Full stats each entry
// (without following links). An open folder is read through its own descriptor, from its
// first entry: one listing at a time per handle, while the handle's other operations go on.
// Names holding a "\" are left out unless yieldUnnameable; like names holding a control
// character, they come marked unnameable.
class FolderListing {
  public:
    explicit FolderListing(const FolderHandle& folder,
                           ListDetail detail = ListDetail::NamesAndKinds,
                           bool yieldUnnameable = false);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] WinError error() const { return m_error; }
    // The next entry; false at the end (error() stays Success) or on an error (error() tells).
    [[nodiscard]] bool next(DirEntry& entry);

  private:
    bool readBatch(int fd);
    bool entryAt(int fd, DirEntry& entry);

    int m_fd = -1; // the handle's descriptor; -1 for a path-held folder
    ListDetail m_detail;
    bool m_yieldUnnameable = false;
    bool m_open = false;
    WinError m_error = WinError::Success;
    WinError m_readFault = WinError::Success; // what the fault hook answered for reading
    std::unique_ptr<char[]> m_buffer;
    long m_got = 0;
    long m_at = 0;
    std::vector<DirEntry> m_whole; // a path-held folder's entries, read at once
    std::size_t m_next = 0;
};

// Raises the soft limit on open descriptors to the hard one, as most file tools do at start:
// the deeper a walk can hold its folders open, the rarer its path-held levels.
void raiseDescriptorLimit();

} // namespace platform
