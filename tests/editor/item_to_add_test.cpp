// The item to add is never stale: it equals the folder selected in the editor's shell tree, or
// it is empty, and then a box has said why (unless the tree simply has no folder selected).
// Each case runs the editor on the real shell tree over temporary drives, with another
// "program" changing the disk underneath or the platform failing where a real disk would.
#include "editor/shell_tree_folder_tree.h"
#include "editor_fixture.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "shelltree/disc_monitor_thread.h"
#include "shelltree/shell_node.h"
#include "shelltree/shell_tree.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <functional>

namespace editortest {
namespace {

using editor::Field;

class ItemToAdd : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_home.emplace(drives.hostRoot('D') + "/home");
        deps.folderTree = editor::shellTreeFolderTree();
    }
    void TearDown() override {
        platform::setFaultHook({});
        EditorTest::TearDown();
    }

    // The editor shown, its tree selecting folder.
    std::unique_ptr<TprojecteditF> editorOn(const std::string& folder) {
        auto w = makeWindow();
        w->show();
        st1 = w->findChild<TShellTree*>("ST1");
        EXPECT_NE(st1, nullptr);
        dialogs.clear();
        if (st1)
            st1->setPath(folder);
        return w;
    }
    // Lets the window's thread run until done() holds (at most 10 s).
    static bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }
    // Whether the folder's monitor has its watch open (changes below it are then seen).
    static bool watched(TShellNode* node) {
        return node && node->Monitor && node->Monitor->openFilter() != 0;
    }

    TShellTree* st1 = nullptr;

  private:
    std::optional<HomeFolder> m_home;
};

// Folders whose path is longer than the 260 characters a Windows path may have: two levels of
// 150 characters below D:\Long.
std::string longLevel(char c) {
    return std::string(150, c);
}

TEST_F(ItemToAdd, FollowsTheSelectionOrIsEmptyWithTheReason) {
    const std::string longParent = "D:\\Long\\" + longLevel('a');
    const std::string longFolder = longParent + "\\" + longLevel('b');
    drives.makeTree("D:\\", {"Data\\plain\\", "Data\\locked\\inner\\",
                             "Long\\" + longLevel('a') + "\\" + longLevel('b') + "\\"});
    const std::string locked = drives.host("D:\\Data\\locked");
    const struct {
        const char* name;
        std::string parent; // selected first, then its child of this name is clicked
        std::string child;
        std::string addfn;
        std::vector<std::string> boxes;
    } cases[] = {
        {"aPlainFolder", "D:\\Data", "plain", "D:\\Data\\plain", {}},
        {"aFolderThatOpensButCannotBeListed",
         "D:\\Data",
         "locked",
         "",
         {"Cannot list the folders in D:\\Data\\locked: The request could not be performed "
          "because of an I/O device error. It cannot be the item to add."}},
        {"aPathOver260Characters",
         longParent,
         longLevel('b'),
         "",
         {"Cannot use " + longFolder +
          " as the item to add: its path has 309 characters, more than the 260 a Windows path "
          "may have."}},
    };
    platform::setFaultHook([locked](platform::FsOp op, const std::string& host) {
        return op == platform::FsOp::ListRead && host == locked ? platform::WinError::IoDevice
                                                                : platform::WinError::Success;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = editorOn(c.parent);
        TShellNode* parent = st1->Selected();
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(st1->Path(), c.parent);
        parent->setExpanded(true);
        TShellNode* child = nullptr;
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->childNode(i)->text(0).toStdString() == c.child)
                child = parent->childNode(i);
        ASSERT_NE(child, nullptr);
        dialogs.clear();
        QTest::mouseClick(st1->viewport(), Qt::LeftButton, {}, st1->visualItemRect(child).center());
        EXPECT_EQ(st1->Selected(), child);
        EXPECT_EQ(w->text(Field::AddfnE), c.addfn);
        EXPECT_EQ(dialogs.texts(), c.boxes);
    }
}

