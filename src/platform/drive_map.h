#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The drive letters A to Z and the host folders they stand for.
// Invariant: every mapped root is an absolute host path without a trailing "/" (the host
// root "/" itself excepted). Letters compare without regard to case.
class DriveMap {
  public:
    DriveMap() = default;

    void map(char letter, const std::string& hostRoot);
    void unmap(char letter);
    void clear();
    [[nodiscard]] std::optional<std::string> hostRoot(char letter) const;
    [[nodiscard]] bool isMapped(char letter) const { return hostRoot(letter).has_value(); }

    // A fully resolved Windows path ("C:\a\b", no "." or ".." left) to its host path, or
    // nothing when its drive is not mapped. Use toHostPath() below for arbitrary forms.
    [[nodiscard]] std::optional<std::string> hostPathOfFull(const std::string& fullWinPath) const;

    // A host path (absolute) to the Windows path of the drive with the longest matching root.
    [[nodiscard]] std::optional<std::string> windowsPathOf(const std::string& hostPath) const;

  private:
    std::array<std::optional<std::string>, 26> m_roots;
};

// The map in force for this process. Like the drives of a real machine it is process-wide;
// the program installs it at start, tests install their own, and a device change replaces it.
// An installed map is never changed in place: a change installs a whole new one, so a reader
// holding a snapshot sees one consistent map however long it keeps it.
[[nodiscard]] std::shared_ptr<const DriveMap> driveMapSnapshot();
// A copy of the installed map (cheap enough for occasional use; loops take a snapshot).
[[nodiscard]] DriveMap drives();
void installDriveMap(DriveMap map);
// Installs change(copy of the installed map) as one step: two updates never lose each other's
// letters. change runs with the writers' lock held and must not install maps itself.
void updateDriveMap(const std::function<void(DriveMap&)>& change);

// Lexical clean-up of an absolute host path: no empty, "." or ".." components, no trailing "/".
[[nodiscard]] std::string normalHostPath(const std::string& path);

// Resolves any Windows path form against the process's current folder, as Windows does:
// "C:\a\..\b" gives "C:\b" (".." never climbs above the drive root), "a\b" and "\a" and "C:a"
// resolve against the current folder. UNC paths ("\\server\share") and empty paths give nothing.
[[nodiscard]] std::optional<std::string> fullWindowsPath(const std::string& winPath);

// The current folders, one per drive, kept here as Windows keeps them: the process's own
// working folder never moves, so that no folder the program has shown keeps its volume busy.
// rememberCurrentFolder makes a full Windows path (checked by the caller) the current folder
// and its drive the current drive; currentFolderPath answers it (before any was set: the
// working folder the process started in, when a drive holds it); forgetCurrentFolders goes
// back to that start (tests).
void rememberCurrentFolder(const std::string& fullWinPath);
[[nodiscard]] std::string currentFolderPath();
void forgetCurrentFolders();

// fullWindowsPath, then the installed map: the host path a Windows path names, or nothing.
[[nodiscard]] std::optional<std::string> toHostPath(const std::string& winPath);

// The Windows path of a host path through the installed map (relative host paths resolve
// against the process's working folder), or nothing when no drive holds it.
[[nodiscard]] std::optional<std::string> toWindowsPath(const std::string& hostPath);

} // namespace platform
