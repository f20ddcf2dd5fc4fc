// Project > New through the main window: the editor picks a folder through its shell folder
// tree (ST1, on the host namespace over the test's drives), adds it, saves and runs it in the
// real run window, and the destination holds the mirrored tree.
#include "app/custom_history.h"
#include "app/main_window.h"
#include "app_fixture.h"
#include "editor/project_editor.h"
#include "editor/shell_tree_folder_tree.h"
#include "run/run_loader.h"
#include "run/run_state.h"
#include "run/run_window.h"
#include "shelltree/shell_tree.h"
#include "stored/settings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace apptest {
namespace {

// The test drives two windows that are opened in turn from inside one call, so each gets a hook
// that queues its clicks before it is shown.
class EditorFlow : public AppFixture {};

TEST_F(EditorFlow, NewProjectSavedAndRunFromTheEditor) {
    drives.addDrive('E');
    drives.makeTree("D:\\", {"Data\\a\\b\\", "Data\\c\\", "Data\\f.txt", "Projects\\", "Logs\\"});
    app::MainDeps d = deps();
    d.openprojedit = nullptr; // the main window's own editor
    d.folderTree = editor::shellTreeFolderTree();
    bool runCompleted = false;
    d.openrunform = [&runCompleted](run::MainWindowLink& link, const std::string& file) {
        link.beforeShow = [&runCompleted](TRunF& w) {
            // The zero timer puts the clicks off until an event loop runs, after this hook has
            // returned. With the window as its context, the call is dropped if the window is
            // destroyed first.
            QTimer::singleShot(0, &w, [&w, &runCompleted] {
                w.RunBClick();
                // hasRun() comes first, so the outcome is asked only of a window that has run, and
                // both are read before Cancel is clicked.
                runCompleted = w.hasRun() && w.outcome() == run::RunOutcome::Completed;
                w.cancelBClick();
            });
        };
        run::openrunform(link, file);
    };
    bool editorWasOpen = false;
    std::string picked;
    std::string itemToAdd;
    d.editorBeforeShow = [&](TprojecteditF& e) {
        // Sampled here because the flag must be false again once New1Click returns.
        editorWasOpen = runwide.editoropen;
        QTimer::singleShot(0, &e, [&] {
            auto* st1 = e.findChild<TShellTree*>("ST1");
            // With no tree there is nothing to click, so reject() ends the dialog and the test
            // fails instead of waiting in it.
            if (!st1) {
                ADD_FAILURE() << "the editor has no shell tree ST1";
                e.reject();
                return;
            }
            st1->setPath("D:\\Data");
            picked = st1->Path();
            // Read before the Add click, so it shows what choosing the path in the tree put into
            // the edit.
            itemToAdd = e.findChild<QLineEdit*>("AddfnE")->text().toStdString();
            e.findChild<QPushButton*>("AddfnB")->click();
            // The lower-case letter reaches the file as typed (destdrive=e), and the run still
            // writes to E:.
            e.findChild<QComboBox*>("destdriveC")->setEditText("e");
            e.setText(editor::Field::projnameE, "flow");
            e.findChild<QPushButton*>("RunB")->click();
        });
    };
    // The hooks move into the window here, so they must be set on d beforehand.
    TMainF window(std::move(d));
    window.logic().setProjectLocation("D:\\Projects");
    TSettings.loglocation = "D:\\Logs";

    window.logic().New1Click();

    EXPECT_TRUE(editorWasOpen);
    EXPECT_EQ(picked, "D:\\Data");
    EXPECT_EQ(itemToAdd, "D:\\Data");
    EXPECT_FALSE(runwide.editoropen);
    EXPECT_TRUE(runCompleted);
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts().front();
    EXPECT_EQ(drives.readFile("D:\\Projects\\flow.vek"),
              "vekproject=ok\r\ndestdrive=e\r\ndestkind=\r\nitem1=D:\\Data\r\n");
    // The top folder is named after the source drive, here D. Projects and Logs lie outside
    // D:\Data and so do not appear.
    EXPECT_EQ(drives.listTree("E:\\"),
              (std::vector<std::string>{
                  "VEKcopy_drive_D\\", "VEKcopy_drive_D\\Data\\", "VEKcopy_drive_D\\Data\\a\\",
                  "VEKcopy_drive_D\\Data\\a\\b\\", "VEKcopy_drive_D\\Data\\c\\"}));
    ASSERT_FALSE(window.MYeditH().items.empty());
    EXPECT_EQ(window.MYeditH().items.front(), "D:\\Projects\\flow.vek");
    EXPECT_EQ(window.MYrunH().items.front(), "D:\\Projects\\flow.vek");
}

} // namespace
} // namespace apptest
