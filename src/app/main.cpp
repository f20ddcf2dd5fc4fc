// Vekador: the program's entry.
#include "command_line.h"
#include "editor/shell_tree_folder_tree.h"
#include "main_window.h"
#include "platform/desktop.h"
#include "platform/dialog_service.h"
#include "platform/drive_map.h"
#include "platform/folder_handle.h"
#include "platform/mount_watcher.h"
#include "platform/shell_items.h"
#include "program_icon.h"
#include "run/run_loader.h"
#include "shell/shell_namespace.h"
#include "stored/state_folder.h"
#include "ui/escape_key_state.h"
#include "ui/qt_dialog_service.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    // Answered before any window exists, so that it works without a display too.
    if (const auto text = app::informationRequest(argc, argv)) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // No display named at all: said before Qt starts, so that only this word shows.
    if (app::displayMissing(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                            std::getenv("WAYLAND_DISPLAY"))) {
        std::fputs(app::noDesktopText().c_str(), stderr);
        return 1;
    }
    platform::raiseDescriptorLimit();
    // A display that is named but cannot be opened makes Qt end the program with an abort. Qt's
    // lines while it starts are held back: they follow a start that worked, and in a start that
    // failed they follow the plain word, as the details of why.
    static std::string heldBack;
    const QtMessageHandler qtHandler =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtFatalMsg) {
                heldBack += text.toLocal8Bit().toStdString() + "\n";
                return;
            }
            std::fputs(app::noDesktopText().c_str(), stderr);
            std::fputs(heldBack.c_str(), stderr);
            std::_Exit(1);
        });
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    std::fputs(heldBack.c_str(), stderr);
    heldBack.clear();
    application.setQuitOnLastWindowClosed(false);
    platform::setBeepHandler([] { QApplication::beep(); });
    app::installProgramIcon();

    const std::string programHost = platform::programFileHostPath();
    const std::string settingsHost = stored::settingsHostPathOf(programHost);
    // The volume letters follow the mount table for the life of the program.
    platform::MountWatcher mountWatcher(std::make_shared<platform::ProcMountTable>(),
                                        platform::readDrivesSection(settingsHost),
                                        platform::DriveLetterStore(stored::driveLettersHostFile()));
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
    // The folder that keeps the program's files; one on no drive leaves them beside the program.
    if (auto stateWin = platform::toWindowsPath(stored::stateFolderOf(programHost)))
        deps.stateFolder = *stateWin;
    deps.openrunform = [&escapeKeys](run::MainWindowLink& link, const std::string& file) {
        link.escapeKeys = &escapeKeys;
        run::openrunform(link, file);
    };
    deps.openpasterun = [&escapeKeys](run::MainWindowLink& link, const std::string& source,
                                      const std::string& target) {
        link.escapeKeys = &escapeKeys;
        return run::openpasterun(link, source, target);
    };
    // The editor's folder tree: the shell tree control on this host's namespace, following the
    // drives that the mount watcher reports (it lives until the end of main).
    shell::setFolderVerbStore(stored::registryHostFile());
    deps.folderTree = editor::shellTreeFolderTree(&mountWatcher);

    // Options > Drives...: the [Drives] section of this settings file, in force at once.
    deps.drives.settingsHostPath = settingsHost;
    deps.drives.volumes = [&mountWatcher] { return mountWatcher.volumes(); };
    deps.drives.labelOf = [](char letter) { return platform::driveVolume(letter).label; };
    deps.drives.apply = [&mountWatcher](const platform::DrivesSection& section) {
        (void)mountWatcher.replaceSection(section);
    };

    TMainF mainF(std::move(deps));
    const app::CommandLine commandLine = app::commandLineOf(argc, argv);
    if (!mainF.dispatch(commandLine))
        return mainF.logic().exitCode();
    mainF.showMain();
    return application.exec();
}
