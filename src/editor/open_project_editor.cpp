/*
 * Reads and checks the project file before any window exists, so a bad file ends in a message;
 * then builds the window, fills it and runs it modally.
 */
#include "open_project_editor.h"

#include "platform/dialog_service.h"
#include "project_editor.h"
#include "stored/project_file.h"
#include "toolkit/myfiletools.h"

namespace editor {

void openprojedit(const EditorDeps& deps, const std::string& path) {
    stored::ProjectFile project;
    // For a new project the reading is skipped, and project stays unused.
    if (!path.empty()) {
        if (!platform::succeeded(stored::ProjectFile::read(path, project))) {
            toolkit::errormsg(*deps.dialogs, "Cannot open file " + path);
            return;
        }
        if (!project.isProject()) {
            deps.dialogs->plain("Invalid vek-project!");
            return;
        }
    }
    TprojecteditF window(deps);
    if (path.empty())
        window.logic().newProject();
    else
        window.logic().loadProject(path, project);
    if (deps.beforeShow)
        deps.beforeShow(window);
    window.exec();
}

} // namespace editor
