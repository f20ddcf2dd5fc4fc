#pragma once
#include "platform/win_error.h"

#include <cstdint>
#include <optional>
#include <string>

// How many source folders the last completed run of each project went through, kept in the
// program's folder beside the histories (runcounts.his) so that the next run knows how far
// along it is. One line per project, newest first: the count, a blank, the project's path.
namespace stored {

inline constexpr const char* RunCountsName = "runcounts.his";
// More projects than this are forgotten, the ones run longest ago first.
inline constexpr std::size_t RunCountsKept = 100;

// The file's Windows path in the program's folder (a root "C:\" takes the name as is).
[[nodiscard]] std::string runCountsPath(const std::string& programdir);

// The count kept for a project (paths compare without regard to case in A to Z); nothing when
// none is kept or the file cannot be read.
[[nodiscard]] std::optional<std::int64_t> lastRunCount(const std::string& programdir,
                                                       const std::string& project);

// Keeps a project's count, in one replacement of the file.
[[nodiscard]] platform::WinError keepRunCount(const std::string& programdir,
                                              const std::string& project, std::int64_t count);

} // namespace stored
