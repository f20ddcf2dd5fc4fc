#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The host's mount table, as the drive letters need it: where each file system is mounted and
// which volume it is. A source is polled for changes by the mount watcher.
namespace platform {

struct MountEntry {
    int id = 0;               // the mount's number in the table, 0 when unknown
    int parentId = 0;         // the number of the mount it sits on
    std::string mountPoint;   // absolute host path, unescaped and lexically clean
    std::string root;         // the folder of the file system mounted there ("/" for all of it)
    std::string fsType;       // "ext4", "vfat", "tmpfs"
    std::string source;       // "/dev/sdb1", "tmpfs"
    std::string deviceNumber; // "8:17", the st_dev of the mounted file system
    std::string uuid;         // the file system's UUID, empty when the host does not tell it
};

// The entries of a mountinfo text (/proc/<pid>/mountinfo), in file order; malformed lines are
// left out. Fields escaped as "\ooo" (blank, tab, newline, backslash) are unescaped.
[[nodiscard]] std::vector<MountEntry> parseMountInfo(const std::string& text);

// The entries that can be reached at their mount points: a mount that a later one covers (at
// the same point or at a folder above it, without sitting on it) is hidden, and its mount point
// now shows another file system. Entries without numbers are taken as visible, except that the
// last of several at one point wins.
[[nodiscard]] std::vector<MountEntry> visibleMounts(const std::vector<MountEntry>& entries);

// Whether a mount point is one where volumes come and go: below /media or /run/media, or /mnt
// and below.
[[nodiscard]] bool isVolumeMountPoint(const std::string& mountPoint);

// Where the mount table comes from. read() is called by one thread at a time.
class MountTableSource {
  public:
    virtual ~MountTableSource() = default;
    // The whole table now; nothing when it cannot be read.
    [[nodiscard]] virtual std::optional<std::vector<MountEntry>> read() = 0;
    // A descriptor that poll() reports with pollEvents() when the table may have changed (the
    // next read() clears the report), or -1 when the source tells no changes.
    [[nodiscard]] virtual int changeDescriptor() const = 0;
    [[nodiscard]] virtual short pollEvents() const = 0;
};

// The process's own mount table, /proc/self/mountinfo (the kernel flags a change with POLLPRI
// and POLLERR on an open descriptor of it). UUIDs come from the links in /dev/disk/by-uuid: a
// link whose target is the entry's source device, or a device with the entry's number.
class ProcMountTable final : public MountTableSource {
  public:
    explicit ProcMountTable(std::string mountInfoFile = "/proc/self/mountinfo",
                            std::string byUuidFolder = "/dev/disk/by-uuid");
    ~ProcMountTable() override;
    ProcMountTable(const ProcMountTable&) = delete;
    ProcMountTable& operator=(const ProcMountTable&) = delete;

    [[nodiscard]] std::optional<std::vector<MountEntry>> read() override;
    [[nodiscard]] int changeDescriptor() const override { return m_fd; }
    [[nodiscard]] short pollEvents() const override;

  private:
    std::string m_file;
    std::string m_byUuid;
    int m_fd = -1;
};

// A table that a test plays: set() replaces it and makes the change descriptor readable.
class ScriptedMountTable final : public MountTableSource {
  public:
    explicit ScriptedMountTable(std::vector<MountEntry> entries = {});
    ~ScriptedMountTable() override;
    ScriptedMountTable(const ScriptedMountTable&) = delete;
    ScriptedMountTable& operator=(const ScriptedMountTable&) = delete;

    void set(std::vector<MountEntry> entries);
    // Makes read() fail (nothing) until set() is called again.
    void failReads();

    [[nodiscard]] std::optional<std::vector<MountEntry>> read() override;
    [[nodiscard]] int changeDescriptor() const override { return m_eventFd; }
    [[nodiscard]] short pollEvents() const override;

  private:
    std::mutex m_lock;
    std::optional<std::vector<MountEntry>> m_entries;
    int m_eventFd = -1;
};

} // namespace platform
