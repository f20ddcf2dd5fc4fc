/*
 * Turns a project file into matching lists of sources and destinations, or into nothing after one
 * error box. The file itself is checked first, then its content, and only then are the
 * destinations worked out.
 */
#include "run_project.h"

#include "platform/file_system.h"
#include "run_texts.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

namespace run {

std::optional<RunProject> loadRunProject(platform::DialogService& dialogs,
                                         const std::string& path) {
    // Tested first, so that a folder gets its own message before the existence test or the read
    // can answer for it.
    if (platform::folderExists(path)) {
        toolkit::errormsg(dialogs,
                          path + " is a folder, not a project file!! Unable to run project.");
        return std::nullopt;
    }
    if (!platform::fileExists(path)) {
        toolkit::errormsg(dialogs, path + " does not exist!! Unable to run project.");
        return std::nullopt;
    }
    stored::ProjectFile project;
    const auto error = stored::ProjectFile::read(path, project);
    if (!platform::succeeded(error)) {
        toolkit::errormsg(dialogs, platform::winErrorText(error));
        return std::nullopt;
    }
    if (!project.isProject()) {
        toolkit::errormsg(dialogs, path + " Invalid VEK-project file!! Unable to run project.");
        return std::nullopt;
    }
    // Every item must name its drive; a project with one that does not is refused whole,
    // before anything is shown or run.
    const std::string destdrive = effectiveDestdrive(project.destdrive(), TSettings.defaultdest);
    // Filled locally and returned only when complete: if the third of five items fails, the first
    // two pairs are dropped with it.
    RunProject out;
    for (const auto& item : project.items()) {
        auto destination = stored::destpathof(item, destdrive, TSettings.defaultdest);
        if (!destination) {
            toolkit::errormsg(dialogs, "Fatal error: Incorrect source path!");
            return std::nullopt;
        }
        out.sources.push_back(item);
        // Both lists grow together, after the destination is known, because openrunform pairs them
        // by index.
        out.destinations.push_back(std::move(*destination));
    }
    return out;
}

} // namespace run
