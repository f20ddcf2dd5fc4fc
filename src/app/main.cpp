// Vekador: the program's entry.
#include "command_line.h"
#include "editor/shell_tree_folder_tree.h"
#include "main_window.h"
#include "platform/desktop.h"
#include "platform/dialog_service.h"
#include "platform/drive_map.h"
#include "platform/mount_watcher.h"
#include "program_icon.h"
#include "run/run_loader.h"
#include "ui/escape_key_state.h"
#include "ui/qt_dialog_service.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The settings file beside the program: its host path with the extension replaced by ".ini".
std::string settingsHostPathOf(const std::string& programHost) {
    const auto slash = programHost.find_last_of('/');
    const auto dot = programHost.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return programHost.substr(0, dot) + ".ini";
    return programHost + ".ini";
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    platform::setBeepHandler([] { QApplication::beep(); });
    app::installProgramIcon();

    const std::string programHost = platform::programFileHostPath();
    // The volume letters follow the mount table for the life of the program.
    platform::MountWatcher mountWatcher(
        std::make_shared<platform::ProcMountTable>(),
        platform::readDrivesSection(settingsHostPathOf(programHost)),
        platform::DriveLetterStore(platform::DriveLetterStore::defaultHostFile()));
    const auto driveWarnings = mountWatcher.installProgramMap();
    mountWatcher.start();

    ui::QtDialogService dialogs;
    for (const auto& warning : driveWarnings)
        dialogs.message(platform::MsgKind::Warning, warning);
    const auto programFile = platform::toWindowsPath(programHost);
    if (!programFile) {
        dialogs.message(platform::MsgKind::Error, app::programFolderOnNoDriveText(programHost));
        return 1;
    }
    ui::EscapeKeyState escapeKeys;

    app::MainDeps deps;
    deps.dialogs = &dialogs;
    deps.programFile = *programFile;
    deps.programHostPath = programHost;
    deps.openrunform = [&escapeKeys](run::MainWindowLink& link, const std::string& file) {
        link.escapeKeys = &escapeKeys;
        run::openrunform(link, file);
    };
    deps.openpasterun = [&escapeKeys](run::MainWindowLink& link, const std::string& source,
                                      const std::string& target) {
        link.escapeKeys = &escapeKeys;
        return run::openpasterun(link, source, target);
    };
    // The editor's folder tree: the shell tree control on this host's namespace.
    deps.folderTree = editor::shellTreeFolderTree();

    TMainF mainF(std::move(deps));
    const app::CommandLine commandLine = app::commandLineOf(argc, argv);
    if (!mainF.dispatch(commandLine))
        return mainF.logic().exitCode();
    mainF.showMain();
    return application.exec();
}
