// Project > New through the main window: the editor picks a folder through its tree, adds it,
// saves and runs it in the real run window, and the destination holds the mirrored tree.
#include "app/custom_history.h"
#include "app/main_window.h"
#include "app_fixture.h"
#include "editor/project_editor.h"
#include "run/run_loader.h"
#include "run/run_state.h"
#include "run/run_window.h"
#include "stored/settings.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace apptest {
namespace {

class EditorFlow : public AppFixture {};

TEST_F(EditorFlow, NewProjectSavedAndRunFromTheEditor) {
    drives.addDrive('E');
    drives.makeTree("D:\\", {"Data\\a\\b\\", "Data\\c\\", "Data\\f.txt", "Projects\\", "Logs\\"});
    app::MainDeps d = deps();
    d.openprojedit = nullptr; // the main window's own editor
    bool runCompleted = false;
    d.openrunform = [&runCompleted](run::MainWindowLink& link, const std::string& file) {
        link.beforeShow = [&runCompleted](TRunF& w) {
            QTimer::singleShot(0, &w, [&w, &runCompleted] {
                w.RunBClick();
                runCompleted = w.hasRun() && w.outcome() == run::RunOutcome::Completed;
                w.cancelBClick();
            });
        };
        run::openrunform(link, file);
    };
    bool editorWasOpen = false;
    d.editorBeforeShow = [&editorWasOpen](TprojecteditF& e) {
        editorWasOpen = runwide.editoropen;
        QTimer::singleShot(0, &e, [&e] {
            e.ST1().setPath("D:\\Data");
            e.findChild<QPushButton*>("AddfnB")->click();
            e.findChild<QComboBox*>("destdriveC")->setEditText("e");
            e.setText(editor::Field::projnameE, "flow");
            e.findChild<QPushButton*>("RunB")->click();
        });
    };
    TMainF window(std::move(d));
    window.logic().setProjectLocation("D:\\Projects");
    TSettings.loglocation = "D:\\Logs";

    window.logic().New1Click();

    EXPECT_TRUE(editorWasOpen);
    EXPECT_FALSE(runwide.editoropen);
    EXPECT_TRUE(runCompleted);
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts().front();
    EXPECT_EQ(drives.readFile("D:\\Projects\\flow.vek"),
              "vekproject=ok\r\ndestdrive=e\r\ndestkind=\r\nitem1=D:\\Data\r\n");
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
