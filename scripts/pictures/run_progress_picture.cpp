// The run window as it looks part-way through a run of a large tree: the report's last lines,
// the buttons of a running window and the progress bar at 41,250 of 100,000 folders. It stays
// up until it is ended, for scripts/screenshots to take its picture.
#include "run/run_loader.h"
#include "run/run_window.h"
#include "ui/qt_dialog_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::QtDialogService dialogs;
    run::MainWindowLink link;
    link.dialogs = &dialogs;
    TRunF window(link);
    window.setWindowTitle(QStringLiteral("Running: archive"));
    window.addItem("D:\\Archive", "e:\\VEKcopy_drive_D\\Archive");
    window.addItem("D:\\Scans", "e:\\VEKcopy_drive_D\\Scans");
    window.setProjectLabel("D:\\Projects\\archive.vek");
    window.LogCB->setChecked(false); // the lines below are for the picture only

    window.report("Start time: 14.03.2025 09:12:05", run::ReportLevel::Always);
    window.report("Project: D:\\Projects\\archive.vek", run::ReportLevel::Always);
    window.report("WORKING ON ITEM D:\\Archive FROM VEK-PROJECT...", run::ReportLevel::Always);
    for (int i = 0; i < 24; ++i)
        window.report("dir Box " + std::to_string(1370 + i) + " created in " +
                          "e:\\VEKcopy_drive_D\\Archive\\2021\\Letters",
                      run::ReportLevel::Always);

    // A running window: Run and Preview disabled, Cancel hidden, the first item selected.
    window.RunB->setEnabled(false);
    window.PreviewB->setEnabled(false);
    window.cancelB->hide();
    window.srcLB->setCurrentRow(0);
    window.destLB->setCurrentRow(0);
    window.StatusBar1->showMessage(
        QStringLiteral("Working, please be patient... (Use \"ESC\" or \"CTRL+ALT+DEL\" and "
                       "\"end task\" as eventual emergency stop)"));
    run::RunProgress progress;
    progress.done = 41250;
    progress.expected = 100000;
    progress.added = 1394;
    progress.removed = 0;
    progress.elapsedMs = 67000;
    window.progress(progress);

    window.showMaximized();
    return app.exec();
}
