/*
 * Fills a run window with source and destination pairs and shows it modally, either from a project
 * file or for a single paste. Both ways end in showModal, which hands the filled window to the
 * link's callback before exec blocks until it closes.
 */
#include "run_loader.h"

#include "run_project.h"
#include "run_window.h"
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
    const auto project = loadRunProject(*link.dialogs, projectPath);
    if (!project)
        return;
    TRunF window(link);
    window.setWindowTitle(
        QString::fromLocal8Bit(("Running: " + toolkit::namenoext(projectPath)).c_str()));
    for (std::size_t j = 0; j < project->sources.size(); ++j)
        window.addItem(project->sources[j], project->destinations[j]);
    window.setProjectLabel(projectPath);
    showModal(link, window);
}

bool openpasterun(MainWindowLink& link, const std::string& source, const std::string& target) {
    TRunF window(link);
    window.setWindowTitle(QStringLiteral("Running from Explorer..."));
    window.addItem(source, target);
    window.setProjectLabel("pasting from explorer");
    showModal(link, window);
    // A window closed without a run answers false, as does a run with an outcome other than
    // Completed.
    return window.hasRun() && window.outcome() == RunOutcome::Completed;
}

} // namespace run
