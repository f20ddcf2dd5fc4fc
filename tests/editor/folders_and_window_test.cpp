// Choosing the item to add through the tree and the hidden list, the folder commands, the
// status hints and the window's behaviour and names.
#include "editor_fixture.h"
#include "platform/desktop.h"
#include "platform/file_system.h"
#include "run/run_state.h"
#include "ui/application_hint.h"
#include "widgets/directory_list_box_hv.h"
#include "widgets/drive_combo_box.h"
#include "widgets/file_list_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>

namespace editortest {
namespace {

using editor::Field;

class Choosing : public EditorTest {
  protected:
    // The base SetUp goes first because it adds drive D, which makeTree then fills.
    void SetUp() override {
        EditorTest::SetUp();
        drives.makeTree(
            "D:\\", {"Data\\Sub\\", "Data\\.hid\\", "Data\\a.txt", "Data\\b.doc", "Data\\.c.txt"});
    }
};

TEST_F(Choosing, TheTreesFolderReachesTheItemToAddAndTheFileList) {
    auto w = makeWindow();
    tree->setPath("D:\\Data");
    EXPECT_EQ(w->dlb1().Directory(), "D:\\Data");
    EXPECT_EQ(w->text(Field::AddfnE), "D:\\Data");
    // Files whose names start with a dot are listed too and sort first; the subfolders do not
    // appear here.
    EXPECT_EQ(w->FileListBox1().names(), (std::vector<std::string>{".c.txt", "a.txt", "b.doc"}));
    EXPECT_EQ(w->dlb1().entries().back().text, "Sub");
    EXPECT_EQ(w->dlb1().entries()[2].text, ".hid");

    // The filter's text becomes the file list's mask while the tree stays where it is, so b.doc
    // drops out of the names just checked.
    w->setText(Field::filterCB, "*.txt");
    EXPECT_EQ(w->FileListBox1().Mask(), "*.txt");
    EXPECT_EQ(w->FileListBox1().names(), (std::vector<std::string>{".c.txt", "a.txt"}));

    // A drive chosen in the drive box moves the tree to its root; the root loses its backslash.
    auto* driveBox = child<TDriveComboBox>(*w, "DriveComboBox1");
    // The tree already stands on drive D, so the box is put on another letter first; choosing d is
    // then a real change of drive.
    driveBox->showDrive('c');
    driveBox->setDrive('d');
    // One root in three spellings: the tree gets the box's small letter, the hidden list reports a
    // capital one with the backslash, and the item to add has the capital without it.
    EXPECT_EQ(tree->path, "d:\\");
    EXPECT_EQ(w->dlb1().Directory(), "D:\\");
    EXPECT_EQ(w->text(Field::AddfnE), "D:");
    EXPECT_TRUE(dialogs.texts().empty());
}

// The item to add shows the tree's selection or nothing, never a folder the tree has left; a
// folder the hidden list cannot open is named, with the reason in words.
TEST_F(Choosing, TheItemToAddShowsTheTreesSelectionOrNothing) {
    auto w = makeWindow();
    tree->setPath("D:\\Data");
    // Typed text makes the next check tell something: an empty selection has to clear the field,
    // not merely leave it alone.
    w->setText(Field::AddfnE, "typed");
    tree->setPath("");
    EXPECT_EQ(w->text(Field::AddfnE), "");
    EXPECT_EQ(w->dlb1().Directory(), "D:\\Data");
    // The hidden list still stands on D:\Data, so selecting that folder again gives it no new
    // directory. The item to add must be filled all the same, or the typed text would stay.
    w->setText(Field::AddfnE, "typed");
    tree->setPath("D:\\Data");
    EXPECT_EQ(w->text(Field::AddfnE), "D:\\Data");
    // A folder that cannot be opened leaves the hidden list on its last one, D:\Data, yet empties
    // the item to add, so the two differ on purpose from here on.
    tree->setPath("D:\\Missing");
    EXPECT_EQ(w->dlb1().Directory(), "D:\\Data");
    EXPECT_EQ(w->text(Field::AddfnE), "");
    const std::string sub = drives.host("D:\\Data\\Sub");
    // The hook is handed host paths, hence the translated name in sub. It refuses the opening of
    // that one folder and answers Success for everything else, so D:\Data\Sub exists but cannot be
    // entered.
    platform::setFaultHook([sub](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::OpenFolder && host == sub ? platform::WinError::AccessDenied
                                                               : platform::WinError::Success;
    });
    tree->setPath("D:\\Data\\Sub");
    platform::setFaultHook({});
    EXPECT_EQ(w->text(Field::AddfnE), "");
    // Two boxes for two failed folders, in order; clearing the selection earlier in the test must
    // not have added one.
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{
                  "Cannot open D:\\Missing: The system cannot find the file specified. (I/O "
                  "error 2)",
                  "Cannot open D:\\Data\\Sub: Access is denied. (I/O error 5)"}));
}

