// The editor's ST1: the shell tree control on the host namespace over temporary drives, set up
// as the editor uses it, reachable by its captions, and a right-click that reaches the
// window's popup menu without moving the selection.
#include "editor/shell_tree_folder_tree.h"
#include "editor_fixture.h"
#include "platform/mount_watcher.h"
#include "shell/shell_namespace.h"
#include "shelltree/disc_monitor_thread.h"
#include "shelltree/shell_node.h"
#include "shelltree/shell_tree.h"
#include "shelltree/shell_tree_dbt.h"
#include "widgets/directory_list_box_hv.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace editortest {
namespace {

// A window that records the context-menu requests that reach it.
class Holder : public QWidget {
  public:
    // Counts only requests the child tree leaves unaccepted, since Qt passes a context-menu event
    // up to the parent when the widget under the mouse ignores it.
    int requests = 0;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        ++requests;
        event->accept();
    }
};

// Declaration order carries the set-up and the tear-down: the drives come first and go last, then
// the home folder, the holder and the port, so the port is destroyed while its parent widget and
// the folders it shows still exist.
class ShellTreeST1 : public ::testing::Test {
  protected:
    ShellTreeST1()
        : m_home((drives.addDrive('D'), drives.hostRoot('D') + "/home")),
          port(editor::shellTreeFolderTree()(&holder)),
          tree(dynamic_cast<editor::ShellTreeFolderTree&>(*port).control()) {
        port->setOnChange([this] { ++changes; });
        holder.resize(400, 600);
        // The tree is given the holder's full size by hand, so rows have real places to click
        // before a test asks for their rectangles.
        port->widget()->resize(400, 600);
        holder.show();
    }

    testsupport::TempDrives drives;

  private:
    HomeFolder m_home;

  protected:
    Holder holder;
    std::unique_ptr<editor::FolderTreePort> port;
    // Borrowed from the port, never deleted here.
    TShellTree* tree;
    int changes = 0;
};

