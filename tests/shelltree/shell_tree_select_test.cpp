// Path, the node search, the select message, renaming, check boxes and the wheel.
#include "shell_tree_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using Strings = std::vector<std::string>;

TEST_F(ShellTreeTest, PathReadsTheSelectedFolderAndVirtualItemsReadEmpty) {
    ns->makeTree("E:\\", {"a\\"});
    make();
    EXPECT_EQ(tree->Path(), ""); // the desktop of this namespace has no folder
    TShellNode* computer = node("My Computer");
    tree->setSelected(computer);
    EXPECT_EQ(tree->Path(), "");
    // Expanding lists the drives, whose nodes the next line looks up by caption.
    computer->setExpanded(true);
    tree->setSelected(node("My Computer/Disk (E:)"));
    EXPECT_EQ(tree->Path(), "E:\\");
}

TEST_F(ShellTreeTest, InitialSelectionIsTheDesktopRoot) {
    // Here the desktop gets a folder, so the initially selected root reads back as a real path
    // instead of the empty one in the test above.
    ns->desktopPath = "C:\\Users\\me\\Desktop";
    make();
    EXPECT_EQ(tree->Selected(), tree->rootNode());
    EXPECT_EQ(tree->Path(), "C:\\Users\\me\\Desktop");
}

TEST_F(ShellTreeTest, PathSelectsNearestExistingFolderAndIgnoresRelativePaths) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\", "b\\"});
    make();
    std::vector<TShellNode*> changes;
    tree->OnChange = [&](TShellNode* n) { changes.push_back(n); };

    // Neither "missing" nor "deeper" exists, so the search climbs from E:\a\missing\deeper to E:\a
    // and selects that.
    tree->setPath("E:\\a\\missing\\deeper");
    EXPECT_EQ(tree->Path(), "E:\\a");
    TShellNode* a = tree->Selected();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->caption().toStdString(), "a");
    EXPECT_TRUE(a->isExpanded());
    // One assignment raises one change, for the final node only; the nodes passed on the way are
    // not reported.
    EXPECT_EQ(changes, std::vector<TShellNode*>{a});

    // The four assignments below add one parse in all: "b" and "a\x" are dropped as relative, E:\b
    // is parsed, and its repetition equals the current path and is skipped.
    const int parses = ns->calls.parses;
    tree->setPath("b");
    tree->setPath("a\\x");
    EXPECT_EQ(tree->Selected(), a);

    tree->setPath("E:\\b");
    EXPECT_EQ(tree->Path(), "E:\\b");
    tree->setPath("E:\\b"); // equal: nothing is parsed
    EXPECT_EQ(ns->calls.parses, parses + 1);
}

TEST_F(ShellTreeTest, PathBeforeTheWindowIsPendingAndTheBuildSelectsTheRoot) {
    ns->makeTree("E:\\", {"a\\"});
    tree = std::make_unique<TShellTree>(ns);
    tree->setFolderExistsCheck([this](const std::string& p) { return ns->folderExists(p); });
    tree->setPath("E:\\a");
    EXPECT_EQ(tree->pendingPath(), "E:\\a");
    tree->createWindow();
    // The build uses up the pending path but does not select it: the root ends up selected, not
    // E:\a. Code that wants a certain folder has to set the path after the window exists.
    EXPECT_EQ(tree->pendingPath(), "");
    EXPECT_EQ(tree->Selected(), tree->rootNode());
}

