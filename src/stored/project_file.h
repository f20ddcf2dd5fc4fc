#pragma once
#include "platform/win_error.h"

#include <optional>
#include <string>
#include <vector>

// A project file (.vek): key=value lines naming the destination, the kind of medium and the
// ordered source items. Readers look values up by key; the first matching line counts.
namespace stored {

inline constexpr const char* DefaultDestination = "<default>";

// Splits bytes into lines at CR LF, CR or LF; a NUL byte ends the text.
std::vector<std::string> splitLines(const std::string& bytes);

class ProjectFile {
  public:
    ProjectFile() = default;
    explicit ProjectFile(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    // Reads the whole file; the platform error when it cannot be opened or read.
    [[nodiscard]] static platform::WinError read(const std::string& winPath, ProjectFile& out);

    // The text after the first "=" of the first line whose text before that "=" equals key
    // without regard to letter case; empty when no line matches.
    [[nodiscard]] std::string value(const std::string& key) const;
    // vekproject is exactly "ok".
    [[nodiscard]] bool isProject() const;
    // item1, item2 ... up to the first empty one.
    [[nodiscard]] std::vector<std::string> items() const;
    [[nodiscard]] std::string destdrive() const { return value("destdrive"); }
    [[nodiscard]] std::string destkind() const { return value("destkind"); }
    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }

    // The file text the editor writes: vekproject, destdrive, destkind, item1..N, CR LF each.
    static std::string compose(const std::string& destdrive, const std::string& destkind,
                               const std::vector<std::string>& items);

  private:
    std::vector<std::string> m_lines;
};

// The destination folder of one source item: destdrive (or defaultdest for "<default>"),
// "\VEKcopy_drive_", the source's drive letter as written, then its path below the drive.
// Nothing when the item has no drive letter, is drive-relative ("S:data"), or holds a "." or
// ".." component (between "\" or "/") that would move its destination out of the
// VEKcopy_drive_ folder.
std::optional<std::string> destpathof(const std::string& source, const std::string& destdrive,
                                      const std::string& defaultdest);

} // namespace stored
