// The merge of a fresh listing into the children a node has, on the node model alone: no tree
// view, no window, no monitors. A node that survives a refresh keeps what was put on it; a node
// made anew carries nothing.
#include "fake_namespace.h"
#include "shelltree/shell_node.h"
#include "shelltree/shell_node_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using fakeshell::FakeNamespace;
using fakeshell::Kind;
using shelltree::ShellNodeModel;
using Strings = std::vector<std::string>;

namespace {

// A child as the test sees it: its caption and the mark put on it before the refresh (empty
// for a node the refresh made).
struct Child {
    std::string caption;
    std::string mark;
    bool operator==(const Child& other) const {
        return caption == other.caption && mark == other.mark;
    }
};

std::ostream& operator<<(std::ostream& out, const Child& child) {
    return out << child.caption << "[" << child.mark << "]";
}

struct MergeCase {
    const char* name;
    Strings before; // the folders of E:\, in the namespace's order ("twin" may stand twice)
    std::function<void(FakeNamespace&)> change;
    std::vector<Child> after; // the children after the refresh, in order
};

// A node model of its own over an in-memory namespace, with the root E:\.
class NodeModelTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeNamespace> ns = std::make_shared<FakeNamespace>();
    ShellNodeModel::Host nobody; // shows nothing, watches nothing
    std::unique_ptr<ShellNodeModel> model;
    std::unique_ptr<TShellNode> root;

    void SetUp() override {
        ns->addDrive('E');
        model = std::make_unique<ShellNodeModel>(ns, nobody);
        root = std::make_unique<TShellNode>(*model);
        model->SetItem(root.get(), model->desktopFolder(), ns->absoluteId("E:\\"), false);
    }
    void TearDown() override {
        root.reset();
        model.reset();
        EXPECT_EQ(ns->malloc().live(), 0u) << "identifier lists not given back";
        EXPECT_EQ(ns->malloc().badFrees(), 0);
    }

    // Every child gets its own caption as its mark; twins are told apart by their place.
    void markChildren() {
        for (int i = 0; i < root->childCount(); ++i) {
            TShellNode* child = root->childNode(i);
            child->setData(0, Qt::UserRole,
                           child->caption() +
                               (child->caption() == "twin" ? QString::number(i) : QString()));
        }
    }
    std::vector<Child> children() const {
        std::vector<Child> out;
        for (int i = 0; i < root->childCount(); ++i) {
            const TShellNode* child = root->childNode(i);
            out.push_back({child->caption().toStdString(),
                           child->data(0, Qt::UserRole).toString().toStdString()});
        }
        return out;
    }
};

void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeMerge : public NodeModelTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(NodeMerge, KeepsUnchangedNodesAndMakesChangedOnesAnew) {
    const MergeCase& c = GetParam();
    for (const std::string& folder : c.before)
        ns->addItem("E:\\", Kind::Folder, folder);
    model->ListChildren(root.get(), ShellNodeModel::ListMode::Full);
    markChildren();

    c.change(*ns);
    model->ListChildren(root.get(), ShellNodeModel::ListMode::Full);

    EXPECT_EQ(children(), c.after);
    EXPECT_EQ(root->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator, !c.after.empty());
}