TEST_F(ShellTreeTest, FindNodeFromTheRootAndFromTheSelection) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\", "a\\x\\deep\\", "b\\"});
    rootedAt("E:\\");

    // The flags of FindNode, as the calls below use them, are: may expand nodes, start from the
    // root, and exact match only. Looking for the root itself has to answer without any new
    // listing.
    const int listings = ns->calls.enumerations;
    EXPECT_EQ(tree->FindNode(idOf("E:\\"), true, true, true), tree->rootNode());
    EXPECT_EQ(ns->calls.enumerations, listings);

    TShellNode* x = tree->FindNode(idOf("E:\\a\\x"), true, true, true);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->caption().toStdString(), "x");
    EXPECT_EQ(tree->pathOf(x->Info.AbsoluteID), "E:\\a\\x");

    // Without expansion a collapsed node on the way ends the search.
    node("a")->setExpanded(false);
    // The folder exists on the drive, but the search may not open "a", so it answers null instead
    // of listing further.
    EXPECT_EQ(tree->FindNode(idOf("E:\\a\\x\\deep"), false, true, true), nullptr);

    // From the selection the list is relative to the selected node.
    tree->setSelected(node("a"));
    // A relative list holds only the last item, without those of its parents. The two zero bytes
    // added here are the terminator that ends an item identifier list; without them a reader would
    // run past the end of the buffer.
    const std::vector<std::uint8_t> relative = [&] {
        auto bytes = fakeshell::itemBytes(*ns->find("E:\\a\\x"));
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    }();
    EXPECT_EQ(tree->FindNode(listOf(relative), true, false, true), x);

    // Not exact: the deepest node on the way.
    EXPECT_EQ(tree->FindNode(idOf("E:\\b"), true, true, false), node("b"));
    // The identifier is taken while the folder exists and outlives it. With the folder gone, an
    // inexact search stops at its parent x, while an exact one answers null.
    ns->makeTree("E:\\", {"a\\x\\gone\\"});
    const auto gone = idOf("E:\\a\\x\\gone");
    ns->remove("E:\\a\\x\\gone");
    EXPECT_EQ(tree->FindNode(gone, true, true, false), x);
    EXPECT_EQ(tree->FindNode(gone, true, true, true), nullptr);
}

TEST_F(ShellTreeTest, SelectMessageAnswersOneForAKnownListAndZeroForAForeignOne) {
    ns->makeTree("E:\\", {"a\\", "a\\x\\", "b\\"});
    rootedAt("E:\\");
    tree->setSelected(node("b"));

    ns->makeTree("E:\\", {"elsewhere\\"});
    const auto foreign = idOf("E:\\elsewhere");
    ns->remove("E:\\elsewhere");
    EXPECT_EQ(tree->selectNodeMessage(1, foreign), 0);
    EXPECT_EQ(tree->Selected(), node("b"));

    EXPECT_EQ(tree->selectNodeMessage(1, idOf("E:\\a\\x")), 1);
    EXPECT_EQ(tree->Path(), "E:\\a\\x");
}

// ---- renaming

class RenameTest : public ShellTreeTest {
  protected:
    // Nodes passed to OnChange since the last clear; editCaption empties it, so a test sees only
    // the changes its own edit caused.
    std::vector<TShellNode*> changes;

    void SetUp() override {
        ShellTreeTest::SetUp();
        ns->makeTree("E:\\", {"a\\", "b\\", "b\\inner\\", "c\\"});
        rootedAt("E:\\");
        tree->OnChange = [this](TShellNode* n) { changes.push_back(n); };
        // The tree has to be on screen, because editCaption accepts only an editor that is
        // visible.
        tree->resize(300, 300);
        tree->show();
        QApplication::processEvents();
    }

    // Edits a node's caption as the user would: the editor opens, the text goes in, Return.
    bool editCaption(TShellNode* n, const QString& text) {
        // Qt deletes a closed editor later, through a posted event. Running those events now keeps
        // the line edit of an earlier edit out of the search below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tree->setSelected(n);
        // Selecting the node may raise OnChange itself, so the record is emptied after the
        // selection and before the edit.
        changes.clear();
        tree->editItem(n);
        QLineEdit* editor = nullptr;
        for (QLineEdit* line : tree->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                editor = line;
        // No visible editor means the tree refused to edit. False therefore tells "never opened"
        // apart from a rename that was tried and failed, which still answers true.
        if (!editor)
            return false;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The item delegate commits the text through a queued call after Return, so the rename has
        // not happened until the events are processed.
        QApplication::processEvents();
        return true;
    }
};

TEST_F(RenameTest, SuccessRenamesResortsAndRaisesOnChange) {
    TShellNode* b = node("b");
    // Expanding loads "inner", which lets the test check that identifiers of nodes already below
    // "b" follow the rename as well.
    b->setExpanded(true);
    ASSERT_TRUE(editCaption(b, "zz"));
    // "zz" has moved behind "c"; a caption changed in place would have given a, zz, c.
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "c", "zz"}));
    EXPECT_EQ(b->caption().toStdString(), "zz");
    EXPECT_EQ(tree->pathOf(b->Info.AbsoluteID), "E:\\zz");
    EXPECT_EQ(tree->pathOf(b->childNode(0)->Info.AbsoluteID), "E:\\zz\\inner");
    EXPECT_EQ(changes, std::vector<TShellNode*>{b});
}