// A folder of the kernel's that opens and cannot be listed (another process's map_files, which
// root without the system-administration capability cannot read), met for real.
TEST_F(ItemToAdd, IsEmptyWithTheReasonForAKernelFolderThatCannotBeListed) {
    std::error_code listed;
    std::filesystem::directory_iterator probe("/proc/1/map_files", listed);
    if (!listed)
        GTEST_SKIP() << "this process may list /proc/1/map_files";
    platform::updateDriveMap([](platform::DriveMap& map) { map.map('P', "/proc/1"); });
    auto w = editorOn("P:\\map_files");
    ASSERT_NE(st1->Selected(), nullptr);
    ASSERT_EQ(st1->Path(), "P:\\map_files");
    EXPECT_EQ(w->text(Field::AddfnE), "");
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].starts_with("Cannot list the folders in P:\\map_files: "))
        << dialogs.texts()[0];
}

// The parent of the selected folder renamed by another program, the popup menu open or not,
// with siblings or none, the tree hearing of it in whichever order its monitors report, or
// listing the grandparent anew before anything else (which takes the selected node away with
// its parent): the item to add is what the tree then selects, or empty when it selects nothing,
// and Create folder never makes anything under the old name.
TEST_F(ItemToAdd, FollowsTheTreeWhenTheSelectedFoldersParentIsRenamed) {
    const struct {
        const char* name;
        bool menuOpen;
        bool sibling;
        bool grandparentFirst; // the monitors off, the grandparent listed anew by hand
    } cases[] = {
        {"monitors", false, false, false},
        {"monitorsMenuOpen", true, false, false},
        {"monitorsWithSibling", false, true, false},
        {"grandparentListedFirst", false, false, true},
        {"grandparentListedFirstMenuOpen", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drives.makeTree("D:\\", {"Stress\\M\\M1\\"});
        if (c.sibling)
            drives.makeTree("D:\\", {"Stress\\N\\"});
        auto w = editorOn("D:\\Stress\\M\\M1");
        ASSERT_EQ(w->text(Field::AddfnE), "D:\\Stress\\M\\M1");
        TShellNode* stress = st1->Selected()->parentNode()->parentNode();
        if (c.grandparentFirst)
            st1->setUpdAutoThread(false);
        else
            ASSERT_TRUE(until([&] { return watched(stress); }));
        if (c.menuOpen)
            w->PM1().popup(w->mapToGlobal(QPoint(40, 40)));
        std::filesystem::rename(drives.host("D:\\Stress\\M"), drives.host("D:\\Stress\\Mren"));
        if (c.grandparentFirst)
            st1->RefreshNode(stress, false);
        ASSERT_TRUE(until([&] { return st1->Path() != "D:\\Stress\\M\\M1"; }));
        QApplication::processEvents();
        const std::string selected = st1->Path();
        EXPECT_NE(selected.rfind("D:\\Stress\\M\\", 0), 0u) << selected;
        EXPECT_EQ(w->text(Field::AddfnE), selected);
        if (c.menuOpen)
            w->PM1().hide();
        dialogs.clear();
        dialogs.answerInput("new");
        w->PM1().findChild<QAction*>("Createfolder1")->trigger();
        if (selected.empty()) {
            EXPECT_EQ(dialogs.texts(),
                      std::vector<std::string>{"Could not create folder: no folder is selected in "
                                               "the tree. Select the folder to create it in "
                                               "first."});
            EXPECT_TRUE(dialogs.inputsAsked.empty());
        } else {
            EXPECT_TRUE(dialogs.texts().empty());
            EXPECT_TRUE(platform::folderExists(selected + "\\new"));
        }
        EXPECT_FALSE(platform::folderExists("D:\\Stress\\M"));
        EXPECT_FALSE(platform::folderExists("D:\\Stress\\Mren\\M1\\new"));
        w.reset();
        std::filesystem::remove_all(drives.host("D:\\Stress"));
        dialogs.inputsAsked.clear();
    }
}

} // namespace
} // namespace editortest
