#pragma once
#include "platform/drive_map.h"

#include <string>
#include <vector>

namespace testsupport {

// Temporary host folders mapped as drive letters for the life of the object. Installs its own
// drive map (C: stays the host root unless mapped here) and restores the previous map, the
// working folder and an empty fault hook when it goes.
class TempDrives {
  public:
    TempDrives();
    ~TempDrives();
    TempDrives(const TempDrives&) = delete;
    TempDrives& operator=(const TempDrives&) = delete;

    // Maps letter to a new empty host folder and answers its host path.
    std::string addDrive(char letter);
    [[nodiscard]] std::string hostRoot(char letter) const;
    // The host path of a Windows path on one of these drives.
    [[nodiscard]] std::string host(const std::string& winPath) const;

    // Creates folders (paths ending in "\") and files (others, empty or with content after
    // "=") below a Windows folder: {"a\", "a\b\", "a\f.txt", "a\g.txt=hello"}.
    void makeTree(const std::string& winFolder, const std::vector<std::string>& entries) const;
    // Every folder ("x\") and file ("x\f") below a Windows folder, relative, sorted, with "\".
    [[nodiscard]] std::vector<std::string> listTree(const std::string& winFolder) const;
    // Writes a file's bytes through the host.
    void writeFile(const std::string& winPath, const std::string& bytes) const;
    [[nodiscard]] std::string readFile(const std::string& winPath) const;

    [[nodiscard]] const std::string& base() const { return m_base; }

  private:
    std::string m_base;
    platform::DriveMap m_previous;
    std::string m_previousCwd;
    platform::DriveMap m_map;
};

} // namespace testsupport