// A drive chosen in the drive box whose folder is missing says so; the tree stays.
TEST_F(Choosing, ADriveWhoseFolderIsMissingSaysSo) {
    drives.addDrive('E');
    // The letter stays mapped while the folder behind it is deleted, which gives a drive that is
    // known but cannot be opened.
    std::filesystem::remove_all(drives.hostRoot('E'));
    auto w = makeWindow();
    tree->setPath("D:\\Data");
    w->logic().DriveComboBox1Change('e');
    EXPECT_EQ(tree->path, "D:\\Data");
    EXPECT_EQ(w->text(Field::AddfnE), "D:\\Data");
    ASSERT_EQ(dialogs.texts().size(), 1u);
    // A search limited to position 0 returns 0 just when the text begins with the prefix, so the
    // reason that follows it is left open.
    EXPECT_EQ(dialogs.texts()[0].rfind("Cannot open e:\\: ", 0), 0u) << dialogs.texts()[0];
}

TEST_F(Choosing, DoubleClickOnAFileOpensItThroughTheShell) {
    std::vector<std::string> opened;
    platform::setShellOpenHandler([&](const std::string& target) { opened.push_back(target); });
    auto w = makeWindow();
    tree->setPath("D:\\Data");
    auto& files = w->FileListBox1();
    // A double click that comes with no item must open nothing; the single entry expected at the
    // end covers this as well.
    emit files.itemDoubleClicked(nullptr);
    // Rows follow the sorted names .c.txt, a.txt, b.doc, so row 1 is a.txt.
    files.setCurrentRow(1);
    emit files.itemDoubleClicked(files.item(1));
    // The handler refers to the local list of opened files, so it is taken out before that list
    // goes out of scope.
    platform::setShellOpenHandler({});
    EXPECT_EQ(opened, std::vector<std::string>{drives.host("D:\\Data\\a.txt")});
}

// ---- folder commands ------------------------------------------------------------------------

TEST_F(Choosing, CreateFolderMakesEveryMissingLevel) {
    auto w = makeWindow();
    // Assigned directly, without setPath, so no selection change is raised: the command has to ask
    // the tree for its folder when it runs.
    tree->path = "D:\\Data";
    // The answer is queued before the command is triggered. Neither x nor y exists under D:\Data,
    // so both levels have to be made.
    dialogs.answerInput("x\\y");
    w->PM1().findChild<QAction*>("Createfolder1")->trigger();
    EXPECT_TRUE(platform::folderExists("D:\\Data\\x\\y"));
    ASSERT_EQ(dialogs.inputsAsked.size(), 1u);
    EXPECT_EQ(dialogs.inputsAsked[0],
              (std::vector<std::string>{"Create folder", "Give name of new folder", ""}));
    // With no name given the command ends quietly, without a message box.
    dialogs.answerInput(std::nullopt);
    w->logic().Createfolder1Click();
    EXPECT_TRUE(dialogs.texts().empty());
}

