#include "run_loader.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "run_state.h"
#include "run_texts.h"
#include "run_window.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

namespace run {

namespace {

void showModal(MainWindowLink& link, TRunF& window) {
    if (link.beforeShow)
        link.beforeShow(window);
    window.exec();
}

} // namespace

void openrunform(MainWindowLink& link, const std::string& projectPath) {
    platform::DialogService& dialogs = *link.dialogs;
    if (!platform::fileExists(projectPath)) {
        toolkit::errormsg(dialogs, projectPath + " does not exist!! Unable to run project.");
        return;
    }
    stored::ProjectFile project;
    const auto error = stored::ProjectFile::read(projectPath, project);
    if (!platform::succeeded(error)) {
        toolkit::errormsg(dialogs, platform::winErrorText(error));
        return;
    }
    if (!project.isProject()) {
        toolkit::errormsg(dialogs,
                          projectPath + " Invalid VEK-project file!! Unable to run project.");
        return;
    }

    // Every item must name its drive; a project with one that does not is refused whole,
    // before a window exists (the program goes on).
    const std::string destdrive = effectiveDestdrive(project.destdrive(), TSettings.defaultdest);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& item : project.items()) {
        auto destination = stored::destpathof(item, destdrive, TSettings.defaultdest);
        if (!destination) {
            toolkit::errormsg(dialogs, "Fatal error: Incorrect source path!");
            return;
        }
        lines.emplace_back(item, *destination);
    }

    TRunF window(link);
    window.setWindowTitle(
        QString::fromLocal8Bit(("Running: " + toolkit::namenoext(projectPath)).c_str()));
    for (const auto& [source, destination] : lines)
        window.addItem(source, destination);
    window.setProjectLabel(projectPath);
    showModal(link, window);
}

bool openpasterun(MainWindowLink& link, const std::string& source, const std::string& target) {
    TRunF window(link);
    window.setWindowTitle(QStringLiteral("Running from Explorer..."));
    window.addItem(source, target);
    window.setProjectLabel("pasting from explorer");
    showModal(link, window);
    return window.hasRun() && window.outcome() == RunOutcome::Completed;
}

} // namespace run