// Every name the accessibility bridge gives the tree's rows, expanded ones included.
std::vector<std::string> accessibleNames(QWidget* widget) {
    std::vector<std::string> names;
    // Without an accessible interface the list stays empty, so the caller's checks for names fail
    // instead of crashing.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(widget);
    if (!view)
        return names;
    for (int i = 0; i < view->childCount(); ++i)
        if (QAccessibleInterface* child = view->child(i))
            names.push_back(child->text(QAccessible::Name).toStdString());
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    // Compares whole captions: "Data" is not found in a row called "Data 2".
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(ShellTreeST1, IsTheShellTreeSetUpAsTheEditorUsesIt) {
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(port->widget(), tree);
    EXPECT_EQ(tree->objectName(), "ST1");
    EXPECT_EQ(tree->accessibleName(), "Folders");
    EXPECT_TRUE(tree->RootUsePIDL());
    EXPECT_EQ(tree->RootPIDL(), TPidls::PIDL_DESKTOP);
    EXPECT_EQ(tree->Options(), TF_FOLDERS);
    EXPECT_TRUE(tree->UpdAutoThread());
    EXPECT_TRUE(tree->UpdAuto());
    EXPECT_FALSE(tree->UpdAutoRec());
    EXPECT_TRUE(tree->ShowIcons());
    EXPECT_EQ(tree->FileMask(), "*.*");
    EXPECT_FALSE(tree->FileMaskUse());
    EXPECT_EQ(tree->FileSortType(), TFileSortType::so_Name);
    EXPECT_EQ(tree->FileSortOrder(), TFileSortOrder::so_Ascending);
    EXPECT_EQ(tree->PopupMenuMode(), TPopupMenuMode::pmm_PopupMenu);
    // The mode asks for a popup menu while none is set on the tree itself, which is the state in
    // which a right-click is expected to travel on to the window.
    EXPECT_EQ(tree->PopupMenu(), nullptr);
    EXPECT_TRUE(tree->ShowMessages());
    EXPECT_TRUE(tree->ReadOnly());
    EXPECT_EQ(tree->indentation(), 19);
    // Fatal on failure, because the lines below dereference the root node.
    ASSERT_TRUE(tree->rootBuilt());
    EXPECT_TRUE(tree->rootNode()->isExpanded());
    EXPECT_TRUE(tree->rootNode()->Info.AbsoluteID != nullptr);
}

TEST_F(ShellTreeST1, PathSelectsTheFolderReportsTheChangeAndPassesTheSwitches) {
    drives.makeTree("D:\\", {"Data\\a\\", "Data\\c\\"});
    port->setPath("D:\\Data\\a");
    EXPECT_EQ(port->Path(), "D:\\Data\\a");
    // A lower bound only: how many changes one setPath reports is left open.
    EXPECT_GE(changes, 1);
    // A path that does not exist selects its deepest existing ancestor: neither "missing" nor
    // "deeper" is there, so the selection ends on D:\Data.
    port->setPath("D:\\Data\\missing\\deeper");
    EXPECT_EQ(port->Path(), "D:\\Data");
    port->setUpdAutoThread(false);
    port->setReadOnly(false);
    EXPECT_FALSE(tree->UpdAutoThread());
    EXPECT_FALSE(tree->ReadOnly());
    // The folder is made after Data's children were already listed for the first setPath, so
    // RefreshTree comes before the new one is selected.
    drives.makeTree("D:\\", {"Data\\b\\"});
    port->RefreshTree();
    port->setPath("D:\\Data\\b");
    EXPECT_EQ(port->Path(), "D:\\Data\\b");
}

TEST_F(ShellTreeST1, ScreenReadersReachTheNodesByTheirCaptions) {
    drives.makeTree("D:\\", {"Data\\alpha\\", "Data\\beta\\"});
    port->setPath("D:\\Data");
    // Rows under a collapsed node are not among the view's accessible children, so Data is
    // expanded before the names are collected.
    tree->selectedItems().front()->setExpanded(true);
    const auto names = accessibleNames(tree);
    EXPECT_TRUE(contains(names, tree->rootNode()->text(0).toStdString()));
    EXPECT_TRUE(contains(names, "Data"));
    EXPECT_TRUE(contains(names, "alpha"));
    EXPECT_TRUE(contains(names, "beta"));
}

TEST_F(ShellTreeST1, ARightClickLeavesTheSelectionAndReachesTheWindow) {
    drives.makeTree("D:\\", {"Data\\a\\", "Data\\b\\"});
    port->setPath("D:\\Data\\a");
    TShellNode* data = tree->Selected()->parentNode();
    ASSERT_NE(data, nullptr);
    // Siblings are sorted by name, so child 1 of Data is b, while a is the selected one. The point
    // is in viewport coordinates, which is why the clicks go to the viewport and not to the tree.
    const QPoint at = tree->visualItemRect(data->child(1)).center();
    const int changesBefore = changes;
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(port->Path(), "D:\\Data\\a");
    EXPECT_EQ(changes, changesBefore);
    EXPECT_EQ(holder.requests, 1);
    // A left click at the very same point selects b, which proves that the right click did land on
    // another row and not on blank space or on the selected one.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(port->Path(), "D:\\Data\\b");
    EXPECT_EQ(holder.requests, 1);
}

TEST_F(EditorTest, ARightClickOnTheShellTreeShowsTheWindowsPopupMenu) {
    HomeFolder home(drives.hostRoot('D') + "/home");
    drives.makeTree("D:\\", {"Data\\a\\"});
    // Has to be set before makeWindow, which builds the window from these dependencies.
    deps.folderTree = editor::shellTreeFolderTree();
    auto w = makeWindow();
    w->show();
    auto* st1 = w->findChild<TShellTree*>("ST1");
    ASSERT_NE(st1, nullptr);
    st1->setPath("D:\\Data");
    const QPoint at = st1->visualItemRect(st1->Selected()).center();
    QTest::mouseClick(st1->viewport(), Qt::RightButton, {}, at);
    // Checked as soon as the click returns, so the menu must open without blocking in an event
    // loop of its own.
    EXPECT_TRUE(w->PM1().isVisible());
    w->PM1().hide();
    EXPECT_EQ(w->text(editor::Field::AddfnE), "D:\\Data");
}

TEST_F(EditorTest, TheShellTreeOpensOnTheDesktopFolderAndTheListFollowsIt) {
    HomeFolder home(drives.hostRoot('D') + "/home");
    drives.makeTree("D:\\", {"home\\Desktop\\", "home\\Desktop\\note.txt"});
    deps.folderTree = editor::shellTreeFolderTree();
    auto w = makeWindow();
    w->show();
    // No path was set: the home folder lies at D:\home, so its Desktop is the starting selection,
    // and the item to add and the file list must already agree with it.
    EXPECT_EQ(w->ST1().Path(), "D:\\home\\Desktop");
    EXPECT_EQ(w->text(editor::Field::AddfnE), "D:\\home\\Desktop");
    EXPECT_EQ(w->dlb1().Directory(), "D:\\home\\Desktop");
}

// The selected folder removed by another program: the tree selects another node and the item
// to add follows it, never keeping the folder that is gone.
TEST_F(EditorTest, TheItemToAddFollowsTheTreeWhenTheSelectedFolderGoes) {
    HomeFolder home(drives.hostRoot('D') + "/home");
    drives.makeTree("D:\\", {"Data\\a\\", "Data\\b\\"});
    deps.folderTree = editor::shellTreeFolderTree();
    auto w = makeWindow();
    w->show();
    auto* st1 = w->findChild<TShellTree*>("ST1");
    ASSERT_NE(st1, nullptr);
    st1->setPath("D:\\Data\\a");
    ASSERT_EQ(w->text(editor::Field::AddfnE), "D:\\Data\\a");
    // Its parent is watched once its monitor has its watch open.
    const auto until = [](const std::function<bool()>& done) {
        // Each of the 500 rounds waits at least 5 ms, so the condition gets 2.5 s or more before
        // the test gives up; it is asked once more after the last round.
        for (int i = 0; i < 500 && !done(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
        return done();
    };
    TShellNode* data = st1->Selected()->parentNode();
    // The monitor may not exist yet, hence the null test first. Removing the folder before the
    // watch is open could go unnoticed, and the wait below would then run out.
    ASSERT_TRUE(until([&] { return data->Monitor && data->Monitor->openFilter() != 0; }));
    // Deleted on the host behind the tree's back, so only the monitor can tell the tree.
    std::filesystem::remove_all(drives.host("D:\\Data\\a"));
    ASSERT_TRUE(until([&] { return st1->Path() != "D:\\Data\\a"; }));
    QApplication::processEvents();
    // Which node takes over is left to the tree; what counts is that the field shows the same path
    // and that it is not empty.
    const std::string expected = st1->Path();
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(w->text(editor::Field::AddfnE), expected);
}

// A keyboard user reaches the folder commands: the Menu key and Shift+F10 on the tree open
// the window's popup menu, as a right-click does.
TEST_F(EditorTest, TheMenuKeyAndShiftF10OnTheTreeOpenThePopupMenu) {
    HomeFolder home(drives.hostRoot('D') + "/home");
    drives.makeTree("D:\\", {"Data\\a\\"});
    deps.folderTree = editor::shellTreeFolderTree();
    auto w = makeWindow();
    w->show();
    auto* st1 = w->findChild<TShellTree*>("ST1");
    ASSERT_NE(st1, nullptr);
    st1->setPath("D:\\Data");
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(st1, key, modifiers);
        EXPECT_TRUE(w->PM1().isVisible()) << key;
        // Hidden after each key, so the second shortcut has to open the menu itself and the F10
        // check below starts from a closed one.
        w->PM1().hide();
    }
    // F10 without Shift must not open the menu.
    QTest::keyClick(st1, Qt::Key_F10);
    EXPECT_FALSE(w->PM1().isVisible());
    EXPECT_EQ(w->text(editor::Field::AddfnE), "D:\\Data");
}

// A caption cut short in a narrow tree shows whole as the row's tooltip, on the screen: one
// wider than the screen comes in lines, broken at blanks where it can and inside the name where
// it must. One that fits the row shows none.
struct TipCase {
    const char* name;
    std::string caption;
    int lines; // at least
};

class LongFolderNames : public ShellTreeST1, public ::testing::WithParamInterface<TipCase> {};

TEST_P(LongFolderNames, ShowWholeAsATooltipOnTheScreen) {
    const std::string& caption = GetParam().caption;
    drives.makeTree("D:\\", {"Data\\" + caption + "\\", "Data\\b\\"});
    port->setPath("D:\\Data");
    tree->Selected()->setExpanded(true);
    // Half the fixture's width, so the long caption no longer fits its row while "b" still does.
    port->widget()->resize(200, 600);
    QApplication::processEvents();
    // Returns the tooltip's text, or an empty string when none shows. A caption that is not in the
    // tree gives "(no row)", so a missing row cannot pass for a row without a tooltip.
    auto tipAt = [&](const QString& shown) {
        QTreeWidgetItem* row =
            tree->findItems(shown, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        if (!row)
            return QString("(no row)");
        QToolTip::hideText();
        const QPoint at = tree->visualItemRect(row).center();
        // Sending the help event directly spares the hover delay; it needs the point both in
        // viewport and in global coordinates.
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt("b").toStdString(), "");
    const QString tip = tipAt(QString::fromStdString(caption));
    EXPECT_GE(tip.count(QLatin1Char('\n')) + 1, GetParam().lines);
    // Taking out the line breaks must give back the exact caption, so a break at a blank has to
    // keep that blank, and a break inside a name may add no hyphen.
    EXPECT_EQ(QString(tip).remove(QLatin1Char('\n')).toStdString(), caption);
    QWidget* label = nullptr;
    // QToolTip offers no access to its window, so it is looked up among the top-level widgets by
    // the object name Qt gives it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "qtooltip_label" && top->isVisible())
            label = top;
    ASSERT_NE(label, nullptr);
    const QRect screen = label->screen()->geometry();
    EXPECT_TRUE(screen.contains(label->geometry()))
        << label->geometry().x() << "," << label->geometry().y() << " " << label->geometry().width()
        << "x" << label->geometry().height() << " on " << screen.width() << "x" << screen.height();
    QToolTip::hideText();
}

// The captions have 70, 217 and 250 characters; the last stays below the 255 bytes that common
// Linux file systems allow for a name. The line counts are minimums because the real number
// depends on font and screen.
INSTANTIATE_TEST_SUITE_P(
    Captions, LongFolderNames,
    ::testing::Values(
        TipCase{"widerThanTheRow",
                "A folder name longer than the narrow tree is wide " + std::string(20, 'x'), 1},
        TipCase{"widerThanTheScreenWithBlanks",
                "Minutes of the " + std::string(90, 'm') + " meeting " + std::string(90, 'n') +
                    " and the rest",
                2},
        TipCase{"widerThanTheScreenWithoutBlanks", std::string(250, 'w'), 2}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The mount watcher handed to the factory reaches the tree: a volume that goes leaves its
// drive node under My Computer without children but with an expand button (the drive may come
// back with a medium), as the tree's device handling does.
TEST(ShellTreeST1Devices, TheTreeHearsTheMountWatcher) {
    testsupport::TempDrives drives;
    HomeFolder home((drives.addDrive('D'), drives.hostRoot('D') + "/home"));
    platform::MountEntry stick;
    // Nothing exists at this mount point, so the drive gets a letter and a node but has no folders
    // to list.
    stick.mountPoint = "/media/vekador-stick-not-there";
    stick.root = "/";
    stick.uuid = "5710";
    // Shared with the watcher, so the test can change the mounts later through its own pointer.
    auto table =
        std::make_shared<platform::ScriptedMountTable>(std::vector<platform::MountEntry>{stick});
    platform::DrivesSection section;
    section.letters = {{'D', drives.hostRoot('D')}};
    platform::MountWatcher watcher(table, section,
                                   platform::DriveLetterStore(drives.base() + "/letters.txt"));
    (void)watcher.installProgramMap();
    ASSERT_EQ(watcher.volumes().size(), 1u);
    // The watcher picks the stick's letter, so the node is recognised by how its caption ends, for
    // example "(E:)".
    const std::string tail = std::string("(") + watcher.volumes().begin()->first + ":)";

    // Declared after the watcher, so the port and the holder with the tree are gone before the
    // watcher is destroyed.
    QWidget holder;
    auto port = editor::shellTreeFolderTree(&watcher)(&holder);
    TShellTree* tree = dynamic_cast<editor::ShellTreeFolderTree&>(*port).control();
    port->setPath("D:\\");
    TShellNode* computer = tree->Selected()->parentNode();
    ASSERT_NE(computer, nullptr);
    TShellNode* drive = nullptr;
    for (int i = 0; i < computer->childCount(); ++i)
        if (computer->childNode(i)->text(0).toStdString().ends_with(tail))
            drive = computer->childNode(i);
    ASSERT_NE(drive, nullptr);
    drive->setExpanded(true);
    ASSERT_EQ(drive->childCount(), 0);
    // Expanding the empty drive takes its expand button away. That makes the later check
    // meaningful: the button can only be back because the tree heard of the removal.
    ASSERT_FALSE(drive->hasChildren());

    // An empty table stands for the stick pulled out; rescan has to notice the difference, and the
    // event loop then runs so that a queued notice can reach the tree.
    table->set({});
    ASSERT_TRUE(watcher.rescan());
    QApplication::processEvents();
    EXPECT_TRUE(drive->hasChildren());
    EXPECT_EQ(drive->childCount(), 0);
    EXPECT_EQ(port->Path(), "D:\\");
}

// A volume that goes and comes back: its node keeps its expand button while it is away, and
// lists the folders of the volume when next expanded; a volume that gets a letter with no node
// yet shows under My Computer at once.
TEST_F(ShellTreeST1, VolumesThatComeAndGoShowAsTheyAre) {
    // Kept so that E: can later be mapped to the same host folder again, with its two folders
    // still in it.
    const std::string stickRoot = drives.addDrive('E');
    drives.makeTree("E:\\", {"photos\\", "music\\"});
    port->setPath("E:\\");
    TShellNode* stick = tree->Selected();
    TShellNode* computer = stick->parentNode();
    ASSERT_NE(computer, nullptr);
    auto driveNode = [&](char letter) -> TShellNode* {
        const std::string tail = std::string("(") + letter + ":)";
        for (int i = 0; i < computer->childCount(); ++i)
            if (computer->childNode(i)->text(0).toStdString().ends_with(tail))
                return computer->childNode(i);
        return nullptr;
    };
    // This tree was built without a watcher, so the device message is handed to it directly. The
    // mask has one bit per letter starting at A: E gives 1 << 4 = 16 and F gives 1 << 5 = 32.
    auto broadcast = [&](std::uint32_t event, char letter) {
        DEV_BROADCAST_VOLUME record{};
        record.dbcv_size = sizeof record;
        record.dbcv_devicetype = DBT_DEVTYP_VOLUME;
        record.dbcv_unitmask = 1u << (letter - 'A');
        tree->DeviceChanged(event, reinterpret_cast<const DEV_BROADCAST_HDR*>(&record));
    };
    stick->setExpanded(true);
    ASSERT_EQ(stick->childCount(), 2);

    // The drive map changes before the message is sent, here and on arrival, so a tree that looks
    // at the drive while handling the message finds its new state.
    platform::updateDriveMap([](platform::DriveMap& map) { map.unmap('E'); });
    broadcast(DBT_DEVICEREMOVECOMPLETE, 'E');
    EXPECT_EQ(stick->childCount(), 0);
    EXPECT_TRUE(stick->hasChildren());

    platform::updateDriveMap([&](platform::DriveMap& map) { map.map('E', stickRoot); });
    broadcast(DBT_DEVICEARRIVAL, 'E');
    // The same node pointer is used throughout: the node must outlive the volume's absence and
    // list photos and music afresh.
    stick->setExpanded(true);
    EXPECT_EQ(stick->childCount(), 2);

    // Shows that the node found below was made by the arrival and was not there before.
    ASSERT_EQ(driveNode('F'), nullptr);
    drives.addDrive('F');
    drives.makeTree("F:\\", {"docs\\"});
    broadcast(DBT_DEVICEARRIVAL, 'F');
    TShellNode* card = driveNode('F');
    ASSERT_NE(card, nullptr);
    card->setExpanded(true);
    EXPECT_EQ(card->childCount(), 1);
}

} // namespace
} // namespace editortest
