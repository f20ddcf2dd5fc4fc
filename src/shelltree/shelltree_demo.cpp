// The shell tree on this host's namespace in a window, configured as the project editor
// configures it, with the selected path below it.
// usage: shelltree_demo [--path WINPATH] [--grab FILE.png]
//   --path  selects a folder once the tree is shown
//   --grab  saves a picture of the window and ends (for the screenshot script)
#include "platform/desktop.h"
#include "platform/drive_map.h"
#include "platform/program_drives.h"
#include "shell/shell_namespace.h"
#include "shelltree/shell_tree.h"
#include "stored/state_folder.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string path;
    QString grab;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--path") == 0)
            path = argv[i + 1];
        else if (std::strcmp(argv[i], "--grab") == 0)
            grab = QString::fromLocal8Bit(argv[i + 1]);
    }
    const std::filesystem::path settings =
        std::filesystem::path(platform::programFileHostPath()).replace_extension(".ini");
    platform::installDriveMap(
        platform::programDriveMap(settings.string(), stored::driveLettersHostFile()).map);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Shell tree"));
    auto* layout = new QVBoxLayout(&window);
    auto* tree = new TShellTree(shell::hostNamespace(), &window);
    tree->setObjectName(QStringLiteral("ST1"));
    tree->setAccessibleName(QStringLiteral("Folders"));
    tree->setIndentation(19);
    tree->setReadOnly(true);
    auto* pathL = new QLabel(&window);
    pathL->setObjectName(QStringLiteral("pathL"));
    pathL->setAccessibleName(QStringLiteral("Selected path"));
    layout->addWidget(tree);
    layout->addWidget(pathL);
    tree->OnChange = [tree, pathL](TShellNode*) {
        pathL->setText(QString::fromLocal8Bit(tree->Path()));
    };

    window.resize(360, 480);
    window.show();
    if (!path.empty())
        tree->setPath(path);
    if (!grab.isEmpty())
        QTimer::singleShot(500, [&] {
            window.grab().save(grab);
            app.quit();
        });
    return app.exec();
}
