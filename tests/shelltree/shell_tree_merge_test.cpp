// Listing and merging: unchanged nodes survive a refresh, changed ones come back new; the
// filters, the probe, the sort and the failures of the namespace.
#include "shell_tree_fixture.h"

#include <QVariant>

using fakeshell::Kind;
using Strings = std::vector<std::string>;

namespace {

// A mark that only the node it was put on carries: a node made anew has none.
void mark(TShellNode* node, const char* tag) {
    node->setData(0, Qt::UserRole, QString(tag));
}
// A node without a mark gives an empty string, since an unset QVariant converts to one.
std::string markOf(const TShellNode* node) {
    return node->data(0, Qt::UserRole).toString().toStdString();
}

} // namespace

TEST_F(ShellTreeTest, RefreshKeepsUnchangedNodesAndRenamedChildReturnsCollapsed) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\", "b\\", "b\\y\\", "c\\", "c\\z\\"});
    rootedAt("E:\\");
    for (const char* name : {"a", "b", "c"}) {
        node(name)->setExpanded(true);
        mark(node(name), name);
    }
    TShellNode* z = node("c/z");
    tree->setSelected(z);
    int changes = 0;
    // Set after the selection above, so only changes caused by the refresh are counted.
    tree->OnChange = [&](TShellNode*) { ++changes; };

    ns->rename("E:\\b", "bb");
    // ab sorts between a and bb, which moves c from index 2 to 3: matching old and new children by
    // position would pair the wrong ones.
    ns->makeTree("E:\\", {"ab\\"});
    tree->RefreshTree();

    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "ab", "bb", "c"}));
    EXPECT_EQ(markOf(node("a")), "a");
    EXPECT_EQ(markOf(node("c")), "c");
    EXPECT_TRUE(node("a")->isExpanded());
    EXPECT_TRUE(node("c")->isExpanded());
    EXPECT_EQ(tree->Selected(), z);
    EXPECT_EQ(tree->Path(), "E:\\c\\z");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(markOf(node("bb")), "");
    EXPECT_FALSE(node("bb")->isExpanded());
    EXPECT_TRUE(node("bb")->hasChildren());
    // The button is there but the children are not listed yet, as for any node that has not been
    // expanded.
    EXPECT_EQ(node("bb")->childCount(), 0);
}

TEST_F(ShellTreeTest, ByteIdenticalChildrenAreEachMatchedOnce) {
    ns->addItem("E:\\", Kind::Folder, "twin");
    ns->addItem("E:\\", Kind::Folder, "twin");
    ns->makeTree("E:\\", {"other\\"});
    rootedAt("E:\\");
    ASSERT_EQ(captions(tree->rootNode()), (Strings{"other", "twin", "twin"}));
    // Marked by index, because node("twin") would find the first of the two both times.
    mark(tree->rootNode()->childNode(1), "first");
    mark(tree->rootNode()->childNode(2), "second");

    tree->RefreshTree();
    ASSERT_EQ(captions(tree->rootNode()), (Strings{"other", "twin", "twin"}));
    // Were one old node matched to both new entries, a mark would be lost here.
    EXPECT_EQ(markOf(tree->rootNode()->childNode(1)), "first");
    EXPECT_EQ(markOf(tree->rootNode()->childNode(2)), "second");

    // One of them goes: one node stays, still one of the old ones.
    ns->remove("E:\\twin");
    tree->RefreshTree();
    ASSERT_EQ(captions(tree->rootNode()), (Strings{"other", "twin"}));
    EXPECT_NE(markOf(tree->rootNode()->childNode(1)), "");
}

TEST_F(ShellTreeTest, FailedEnumerationEmptiesTheNodeAndFailedBindKeepsIt) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\", "a\\y\\"});
    rootedAt("E:\\");
    TShellNode* a = node("a");
    a->setExpanded(true);
    ASSERT_EQ(captions(a), (Strings{"x", "y"}));

    // A bind that fails leaves the children alone and is tried again at the next listing.
    ns->failBind = {"a"};
    // Dropping the folder object forces the next listing to bind again; otherwise failBind would
    // not be met.
    a->Info.Folder.reset();
    const int binds = ns->calls.binds;
    tree->RefreshNode(a, false);
    EXPECT_EQ(captions(a), (Strings{"x", "y"}));
    tree->RefreshNode(a, false);
    EXPECT_EQ(ns->calls.binds, binds + 2);

    // Binding has to work again, or the listing would stop before the enumeration and the children
    // would stay.
    ns->failBind.clear();
    ns->failEnum = {"a"};
    tree->RefreshNode(a, false);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_FALSE(a->hasChildren());
}

