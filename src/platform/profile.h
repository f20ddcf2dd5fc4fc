#pragma once
#include "win_error.h"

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
                                                 const std::string& value, const std::string& winPath);

// Every key=value of one section, in file order, read from a host path (used before any drive
// map exists, for the [Drives] section).
std::vector<std::pair<std::string, std::string>> readProfileSectionHost(const std::string& hostPath,
                                                                        const std::string& section);

} // namespace platform
