// Saving a project: the form's completeness, the overwrite question, the file's exact lines,
// failures that leave the old file whole, Save and Save & Run.
#include "editor/editor_logic.h"
#include "editor_fixture.h"
#include "platform/file_system.h"
#include "stored/project_file.h"

#include <QCoreApplication>

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>

namespace editortest {
namespace {

using editor::Field;

// Builds a form that can be saved as it stands, so a test has to change just what it is about.
class Saving : public EditorTest {
  protected:
    std::unique_ptr<TprojecteditF> completeForm(const std::string& name = "a",
                                                const std::string& destdrive = "e:") {
        auto w = makeWindow();
        setItems(*w, {"C:\\Data", "C:\\Work\\A"});
        w->setText(Field::destdriveC, destdrive);
        w->setText(Field::destkindC, "HD");
        w->setText(Field::projnameE, name);
        return w;
    }
};

// The text <default> is written as it stands in the destination field, not replaced by a drive.
// Items are numbered from 1 without gaps, which matters because loading stops at the first missing
// number.
TEST_F(Saving, WritesTheLinesInOrderAndAddsToBothHistories) {
    auto w = completeForm("a", "<default>");
    EXPECT_EQ(w->statusText(), "Project will be saved as D:\\Projects\\a.vek");
    // The spy has to exist before the click, since the dialog finishes inside it.
    QSignalSpy finished(w.get(), &QDialog::finished);
    child<QPushButton>(*w, "SaveprojB")->click();
    EXPECT_EQ(drives.readFile("D:\\Projects\\a.vek"),
              "vekproject=ok\r\ndestdrive=<default>\r\ndestkind=HD\r\nitem1=C:\\Data\r\n"
              "item2=C:\\Work\\A\r\n");
    EXPECT_TRUE(editor::projectsaved);
    EXPECT_EQ(histories, std::vector<std::string>{"D:\\Projects\\a.vek"});
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.texts().empty());
}

struct IncompleteCase {
    const char* name;
    const char* destdrive;
    bool withItems;
    const char* projname;
    const char* location;
    const char* message;
    const char* focused; // the field that gets the focus; empty: left alone
};

class Incomplete : public Saving, public ::testing::WithParamInterface<IncompleteCase> {};

// Save and Save & Run must refuse alike. Each button gets a fresh window, because in a reused one
// the first refusal would already have moved the focus.
TEST_P(Incomplete, NeitherSavesNorRunsNorCloses) {
    const IncompleteCase& c = GetParam();
    TSettings.projectlocation = c.location;
    for (const char* button : {"SaveprojB", "RunB"}) {
        // Drops the box of the previous button, so the exact comparison below sees one message per
        // button.
        dialogs.clear();
        auto w = makeWindow();
        if (c.withItems)
            setItems(*w, {"C:\\Data"});
        w->setText(Field::destdriveC, c.destdrive);
        w->setText(Field::projnameE, c.projname);
        QSignalSpy finished(w.get(), &QDialog::finished);
        child<QPushButton>(*w, button)->click();
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message}) << button;
        EXPECT_FALSE(editor::projectsaved);
        EXPECT_EQ(finished.count(), 0) << button;
        // The box names no field; the first empty one gets the focus, the texts stay.
        if (*c.focused) {
            const QWidget* focus = w->focusWidget();
            const QWidget* field = w->findChild<QWidget*>(c.focused);
            // An editable drop-down has a line edit inside it, so focus on a child of the field
            // counts as well. The null checks turn a missing widget into a failed expectation
            // instead of a crash.
            EXPECT_TRUE(focus && field && (focus == field || field->isAncestorOf(focus)))
                << button << " " << (focus ? focus->objectName().toStdString() : "none");
        }
        EXPECT_EQ(w->text(Field::destdriveC), c.destdrive);
        EXPECT_EQ(w->text(Field::projnameE), c.projname);
    }
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(histories.empty());
    EXPECT_EQ(drives.listTree("D:\\Projects"), std::vector<std::string>{});
}