// Create folder that cannot make the folder says why, naming it. With no folder selected, or
// the selected one gone since the tree last looked, it asks for no name and makes nothing (the
// missing levels would bring the folder back under its old name).
TEST_F(Choosing, CreateFolderSaysWhyItCouldNot) {
    // A null answer means the command must stop before it asks for a name. The box is compared
    // whole: it names the full folder wanted, and for a file in the way also the level that blocks
    // it, as D:\Data\a.txt does for a.txt\b.
    const struct {
        const char* name;
        const char* selected;
        const char* answer;
        const char* box;
    } cases[] = {
        {"noFolderSelected", "", nullptr,
         "Could not create folder: no folder is selected in the tree. Select the folder to "
         "create it in first."},
        {"selectedFolderGone", "D:\\Gone", nullptr,
         "Could not create folder: D:\\Gone is no longer there (renamed or removed by another "
         "program?)."},
        {"aFileInTheWay", "D:\\Data", "a.txt\\b",
         "Could not create folder D:\\Data\\a.txt\\b: D:\\Data\\a.txt is a file."},
        {"refused", "D:\\Data", "denied\\deeper",
         "Could not create folder D:\\Data\\denied\\deeper: Access is denied."},
    };
    const std::string denied = drives.host("D:\\Data\\denied");
    // Refuses the upper level, denied, although the name asked for is denied\deeper; the message
    // still has to name the whole path.
    platform::setFaultHook([denied](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::CreateFolder && host == denied
                   ? platform::WinError::AccessDenied
                   : platform::WinError::Success;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window, and with it a new tree behind the fixture's pointer, so the
        // path is set after this. The dialogs belong to the fixture and outlast the window, so
        // their records are emptied by hand.
        auto w = makeWindow();
        tree->path = c.selected;
        dialogs.clear();
        dialogs.inputsAsked.clear();
        if (c.answer)
            dialogs.answerInput(c.answer);
        w->PM1().findChild<QAction*>("Createfolder1")->trigger();
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(dialogs.inputsAsked.size(), c.answer ? 1u : 0u);
    }
    platform::setFaultHook({});
    EXPECT_FALSE(platform::folderExists("D:\\z"));
    EXPECT_FALSE(platform::folderExists("D:\\Gone"));
    EXPECT_FALSE(platform::folderExists("D:\\Data\\denied"));
}

// Removing the selected folder: while it goes, the tree watches nothing and its selection
// stands on the folder's parent, outside it; afterwards the tree watches again, is read-only
// again, has been listed anew only when the folder went, and shows the parent (or, when the
// folder stayed, the folder itself).
struct RemoveCase {
    const char* name;
    // As the tree would give it, so a trailing backslash is possible; empty means that nothing is
    // selected.
    const char* selected;
    bool removed;
    const char* selectedWhileRemoving; // nullptr: a removal is never tried
    const char* selectedAfter;
    // Rows that leave this out get the common text, and rows with removed set do not use it. The
    // case without a selection brings its own.
    const char* box = "Not removed. Probably not empty"; // when not removed
};

class RemoveFolder : public Choosing, public ::testing::WithParamInterface<RemoveCase> {};

// The removal is watched from inside: the fault hook runs at the moment the folder is about to go
// and copies the tree's state, which could not be seen once the command has returned.
TEST_P(RemoveFolder, KeepsTheTreeAwayFromTheFolderWhileItGoes) {
    const RemoveCase& c = GetParam();
    drives.makeTree("D:\\", {"Empty\\", "Outer\\Inner\\"});
    auto w = makeWindow();
    tree->path = c.selected;
    std::string folder = c.selected;
    if (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    const std::string host = folder.empty() ? std::string() : drives.host(folder);
    std::vector<FakeTree::State> whileRemoving;
    // Success in every case lets the real removal go on; the hook just looks. Other folder
    // operations pass through it too, so both the kind and the path are compared.
    platform::setFaultHook([&](platform::FsOp op, const std::string& hostPath) {
        if (op == platform::FsOp::RemoveFolder && hostPath == host)
            whileRemoving.push_back(tree->state());
        return platform::WinError::Success;
    });
    w->PM1().findChild<QAction*>("Removefolder1")->trigger();
    // Taken out before the ASSERT lines, which may leave the test early while the hook still
    // refers to its locals.
    platform::setFaultHook({});

    if (c.selectedWhileRemoving) {
        // A removal that fails has been tried too: D:\Outer holds Inner, so it gives one snapshot
        // and still stays. The count is asserted because the next lines index the list.
        ASSERT_EQ(whileRemoving.size(), 1u);
        EXPECT_FALSE(whileRemoving[0].watching);
        EXPECT_EQ(whileRemoving[0].path, c.selectedWhileRemoving);
    } else {
        EXPECT_TRUE(whileRemoving.empty());
    }
    if (!folder.empty()) {
        EXPECT_EQ(platform::folderExists(folder), !c.removed);
    }
    EXPECT_EQ(dialogs.texts(),
              c.removed ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    // A removal lists the tree anew once, while it still watches nothing.
    ASSERT_EQ(tree->refreshes.size(), c.removed ? 1u : 0u);
    if (c.removed) {
        EXPECT_FALSE(tree->refreshes[0].watching);
    }
    // Both switches must be back whether the folder went, stayed or was not tried at all.
    EXPECT_TRUE(tree->watching);
    EXPECT_TRUE(tree->readOnly);
    EXPECT_EQ(tree->path, c.selectedAfter);
}

// Outer contains nothing but an empty folder and is still refused, which pins that removal does
// not descend. The names given to the rows become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoveFolder,
    ::testing::Values(RemoveCase{"empty", "D:\\Empty", true, "D:\\", "D:\\"},
                      RemoveCase{"holdsOnlyAnEmptyFolder", "D:\\Outer", false, "D:\\", "D:\\Outer"},
                      RemoveCase{"nested", "D:\\Outer\\Inner\\", true, "D:\\Outer", "D:\\Outer"},
                      RemoveCase{"driveRoot", "D:\\", false, nullptr, "D:\\"},
                      RemoveCase{"noFolderSelected", "", false, nullptr, "",
                                 "Not removed: no folder is selected in the tree."}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---- hints and window -----------------------------------------------------------------------

TEST_F(EditorTest, StatusHintsOfTheDriveBoxesAndTheName) {
    TSettings.defaultdest = "E:\\Backup";
    auto w = makeWindow();
    // The enter and exit handlers are called directly, so the test does not depend on which
    // control has the keyboard focus.
    w->logic().DriveComboBox1Enter();
    EXPECT_EQ(w->statusText(),
              "If you get error: \"I/O error 21\" then you probably forgot to insert a disk");
    w->logic().DriveComboBox1Exit();
    EXPECT_EQ(w->statusText(), "");
    w->logic().destdriveCEnter();
    EXPECT_EQ(w->statusText(), "Default destination is actually \"E:\\Backup\"");
    w->logic().destdriveCExit();
    EXPECT_EQ(w->statusText(), "");
    // Setting the name alone updates the hint, built from the project location in the settings,
    // the name with its space kept, and the extension.
    w->setText(Field::projnameE, "x y");
    EXPECT_EQ(w->statusText(), "Project will be saved as D:\\Projects\\x y.vek");
}

// The shell menu's help texts come as the application hint; the status bar shows its long part
// while the window lives, and an emptied hint clears it.
TEST_F(EditorTest, TheApplicationHintShowsInTheStatusBar) {
    {
        auto w = makeWindow();
        w->show();
        // The part after the bar is shown; a hint without a bar, as in the next step, is shown
        // whole.
        ApplicationHint::instance().setHint("open|Opens the folder.");
        EXPECT_EQ(w->statusText(), "Opens the folder.");
        ApplicationHint::instance().setHint("no bar");
        EXPECT_EQ(w->statusText(), "no bar");
        ApplicationHint::instance().setHint("");
        EXPECT_EQ(w->statusText(), "");
    }
    // A hint after the window has gone reaches nothing.
    ApplicationHint::instance().setHint("rename|Renames the selected item.");
    // The hint object is shared by the whole application, so it is emptied for the tests that
    // follow.
    ApplicationHint::instance().setHint("");
}

TEST_F(EditorTest, MainWindowHiddenWhileShownShownWhenMinimisedAndOnClose) {
    auto w = makeWindow();
    // The flag is set by building the window, before it is shown.
    EXPECT_TRUE(runwide.editoropen);
    w->show();
    // Changes of the window's state reach it as events, so these are processed before the counters
    // are read.
    QApplication::processEvents();
    // No exact number: a resize hides the main window as well, and how many come with a show
    // depends on the platform.
    EXPECT_GT(mainHidden, 0);
    EXPECT_EQ(mainShown, 0);
    w->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_EQ(mainShown, 1);
    w->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    // Restoring the window may already have hidden the main one again, so the next check counts
    // from here.
    const int hidden = mainHidden;
    w->logic().FormResize();
    EXPECT_EQ(mainHidden, hidden + 1);
    w->close();
    EXPECT_FALSE(runwide.editoropen);
    // One from minimising and one from closing; the restore in between must not have added any.
    EXPECT_EQ(mainShown, 2);
    // Closing does not destroy the window, which w still owns, so its button can be clicked
    // afterwards.
    child<QToolButton>(*w, "HelpB")->click();
    EXPECT_EQ(helps, 1);
}

TEST_F(EditorTest, ControlsCarryTheirCaptionsNamesAndColours) {
    auto w = makeWindow();
    const std::vector<std::pair<const char*, const char*>> names = {
        {"DriveComboBox1", "Drive"},
        {"AddfnE", "Item to add"},
        {"projnameE", "Project name"},
        {"destdriveC", "Destination drive"},
        {"destkindC", "Kind of drive"},
        {"fdlistLB", "Items"},
        {"ST1", "Folders"},
        {"FileListBox1", "Files"},
        {"filterCB", "Filter"},
        {"AddfnB", "Add"},
        {"Delete", "Delete from list"},
        {"SaveprojB", "Save"},
        {"canceleditB", "Cancel"},
        {"RunB", "Save & Run"},
        {"HelpB", "Help"},
        {"CheckAllB", "Check All"},
        {"checkselsizeB", "Check selected size"}};
    for (const auto& [object, accessible] : names)
        EXPECT_EQ(child<QWidget>(*w, object)->accessibleName().toStdString(), accessible) << object;
    // Catches controls the table above does not list: whatever can take the focus, has an object
    // name and is not hidden needs an accessible name.
    for (QWidget* control : w->findChildren<QWidget*>()) {
        if (control->focusPolicy() != Qt::NoFocus && !control->objectName().isEmpty() &&
            control->isVisibleTo(w.get())) {
            // Visibility was asked relative to the window because it has not been shown; isVisible
            // would be false for every control and this check would not be reached.
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
        }
    }

    EXPECT_EQ(w->caption(), "Vekador: Project Editor");
    EXPECT_EQ(w->minimumSize(), QSize(784, 550));
    // The two headings stand out: larger than the window's text, each in a colour of its own.
    const QColor plain = w->palette().color(QPalette::WindowText);
    const QColor source = child<QLabel>(*w, "sourceL")->palette().color(QPalette::WindowText);
    const QColor destination = child<QLabel>(*w, "destL")->palette().color(QPalette::WindowText);
    EXPECT_NE(source, plain);
    EXPECT_NE(destination, plain);
    EXPECT_NE(source, destination);
    // QFontInfo gives the size in pixels even for a font set in points, for which QFont itself
    // would report -1.
    for (const char* heading : {"sourceL", "destL"})
        EXPECT_GT(QFontInfo(child<QLabel>(*w, heading)->font()).pixelSize(),
                  QFontInfo(w->font()).pixelSize())
            << heading;
    // In a button's text a doubled ampersand shows as one, and the single one makes R the shortcut
    // key; the accessible name above has the plain form.
    EXPECT_EQ(child<QPushButton>(*w, "RunB")->text(), "Save && &Run");
    EXPECT_EQ(child<QPushButton>(*w, "AddfnB")->toolTip().toStdString(),
              "Click here to add above item to the list of items (files or complete "
              "directories) to copy to destination");
    for (const char* label : {"selsizeL", "DirCountL", "actfreesizeL"})
        EXPECT_EQ(child<QLabel>(*w, label)->text(), "not checked");
    auto* dest = child<QComboBox>(*w, "destdriveC");
    // The default entry, 26 letters and an empty last entry make 28, so a letter's index is its
    // place in the alphabet: d is 4 and q is 17.
    ASSERT_EQ(dest->count(), 28);
    EXPECT_EQ(dest->itemText(0), "<default>");
    EXPECT_EQ(dest->itemText(1), "a:");
    EXPECT_EQ(dest->itemText(26), "z:");
    EXPECT_EQ(dest->itemText(27), "");
    // A mapped letter's folder is its tooltip, in the list and on the box; the entries stay.
    EXPECT_EQ(dest->itemData(4, Qt::ToolTipRole).toString().toStdString(), drives.hostRoot('D'));
    EXPECT_TRUE(dest->itemData(17, Qt::ToolTipRole).toString().isEmpty()) << "q: is not mapped";
    // The box's own tooltip follows its edit text, and has to go again when the text is no longer
    // a mapped letter.
    dest->setEditText("d:");
    EXPECT_EQ(dest->toolTip().toStdString(), drives.hostRoot('D'));
    dest->setEditText("<default>");
    EXPECT_TRUE(dest->toolTip().isEmpty());
    auto* driveBox = child<QComboBox>(*w, "DriveComboBox1");
    // This box is searched by the letter kept as item data, since its positions depend on the
    // drives present. findData gives -1 when there is none, hence the assertion before the index
    // is used.
    const int d = driveBox->findData(QChar('d'));
    ASSERT_GE(d, 0);
    EXPECT_EQ(driveBox->itemData(d, Qt::ToolTipRole).toString().toStdString(),
              drives.hostRoot('D'));
    EXPECT_EQ(child<QComboBox>(*w, "filterCB")->currentText(), "*.*");
    // The old-named filter box exists but stays hidden; the user works with filterCB.
    EXPECT_FALSE(child<QWidget>(*w, "FilterComboBox1")->isVisibleTo(w.get()));
    // The directory list is driven by the tree, so it must not be a stop for the Tab key.
    EXPECT_EQ(child<QWidget>(*w, "dlb1")->focusPolicy(), Qt::NoFocus);
    QStringList menu;
    // Separators are written as a dash, so that the comparison covers their place as well as the
    // order of the commands.
    for (QAction* a : w->PM1().actions())
        menu << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(menu, (QStringList{"Create folder", "-", "Remove empty folder"}));
}

} // namespace
} // namespace editortest
