#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DialogService;
}

namespace run {

// A project file read for a run: its items in order and, on the same index, the destination
// folder of each (destpathof with the project's destination drive).
struct RunProject {
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
};

// Reads the project file at path (a Windows path) for a run, as the run window's loader and
// vekrun both do. A missing file, an unreadable one, a file that is no project and an item
// without a drive are refused with an error box and answer nothing.
[[nodiscard]] std::optional<RunProject> loadRunProject(platform::DialogService& dialogs,
                                                       const std::string& path);

} // namespace run