void nothing(FakeNamespace&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeMerge,
    ::testing::Values(
        MergeCase{"unchanged", {"a", "b", "c"}, nothing, {{"a", "a"}, {"b", "b"}, {"c", "c"}}},
        // The namespace lists the same items in another order: every node is matched.
        MergeCase{"listedInAnotherOrder",
                  {"a", "b", "c"},
                  [](FakeNamespace& n) {
                      n.remove("E:\\a");
                      n.addItem("E:\\", Kind::Folder, "a");
                  },
                  {{"a", "a"}, {"b", "b"}, {"c", "c"}}},
        MergeCase{
            "sortedOnFirstListing", {"c", "a", "b"}, nothing, {{"a", "a"}, {"b", "b"}, {"c", "c"}}},
        // A renamed item has other identifier bytes: its node goes, a new one comes in order.
        MergeCase{"renamed",
                  {"a", "b", "c"},
                  [](FakeNamespace& n) { n.rename("E:\\b", "bb"); },
                  {{"a", "a"}, {"bb", ""}, {"c", "c"}}},
        MergeCase{"vanished",
                  {"a", "b", "c"},
                  [](FakeNamespace& n) { n.remove("E:\\b"); },
                  {{"a", "a"}, {"c", "c"}}},
        MergeCase{"allVanished",
                  {"a", "b"},
                  [](FakeNamespace& n) {
                      n.remove("E:\\a");
                      n.remove("E:\\b");
                  },
                  {}},
        MergeCase{"added",
                  {"b", "d"},
                  [](FakeNamespace& n) {
                      n.addItem("E:\\", Kind::Folder, "a");
                      n.addItem("E:\\", Kind::Folder, "c");
                  },
                  {{"a", ""}, {"b", "b"}, {"c", ""}, {"d", "d"}}},
        // Byte-identical twins are each matched once, in their order.
        MergeCase{"twins",
                  {"twin", "other", "twin"},
                  nothing,
                  {{"other", "other"}, {"twin", "twin1"}, {"twin", "twin2"}}},
        MergeCase{"oneTwinVanished",
                  {"twin", "other", "twin"},
                  [](FakeNamespace& n) { n.remove("E:\\twin"); },
                  {{"other", "other"}, {"twin", "twin1"}}},
        MergeCase{"aThirdTwin",
                  {"twin", "twin"},
                  [](FakeNamespace& n) { n.addItem("E:\\", Kind::Folder, "twin"); },
                  {{"twin", "twin0"}, {"twin", "twin1"}, {"twin", ""}}},
        // A rename and an order change at once: the index takes over from the in-order match.
        MergeCase{"renamedAndReordered",
                  {"a", "b", "c", "d"},
                  [](FakeNamespace& n) {
                      n.rename("E:\\a", "e");
                      n.remove("E:\\c");
                      n.addItem("E:\\", Kind::Folder, "c");
                  },
                  {{"b", "b"}, {"c", "c"}, {"d", "d"}, {"e", ""}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The filters decide which listed items stay; a refused item that had a node loses it.
struct FilterCase {
    const char* name;
    std::function<void(shelltree::ListingRules&)> rules;
    Strings after;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeFilter : public NodeModelTest, public ::testing::WithParamInterface<FilterCase> {};

// What stays, whatever the order of files and folders.
TEST_P(NodeFilter, KeepsWhatTheRulesAllow) {
    ns->makeTree("E:\\", {"keep\\", "skip\\", "a.txt", "b.doc"});
    model->ListChildren(root.get(), ShellNodeModel::ListMode::Full);
    GetParam().rules(model->rules);
    model->ListChildren(root.get(), ShellNodeModel::ListMode::Full);
    Strings captions;
    for (const Child& child : children())
        captions.push_back(child.caption);
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NodeFilter,
    ::testing::Values(FilterCase{"foldersOnly", [](shelltree::ListingRules&) {}, {"keep", "skip"}},
                      FilterCase{"withFiles",
                                 [](shelltree::ListingRules& r) {
                                     r.options = TF_FOLDERS | TF_NONFOLDERS;
                                 },
                                 {"a.txt", "b.doc", "keep", "skip"}},
                      FilterCase{"filesThroughTheMask",
                                 [](shelltree::ListingRules& r) {
                                     r.options = TF_FOLDERS | TF_NONFOLDERS;
                                     r.fileMaskUse = true;
                                     r.masks = {"*.txt"};
                                 },
                                 {"a.txt", "keep", "skip"}},
                      FilterCase{"folderRefusedByItsEvent",
                                 [](shelltree::ListingRules& r) {
                                     r.OnDirAdd = [](const std::string& name, std::uint32_t,
                                                     bool& allow) {
                                         allow = name.find("skip") == std::string::npos;
                                     };
                                 },
                                 {"keep"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

} // namespace
