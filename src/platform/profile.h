#pragma once
#include "host_files.h"
#include "win_error.h"

#include <optional>

#include <string>
#include <utility>
#include <vector>

// The initialisation-file functions (GetPrivateProfileStringA / WritePrivateProfileStringA).
// Sections and keys compare without regard to case; lines are written with CR LF.
namespace platform {

constexpr std::size_t ProfileValueBuffer = 2048; // at most ProfileValueBuffer - 1 chars come back

// The value of key in section, or defaultValue when the file, section or key is missing.
// Blanks around the value are dropped and one pair of enclosing quotes removed, as Windows does.
std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& winPath);

// Sets key=value in section (adding section or key when missing). The file is replaced whole
// through a temporary file and a rename; a failure is answered, never ignored.
[[nodiscard]] WinError writePrivateProfileString(const std::string& section, const std::string& key,
                                                 const std::string& value,
                                                 const std::string& winPath);

// One key=value to write, for writing several in one go.
struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets every entry, in order, as writePrivateProfileString would one by one, but replaces the
// file once: either all of them reach the file or none does.
[[nodiscard]] WinError writePrivateProfileStrings(const std::vector<ProfileEntry>& entries,
                                                  const std::string& winPath);

// getPrivateProfileString on a host path, for a settings file that lies on no drive.
std::string getPrivateProfileStringHost(const std::string& section, const std::string& key,
                                        const std::string& defaultValue,
                                        const std::string& hostPath);

// Every key=value of one section, in file order, read from a host path (used before any drive
// map exists, for the [Drives] section). A file that is not a regular file (a pipe, a device)
// reads as empty, without waiting on it.
std::vector<std::pair<std::string, std::string>> readProfileSectionHost(const std::string& hostPath,
                                                                        const std::string& section);

// Sets or removes one key of a section in a file given by its host path, in one replacement of
// the file. Every key line of every [section] whose key is one of keyForms (compared without
// regard to case: "E" and "E:" name one drive) is removed; with a value, keyForms[0]=value
// takes the place of the first of them, or else follows the first section's last line (a new
// section at the end when there is none). Other lines stay as they were. A file that cannot be
// read is never written; a missing one is created.
HostResult setProfileKeyHost(const std::string& hostPath, const std::string& section,
                             const std::vector<std::string>& keyForms,
                             const std::optional<std::string>& value);

} // namespace platform
