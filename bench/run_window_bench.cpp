// Times the run window at Normal volume, offscreen: loads a project through the run loader,
// presses Run, closes the window and prints the time the run took.
// usage: vek_run_window_bench SETTINGS.ini PROJECT.vek
#include "platform/desktop.h"
#include "platform/drive_map.h"
#include "platform/program_drives.h"
#include "run/console_host.h"
#include "run/run_loader.h"
#include "run/run_state.h"
#include "run/run_window.h"
#include "stored/settings.h"
#include "stored/state_folder.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vek_run_window_bench SETTINGS.ini PROJECT.vek\n", stderr);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    const std::string iniHost = std::filesystem::absolute(argv[1]).string();
    platform::installDriveMap(
        platform::programDriveMap(iniHost, stored::driveLettersHostFile()).map);
    stored::readSettings(TSettings,
                         platform::toWindowsPath(platform::programFileHostPath()).value_or("C:\\x"),
                         platform::toWindowsPath(iniHost).value_or(""));
    const auto project = platform::toWindowsPath(std::filesystem::absolute(argv[2]).string());
    if (!project)
        return 2;

    // Every box answered No and printed, as an unattended run would.
    run::ConsoleDialogs dialogs(false);
    run::MainWindowLink link;
    link.dialogs = &dialogs;
    double seconds = -1;
    bool completed = false;
    link.beforeShow = [&](TRunF& window) {
        QTimer::singleShot(0, &window, [&] {
            const auto start = std::chrono::steady_clock::now();
            window.RunBClick();
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            completed = window.hasRun() && window.outcome() == run::RunOutcome::Completed;
            window.cancelBClick();
        });
    };
    run::openrunform(link, *project);
    std::printf("run window: %.3f s%s\n", seconds, completed ? "" : " (not completed)");
    return completed ? 0 : 1;
}