// With several fields empty, the items come before the name: noNameNorItems expects the focus in
// AddfnE, not in projnameE. An empty project location has its own message and moves no focus,
// because that value is set in the options and not on this form.
INSTANTIATE_TEST_SUITE_P(
    Table, Incomplete,
    ::testing::Values(IncompleteCase{"noDestination", "", true, "a", "D:\\Projects",
                                     "Form not completed, ... not saved", "destdriveC"},
                      IncompleteCase{"noItems", "e", false, "a", "D:\\Projects",
                                     "Form not completed, ... not saved", "AddfnE"},
                      IncompleteCase{"noName", "e", true, "", "D:\\Projects",
                                     "Form not completed, ... not saved", "projnameE"},
                      IncompleteCase{"noNameNorItems", "e", false, "", "D:\\Projects",
                                     "Form not completed, ... not saved", "AddfnE"},
                      IncompleteCase{
                          "noProjectLocation", "e", true, "a", "",
                          "Please specify first a location for your project files using OPTIONS in "
                          "main menu",
                          ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The same window is used twice, so a no must leave the editor able to save again. The second try
// replaces the file and makes the single history entry; the refused one makes none.
TEST_F(Saving, AnExistingFileIsReplacedOnlyOnYes) {
    drives.writeFile("D:\\Projects\\a.vek", "old");
    auto w = completeForm();
    dialogs.answerNo();
    w->logic().Saveproj();
    EXPECT_FALSE(editor::projectsaved);
    EXPECT_EQ(drives.readFile("D:\\Projects\\a.vek"), "old");
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"D:\\Projects\\a.vek already exists! Overwrite??"});
    dialogs.answerYes();
    w->logic().Saveproj();
    EXPECT_TRUE(editor::projectsaved);
    // The 15 characters are the 13 of vekproject=ok plus the two of the line end, so this checks
    // the first line alone.
    EXPECT_EQ(drives.readFile("D:\\Projects\\a.vek").substr(0, 15), "vekproject=ok\r\n");
    EXPECT_EQ(histories, std::vector<std::string>{"D:\\Projects\\a.vek"});
}

// The target is made from the project location and the typed name, not from the path the project
// was loaded from, so D:\Other\old.vek keeps its content. The loaded file has no destkind line,
// and that does not stop the save.
TEST_F(Saving, AProjectOpenedElsewhereIsSavedInTheProjectFolderUnderItsNewName) {
    drives.writeFile("D:\\Other\\old.vek", "vekproject=ok\r\ndestdrive=e:\r\nitem1=C:\\A\r\n");
    auto w = makeWindow();
    stored::ProjectFile project;
    ASSERT_EQ(stored::ProjectFile::read("D:\\Other\\old.vek", project),
              platform::WinError::Success);
    w->logic().loadProject("D:\\Other\\old.vek", project);
    w->setText(Field::projnameE, "new");
    w->logic().Saveproj();
    EXPECT_TRUE(editor::projectsaved);
    EXPECT_EQ(drives.readFile("D:\\Other\\old.vek"),
              "vekproject=ok\r\ndestdrive=e:\r\nitem1=C:\\A\r\n");
    EXPECT_EQ(drives.listTree("D:\\Projects"), std::vector<std::string>{"new.vek"});
}

// A save that cannot write leaves the old file whole, shows the system's text, touches no
// history and keeps the editor open.
struct FailureCase {
    const char* name;
    const char* projname;
    const char* location;
    bool oldReadOnly;
    bool diskFull;
    platform::WinError error;
};

class SaveFailure : public Saving, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailure, KeepsTheOldFileAndTheEditorOpen) {
    const FailureCase& c = GetParam();
    TSettings.projectlocation = c.location;
    const std::string path = std::string(c.location) + "\\" + c.projname + ".vek";
    // These two rows fail while replacing an old file, which has to survive; the other two fail on
    // the path itself, so they start without one.
    const bool hadOld = c.oldReadOnly || c.diskFull;
    if (hadOld) {
        drives.writeFile(path, "old project");
        dialogs.answerYes(2); // Save, then Save & Run
    }
    if (c.oldReadOnly) {
        // Asserted, because with a writable file the saves would succeed and the row would test
        // something else.
        ASSERT_EQ(platform::setReadOnly(path, true), platform::WinError::Success);
    }
    if (c.diskFull) {
        // The hook is given host paths, so the drive path is translated first. The lambda copies
        // it because the hook outlives this block.
        const std::string host = drives.host(path);
        // Fails writes to this one file and lets other operations through. Keep ASSERT out of the
        // lines from here to the reset below: it returns at once and would skip that reset.
        platform::setFaultHook([host](platform::FsOp op, const std::string& hostPath) {
            return op == platform::FsOp::Write && hostPath == host ? platform::WinError::DiskFull
                                                                   : platform::WinError::Success;
        });
    }
    auto w = completeForm(c.projname);
    QSignalSpy finished(w.get(), &QDialog::finished);
    child<QPushButton>(*w, "SaveprojB")->click();
    child<QPushButton>(*w, "RunB")->click();
    platform::setFaultHook({});
    EXPECT_FALSE(editor::projectsaved);
    const std::string error = platform::winErrorText(c.error);
    const std::vector<std::string> shown = dialogs.texts();
    // The error appears once per click. The whole list is not compared, since rows with an old
    // file also show two overwrite questions.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), error), 2) << shown.back();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(histories.empty());
    EXPECT_TRUE(runs.empty());
    if (hadOld) {
        EXPECT_EQ(drives.readFile(path), "old project");
    }
    // The whole folder is compared, so a leftover partial or temporary file would fail the test
    // too.
    EXPECT_EQ(drives.listTree("D:\\Projects"),
              hadOld ? std::vector<std::string>{std::string(c.projname) + ".vek"}
                     : std::vector<std::string>{});
}