TEST_F(ShellTreeTest, FailedAttributeQueryCountsAsNoAttributes) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\", "b\\"});
    ns->failAttributes = {"a"};
    rootedAt("E:\\");
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "b"}));
    // The namespace does hold a\x, but without attributes nothing says that a has subfolders.
    EXPECT_FALSE(node("a")->hasChildren());

    tree->setShowVirtualFolders(false);
    // With no attributes a does not count as part of the file system either, so it goes along with
    // the virtual folders.
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"b"}));
}

TEST_F(ShellTreeTest, VirtualItemsHiddenButFileSystemAncestorsKept) {
    ns->addVirtual("Recycle Bin");
    // No root directory is set, so the tree starts at its default root, the desktop.
    make();
    ASSERT_EQ(tree->rootNode()->caption().toStdString(), "Desktop");
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"My Computer", "Recycle Bin"}));
    tree->setShowVirtualFolders(false);
    // My Computer stays because the drives below it belong to the file system; Recycle Bin has
    // nothing of the kind.
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"My Computer"}));
}

TEST_F(ShellTreeTest, OptionsWithFilesGiveFilterSevenAndRefresh) {
    ns->makeTree("E:\\", {"a\\", "f.txt"});
    rootedAt("E:\\");
    EXPECT_EQ(tree->notifyFilter(), 6u);
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a"}));

    tree->setOptions(TF_FOLDERS | TF_NONFOLDERS);
    // Showing files adds the lowest bit to the filter, 6 | 1 = 7. Showing hidden items, further
    // down, leaves it at 6.
    EXPECT_EQ(tree->notifyFilter(), 7u);
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "f.txt"}));
    // Masked, so that other flags of the latest enumeration do not matter.
    EXPECT_EQ(ns->calls.enumFlags.back() & 0x60u, 0x60u);

    tree->setOptions(TF_FOLDERS | TF_HIDDEN);
    EXPECT_EQ(tree->notifyFilter(), 6u);
}

TEST_F(ShellTreeTest, FileMaskFiltersFilesBeforeTheirEvent) {
    ns->makeTree("E:\\", {"d\\", "a.txt", "b.doc", "c.TXT"});
    Strings files;
    Strings dirs;
    rootedAt("E:\\", [&](TShellTree& t) {
        t.setOptions(TF_FOLDERS | TF_NONFOLDERS);
        t.setFileMask("*.txt");
        t.setFileMaskUse(true);
        // Set during the configuration, so that the handlers already see the first listing.
        t.OnFileAdd = [&](const std::string& name, std::uint32_t, bool& allow) {
            files.push_back(name);
            // b.doc does not get this far, as the mask drops it first. c.TXT does, since the mask
            // ignores case, and is then refused here.
            allow = name != "E:\\c.TXT";
        };
        t.OnDirAdd = [&](const std::string& name, std::uint32_t, bool&) { dirs.push_back(name); };
    });
    EXPECT_EQ(files, (Strings{"E:\\a.txt", "E:\\c.TXT"}));
    EXPECT_EQ(dirs, (Strings{"E:\\d"}));
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"d", "a.txt"}));

    files.clear();
    tree->setFileMask(";;"); // no masks: every file passes
    EXPECT_EQ(tree->FileMask(), "");
    // The handler is still set and keeps refusing c.TXT. The other two files come in reversed name
    // order, b.doc before a.txt.
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"d", "b.doc", "a.txt"}));
}

TEST_F(ShellTreeTest, ProbeGivesFolderOfFilesAnExpandButton) {
    ns->makeTree("E:\\", {"files\\", "files\\1.txt", "files\\2.txt", "empty\\"});
    rootedAt("E:\\", [](TShellTree& t) { t.setOptions(TF_FOLDERS | TF_NONFOLDERS); });
    EXPECT_TRUE(node("files")->hasChildren());
    // The probe stops at the first entry it finds and leaves it as the only child, one of the two
    // files; the full listing comes with the expansion below.
    EXPECT_EQ(node("files")->childCount(), 1);
    EXPECT_FALSE(node("empty")->hasChildren());

    node("files")->setExpanded(true);
    EXPECT_EQ(node("files")->childCount(), 2);
}