TEST_F(RenameTest, RefusalKeepsTheCaption) {
    // Two different refusals: first an error result injected for any name, then, with that result
    // back to S_OK, a name that is already taken. Neither may alter the captions, and the first is
    // also checked to raise no OnChange.
    ns->renameResult = shell::HresultFromWin32(5);
    ASSERT_TRUE(editCaption(node("b"), "zz"));
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "b", "c"}));
    EXPECT_TRUE(changes.empty());

    ns->renameResult = shell::S_OK;
    ASSERT_TRUE(editCaption(node("b"), "a")); // the shell refuses an existing name
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "b", "c"}));
}

TEST_F(RenameTest, SameCaptionOrReadOnlyOrRefusedEditingAsksNothing) {
    // Three ways to stop before the shell is asked: an unchanged caption, a read-only tree and a
    // handler that forbids editing. The rename counter at the end covers all three.
    EXPECT_FALSE(node("b")->Rename("b"));
    tree->setReadOnly(true);
    EXPECT_FALSE(editCaption(node("b"), "zz"));
    tree->setReadOnly(false);
    tree->OnEditing = [](TShellNode*, bool& allow) { allow = false; };
    EXPECT_FALSE(editCaption(node("b"), "zz"));
    EXPECT_EQ(ns->calls.renames, 0);
}

TEST_F(RenameTest, OnEditedMayChangeTheText) {
    tree->OnEdited = [](TShellNode*, QString& text) { text = text.toUpper(); };
    ASSERT_TRUE(editCaption(node("b"), "yy"));
    // The handler's text is what gets renamed, so "yy" arrives as "YY". It sorts last, which shows
    // that the order ignores case: by character code, "YY" would come before "a".
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "c", "YY"}));
}

TEST_F(ShellTreeTest, CheckBoxEventsOncePerChange) {
    ns->makeTree("E:\\", {"a\\", "b\\"});
    rootedAt("E:\\", [](TShellTree& t) { t.setCheckBoxes(true); });
    std::vector<std::pair<std::string, bool>> events;
    tree->OnCheckBoxChanged = [&](TShellNode* n, bool state) {
        events.emplace_back(n->caption().toStdString(), state);
    };
    TShellNode* a = node("a");
    EXPECT_EQ(a->checkState(0), Qt::Unchecked);
    // Four calls follow but only two events: the repeated Checked and the caption change leave the
    // state as it was, and only a real change of state is reported.
    a->setCheckState(0, Qt::Checked);
    a->setCheckState(0, Qt::Checked);
    a->setText(0, "a"); // any other change of the item
    a->setCheckState(0, Qt::Unchecked);
    using Event = std::pair<std::string, bool>;
    EXPECT_EQ(events, (std::vector<Event>{{"a", true}, {"a", false}}));

    tree->setCheckBoxes(false);
    // Qt draws a box only while this role holds a value, so an invalid one means that the box is
    // gone, not merely unchecked.
    EXPECT_FALSE(node("a")->data(0, Qt::CheckStateRole).isValid());
}

TEST_F(ShellTreeTest, WheelNotchScrollsOnePage) {
    std::vector<std::string> entries;
    // The numbers run from 1000 to 1199, so all names have the same length and sort in the order
    // they were made.
    for (int i = 0; i < 200; ++i)
        entries.push_back("f" + std::to_string(1000 + i) + "\\");
    ns->makeTree("E:\\", entries);
    rootedAt("E:\\");
    tree->resize(200, 200);
    tree->show();
    QApplication::processEvents();
    QScrollBar* bar = tree->verticalScrollBar();
    // More than two pages of range are needed, or the second notch would be cut off at the end of
    // the bar and the page counts below would not hold.
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep());
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(50, 50), tree->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tree->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(bar->value(), bar->pageStep());
    wheel(-120);
    EXPECT_EQ(bar->value(), 2 * bar->pageStep());
    wheel(120);
    EXPECT_EQ(bar->value(), bar->pageStep());
    // Partial turns add up: -60 alone moves nothing, and the second -60 completes -120, which is
    // worth one page.
    wheel(-60); // half a notch waits for the other half
    EXPECT_EQ(bar->value(), bar->pageStep());
    wheel(-60);
    EXPECT_EQ(bar->value(), 2 * bar->pageStep());
}
