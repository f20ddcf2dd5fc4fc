// Expand buttons that a listing leaves to be worked out when first needed (no add events,
// folders only; folder monitors on or off): they end as a listing that works them out at once
// would set them, whether read by code, drawn, or expanded.
#include "shell_tree_fixture.h"

#include <QApplication>

#include <cstdio>

using Strings = std::vector<std::string>;

namespace {

struct ButtonCase {
    const char* name;
    bool monitors; // on: a childless node's monitor starts when its button is worked out
};

class ExpandButtons : public ShellTreeTest, public ::testing::WithParamInterface<ButtonCase> {};

std::string folderName(int i) {
    char name[8];
    std::snprintf(name, sizeof name, "d%03d", i);
    return name;
}

} // namespace

TEST_P(ExpandButtons, ReadByCodeBeforeAndAfterARefresh) {
    ns->makeTree(
        "E:\\", {"sub\\", "sub\\x\\", "empty\\", "files\\", "files\\a.txt", "lost\\", "lost\\y\\"});
    ns->failAttributes.insert("lost");
    rootedAt("E:\\", [](TShellTree& t) { t.setUpdAutoThread(GetParam().monitors); });
    EXPECT_TRUE(node("sub")->hasChildren());
    EXPECT_FALSE(node("empty")->hasChildren());
    EXPECT_FALSE(node("files")->hasChildren());
    EXPECT_FALSE(node("lost")->hasChildren()); // no attributes: no button

    // The disk changes: a refresh gives the buttons of the new state.
    ns->makeTree("E:\\empty", {"new\\"});
    ns->remove("E:\\sub\\x");
    tree->RefreshTree();
    EXPECT_FALSE(node("sub")->hasChildren());
    EXPECT_TRUE(node("empty")->hasChildren());

    // Expanding lists the children whatever the button showed.
    node("empty")->setExpanded(true);
    EXPECT_EQ(captions(node("empty")), Strings{"new"});
    EXPECT_TRUE(node("empty")->hasChildren());
}

INSTANTIATE_TEST_SUITE_P(ShellTree, ExpandButtons,
                         ::testing::Values(ButtonCase{"MonitorsOn", true},
                                           ButtonCase{"MonitorsOff", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Drawing a row works its button out: the state the view draws from is right before the
// row is painted, also for rows scrolled into view later; rows never drawn are not asked about.
TEST_F(ShellTreeTest, ExpandButtonOfARowIsWorkedOutWhenTheRowIsDrawn) {
    std::vector<std::string> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back(folderName(i) + "\\");
    entries.insert(entries.end(), {"d000\\x\\", "d198\\x\\"});
    ns->makeTree("E:\\", entries);
    rootedAt("E:\\", [](TShellTree& t) { t.setUpdAutoThread(false); });
    tree->resize(300, 200);
    tree->show();
    (void)tree->grab();

    auto drawnButton = [&](const char* name) {
        TShellNode* n = node(name);
        EXPECT_FALSE(n->hasChildrenPending()) << name;
        return n->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    };
    EXPECT_TRUE(drawnButton("d000"));
    EXPECT_FALSE(drawnButton("d001"));
    EXPECT_TRUE(node("d199")->hasChildrenPending());

    tree->scrollToItem(node("d199"));
    (void)tree->grab();
    EXPECT_TRUE(drawnButton("d198"));
    EXPECT_FALSE(drawnButton("d199"));
}
