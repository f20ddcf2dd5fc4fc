// The root: its choices and their fallbacks, the build before and after the window, the
// owner handed to the shell, and what construction needs.
#include "shell_tree_fixture.h"

#include <QWidget>

using Strings = std::vector<std::string>;

TEST_F(ShellTreeTest, SpecialFolderRootFallsBackToTheDesktop) {
    make([](TShellTree& t) { t.setRootPIDL(TPidls::PIDL_FONTS); });
    ASSERT_NE(tree->rootNode(), nullptr);
    EXPECT_EQ(tree->rootNode()->caption().toStdString(), "Desktop");
    // A count of 0 means the root holds the empty list of the desktop itself, so the match does
    // not rest on the caption alone.
    EXPECT_EQ(shell::idlCount(tree->rootNode()->Info.AbsoluteID), 0u);

    // This assignment comes after the first build and has no refresh call behind it, so the setter
    // itself has to rebuild the tree from the new root.
    tree->setRootPIDL(TPidls::PIDL_DRIVES);
    EXPECT_EQ(tree->rootNode()->caption().toStdString(), "My Computer");
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"Disk (C:)", "Disk (E:)"}));
}

TEST_F(ShellTreeTest, RootDirThatDoesNotParseFallsBackToDriveC) {
    ns->makeTree("C:\\", {"system\\"});
    rootedAt("Q:\\nowhere");
    // The getter answers the folder actually used, not the string that was assigned, so a caller
    // can detect the fallback by reading it back.
    EXPECT_EQ(tree->RootDir(), "C:\\");
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"system"}));

    tree->setRootDir("E:\\");
    EXPECT_EQ(tree->RootDir(), "E:\\");
    EXPECT_EQ(tree->rootNode()->caption().toStdString(), "Disk (E:)");
}

TEST_F(ShellTreeTest, RootWithoutIdentifierStandsForTheDesktopAndListsFolders) {
    // With entry 0 gone, the fallback for the missing fonts folder finds no identifier either. The
    // root is still built, with a null RelativeID, so code that reads the root's identifiers has
    // to expect null.
    ns->special.erase(0);
    make([](TShellTree& t) {
        t.setRootPIDL(TPidls::PIDL_FONTS);
        t.setOptions(TF_NONFOLDERS);
    });
    TShellNode* root = tree->rootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Info.RelativeID, nullptr);
    EXPECT_EQ(root->caption().toStdString(), "Desktop");
    // Only TF_NONFOLDERS was set, yet the last listing also asks for folders: a root without an
    // identifier adds them on its own.
    EXPECT_EQ(ns->calls.enumFlags.back(), shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS);
    EXPECT_EQ(captions(root), (Strings{"My Computer"}));
    EXPECT_EQ(tree->Path(), "");
}

TEST_F(ShellTreeTest, RebuildForANewRootDirKeepsTheSelection) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\", "b\\"});
    rootedAt("E:\\");
    tree->setPath("E:\\a\\x");
    ASSERT_EQ(tree->Path(), "E:\\a\\x");
    // The selected E:\a\x lies below the new root E:\a, so it can be found again once the old
    // nodes have been replaced.
    tree->setRootDir("E:\\a");
    EXPECT_EQ(tree->rootNode()->caption().toStdString(), "a");
    EXPECT_EQ(tree->Path(), "E:\\a\\x");
}

TEST_F(ShellTreeTest, UserDefinedRootFollowsSetUserRootPIDL) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\"});
    make([](TShellTree& t) { t.setRootPIDL(TPidls::PIDL_USERDEFINED); });
    EXPECT_EQ(tree->rootNode()->caption().toStdString(), "Desktop");
    // Until a list is given, the user-defined root shows the desktop. Giving one rebuilds the tree
    // at once.
    tree->SetUserRootPIDL(idOf("E:\\a"));
    EXPECT_EQ(tree->rootNode()->caption().toStdString(), "a");
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"x"}));
    const int listings = ns->calls.enumerations;
    tree->SetUserRootPIDL(idOf("E:\\a")); // the same root: nothing is built
    EXPECT_EQ(ns->calls.enumerations, listings);
}