// The name a:b is refused because a Windows file name cannot hold a colon. A project folder that
// is gone is reported as a missing path.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveFailure,
    ::testing::Values(FailureCase{"readOnlyOldFile", "a", "D:\\Projects", true, false,
                                  platform::WinError::AccessDenied},
                      FailureCase{"diskFull", "a", "D:\\Projects", false, true,
                                  platform::WinError::DiskFull},
                      FailureCase{"nameWindowsCannotHold", "a:b", "D:\\Projects", false, false,
                                  platform::WinError::InvalidName},
                      FailureCase{"missingProjectFolder", "a", "D:\\Gone", false, false,
                                  platform::WinError::PathNotFound}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The order has to be save, run, close: the callback reads the file back from disk, so it must be
// written by then, while the editor must not have finished yet.
TEST_F(Saving, SaveAndRunHandsTheSavedFileToTheRunLoaderThenCloses) {
    // A pointer, because the callback goes into deps before the window exists and the spy needs
    // the window. It is filled in before the click.
    QSignalSpy* finishedSpy = nullptr;
    // Starts at -1 so that a callback that did not run cannot pass for one that ran before the
    // close, which gives 0.
    int closesDuringRun = -1;
    std::string fileDuringRun;
    deps.openrunform = [&](const std::string& path) {
        runs.push_back(path);
        closesDuringRun = finishedSpy->count();
        fileDuringRun = drives.readFile(path);
    };
    auto w = completeForm("run me");
    QSignalSpy finished(w.get(), &QDialog::finished);
    finishedSpy = &finished;
    child<QPushButton>(*w, "RunB")->click();
    EXPECT_EQ(runs, std::vector<std::string>{"D:\\Projects\\run me.vek"});
    EXPECT_EQ(closesDuringRun, 0);
    EXPECT_EQ(fileDuringRun.substr(0, 15), "vekproject=ok\r\n");
    EXPECT_EQ(histories, std::vector<std::string>{"D:\\Projects\\run me.vek"});
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

// The form is complete and unsaved, and still no question about losing it may appear.
TEST_F(Saving, CancelAndEscCloseWithoutSavingOrAsking) {
    for (const bool byKey : {false, true}) {
        auto w = completeForm();
        QSignalSpy finished(w.get(), &QDialog::finished);
        if (byKey) {
            // The key is sent to the item field, so it has to find its way from a child to the
            // dialog. sendEvent delivers at once and does not take ownership, so a local event
            // will do.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w->findChild<QWidget*>("AddfnE"), &press);
        } else {
            child<QPushButton>(*w, "canceleditB")->click();
        }
        ASSERT_EQ(finished.count(), 1) << byKey;
        EXPECT_EQ(w->result(), QDialog::Rejected);
    }
    EXPECT_TRUE(dialogs.texts().empty());
    EXPECT_EQ(drives.listTree("D:\\Projects"), std::vector<std::string>{});
}

} // namespace
} // namespace editortest