TEST_F(ShellTreeTest, ProbeLeavesTheNodeToBeListedAgainWithoutUpdAuto) {
    ns->makeTree("E:\\", {"files\\", "files\\1.txt", "files\\2.txt"});
    rootedAt("E:\\", [](TShellTree& t) {
        t.setOptions(TF_FOLDERS | TF_NONFOLDERS);
        t.setUpdAuto(false);
    });
    TShellNode* files = node("files");
    files->setExpanded(true);
    files->setExpanded(false);
    tree->RefreshNode(tree->rootNode(), false); // probes the collapsed folder again
    files->setExpanded(true);
    // The single child left by the probe must not pass for a finished listing, or the second file
    // would stay away while UpdAuto is off.
    EXPECT_EQ(files->childCount(), 2);
}

TEST_F(ShellTreeTest, UpdAutoListsOnEveryExpansion) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\"});
    rootedAt("E:\\", [](TShellTree& t) { t.setUpdAuto(false); });
    TShellNode* a = node("a");
    a->setExpanded(true);
    a->setExpanded(false);
    const int listings = ns->calls.enumerations;
    a->setExpanded(true);
    EXPECT_EQ(ns->calls.enumerations, listings);

    tree->setUpdAuto(true);
    a->setExpanded(false);
    a->setExpanded(true);
    // The switch, the collapse and the expansion together may cost just one listing.
    EXPECT_EQ(ns->calls.enumerations, listings + 1);
}

TEST_F(ShellTreeTest, FoldersKeepNameOrderAndFilesFollowTheStoredDirection) {
    ns->makeTree("E:\\", {"b\\", "A\\", "c\\", "y.txt", "x.txt", "z.txt"});
    // The sizes disagree with the name order, so a sort by size cannot be mistaken for one by
    // name.
    ns->find("E:\\x.txt")->size = 30;
    ns->find("E:\\y.txt")->size = 10;
    ns->find("E:\\z.txt")->size = 20;
    rootedAt("E:\\", [](TShellTree& t) { t.setOptions(TF_FOLDERS | TF_NONFOLDERS); });
    // so_Ascending reverses the shell's order of two files, as the stored control did.
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"A", "b", "c", "z.txt", "y.txt", "x.txt"}));
    tree->setFileSortOrder(TFileSortOrder::so_Descending);
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"A", "b", "c", "x.txt", "y.txt", "z.txt"}));
    tree->setFileSortType(TFileSortType::so_Size);
    // The direction is still so_Descending, which puts the smallest file first: y with 10, z with
    // 20, x with 30.
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"A", "b", "c", "y.txt", "z.txt", "x.txt"}));
}

TEST_F(ShellTreeTest, ImagesAndOverlays) {
    ns->makeTree("E:\\", {"plain\\", "shared\\", "link\\"});
    // Both attributes are set to show which one wins: sharing gives overlay 0, and the link only
    // shows once sharing is switched off.
    ns->find("E:\\shared")->extra = shell::SFGAO_SHARE | shell::SFGAO_LINK;
    ns->find("E:\\link")->extra = shell::SFGAO_LINK;
    rootedAt("E:\\");
    EXPECT_EQ(node("plain")->ImageIndex, 0);
    EXPECT_EQ(node("plain")->SelectedIndex, 1);
    EXPECT_EQ(node("plain")->OverlayIndex, -1);
    EXPECT_EQ(node("shared")->OverlayIndex, 0);
    EXPECT_EQ(node("link")->OverlayIndex, 1);
    EXPECT_FALSE(node("plain")->icon(0).isNull());

    tree->setShowSharedOverlay(false);
    // The folder falls back to its link attribute, so the index goes from 0 to 1 and not to -1.
    EXPECT_EQ(node("shared")->OverlayIndex, 1);
    tree->setShowIcons(false);
    EXPECT_TRUE(node("plain")->icon(0).isNull());
}