TEST_F(ShellTreeTest, ExpansionIsRefusedBeforeTheRootExists) {
    ns->makeTree("E:\\", {"a\\"});
    tree = std::make_unique<TShellTree>(ns);
    // Loading starts before the window is created, which holds the build back: the window exists
    // while rootNode() is still null.
    tree->beginLoading();
    tree->createWindow();
    EXPECT_EQ(tree->rootNode(), nullptr);
    // It starts as true, so it turns false only if the handler really runs and receives an allow
    // that the tree has already cleared.
    bool seen = true;
    tree->OnExpanding = [&](TShellNode*, bool& allow) { seen = allow; };
    auto* loose = new TShellNode(*tree);
    tree->addTopLevelItem(loose);
    loose->setHasChildren(true);
    loose->setExpanded(true);
    EXPECT_FALSE(seen);
    EXPECT_FALSE(loose->isExpanded());
    EXPECT_EQ(ns->calls.enumerations, 0);

    tree->OnExpanding = nullptr;
    // Ending the load runs the build that was held back, which creates the root and expands it.
    tree->endLoading();
    ASSERT_NE(tree->rootNode(), nullptr);
    EXPECT_TRUE(tree->rootBuilt());
    EXPECT_TRUE(tree->rootNode()->isExpanded());
}

TEST_F(ShellTreeTest, WhileLoadingAssignmentsOnlyStore) {
    tree = std::make_unique<TShellTree>(ns);
    tree->setFolderExistsCheck([this](const std::string& p) { return ns->folderExists(p); });
    tree->beginLoading();
    tree->setRootUsePIDL(false);
    tree->setRootDir("E:\\");
    tree->setOptions(TF_FOLDERS | TF_NONFOLDERS);
    // Three assignments so far and not one listing; the single build in endLoading then sees all
    // of them together.
    EXPECT_EQ(ns->calls.enumerations, 0);
    tree->endLoading();
    EXPECT_EQ(tree->rootNode()->caption().toStdString(), "Disk (E:)");
}

TEST_F(ShellTreeTest, OwnerIsTheFormWindowOnlyWithShowMessages) {
    QWidget form;
    ns->makeTree("E:\\", {"a\\"});
    tree = std::make_unique<TShellTree>(ns, &form);
    tree->setFolderExistsCheck([this](const std::string& p) { return ns->folderExists(p); });
    tree->createWindow();
    EXPECT_EQ(tree->ownerWindow(), reinterpret_cast<shell::OwnerWindow>(&form));
    EXPECT_EQ(ns->calls.owners.back(), reinterpret_cast<shell::OwnerWindow>(&form));

    tree->setShowMessages(false);
    // The owner is recorded per listing, so a refresh is needed before the last entry can show the
    // 0 passed while messages are off.
    tree->RefreshTree();
    EXPECT_EQ(ns->calls.owners.back(), 0u);
    // The form is the tree's Qt parent and would delete it at the end of this function, while the
    // fixture's unique_ptr still points to it and would delete it a second time.
    tree.reset(); // before the form that holds it
}

// Without an allocator nothing can be held; without a desktop folder there is nothing to show:
// each has its own error.
TEST(ShellTreeConstruction, NeedsAnAllocatorAndADesktopFolder) {
    auto ns = std::make_shared<fakeshell::FakeNamespace>();
    ns->failMalloc = true;
    EXPECT_THROW(TShellTree tree(ns), std::bad_alloc);
    // The first fault is cleared before the second is set, so each exception has exactly one
    // possible cause.
    ns->failMalloc = false;
    ns->failDesktop = true;
    EXPECT_THROW(TShellTree tree(ns), shelltree::NoDesktopFolder);
}

TEST_F(ShellTreeTest, RefusedCollapseKeepsTheNodeOpen) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\"});
    rootedAt("E:\\");
    // The node has to be open first, or the collapse below would change nothing and the handler
    // would not be asked.
    node("a")->setExpanded(true);
    int asked = 0;
    tree->OnCollapsing = [&](TShellNode*, bool& allow) {
        ++asked;
        allow = false;
    };
    node("a")->setExpanded(false);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(node("a")->isExpanded());
    EXPECT_EQ(captions(node("a")), (Strings{"x"}));
}
