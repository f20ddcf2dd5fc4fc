// The folder monitors' lifecycle on a node model without a shell tree: a plain host hands the
// model's requests to NodeMonitors, and a plain client records which nodes it was told to list
// again. The nodes stand in an item view that is never shown, which keeps their expansion.
#include "fake_namespace.h"
#include "shelltree/disc_monitor_thread.h"
#include "shelltree/node_monitors.h"
#include "shelltree/shell_node.h"
#include "shelltree/shell_node_model.h"
#include "test_support/temp_drives.h"

#include <QApplication>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using shelltree::NodeMonitors;
using shelltree::ShellNodeModel;
using Names = std::set<std::string>;

namespace {

// Lets the GUI thread run until cond holds; false after ten seconds.
bool waitUntil(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The model's host and the monitors' client in one: what a tree does, without a tree.
class Watcher : public ShellNodeModel::Host, public NodeMonitors::Client {
  public:
    NodeMonitors monitors{*this};
    bool changing = false;                  // the "tree" is changing its nodes
    std::vector<const TShellNode*> changed; // the nodes it was told to list again
    std::function<void(TShellNode&)> onChange;

    void listingBegins() override { monitors.listingBegins(); }
    void listingEnds() override { monitors.listingEnds(); }
    void watch(TShellNode& node) override { monitors.watch(node); }
    void retireNodes(const QList<QTreeWidgetItem*>& nodes) override { monitors.retire(nodes); }
    void nodeDestroyed(TShellNode& node) override { monitors.stop(node); }
    [[nodiscard]] bool nodesChanging() const override { return changing; }
    void folderChanged(TShellNode& node) override {
        if (onChange)
            onChange(node);
        changed.push_back(&node);
    }
};

} // namespace

class NodeMonitorsTest : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    std::shared_ptr<fakeshell::FakeNamespace> ns = std::make_shared<fakeshell::FakeNamespace>();
    Watcher watcher;
    std::unique_ptr<ShellNodeModel> model;
    std::unique_ptr<QTreeWidget> view; // never shown
    TShellNode* root = nullptr;

    void SetUp() override {
        drives.addDrive('E');
        ns->addDrive('E');
        model = std::make_unique<ShellNodeModel>(ns, watcher);
        view = std::make_unique<QTreeWidget>();
        root = new TShellNode(*model);
        view->addTopLevelItem(root);
        model->SetItem(root, model->desktopFolder(), ns->absoluteId("E:\\"), false);
    }
    void TearDown() override {
        watcher.monitors.endAll({root});
        view.reset();
        model.reset();
        EXPECT_EQ(TDiscMonitorThread::liveObjects(), 0);
        TDiscMonitorThread::holdStarts(false);
        EXPECT_TRUE(waitUntil([] { return TDiscMonitorThread::runningThreads() == 0; }));
        EXPECT_EQ(ns->malloc().live(), 0u) << "identifier lists not given back";
    }

    // Folders in the namespace and on disk alike.
    void make(const std::vector<std::string>& entries) {
        ns->makeTree("E:\\", entries);
        drives.makeTree("E:\\", entries);
    }
    // The node at a path of captions below the root ("a/b"); the root for "".
    TShellNode* node(const std::string& path) const {
        TShellNode* at = root;
        std::size_t from = 0;
        while (at && from < path.size()) {
            const std::size_t cut = std::min(path.find('/', from), path.size());
            const QString caption = QString::fromStdString(path.substr(from, cut - from));
            TShellNode* found = nullptr;
            for (int i = 0; i < at->childCount() && !found; ++i)
                if (at->childNode(i)->caption() == caption)
                    found = at->childNode(i);
            at = found;
            from = cut + 1;
        }
        EXPECT_NE(at, nullptr) << path;
        return at;
    }
    // The nodes watched now, by their paths.
    Names watched() const {
        Names names;
        const std::function<void(const TShellNode*, const std::string&)> walk =
            [&](const TShellNode* at, const std::string& path) {
                if (at->MonitorStarted)
                    names.insert(path);
                for (int i = 0; i < at->childCount(); ++i) {
                    const TShellNode* child = at->childNode(i);
                    const std::string name = child->caption().toStdString();
                    walk(child, path.empty() ? name : path + "/" + name);
                }
            };
        walk(root, "");
        return names;
    }
};

// What a collapse ends: the monitors below the collapsed node, down through the expanded
// nodes, and no other.
struct StopBelowCase {
    const char* name;
    const char* collapsed;
    Names stillWatched;
};
void PrintTo(const StopBelowCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeMonitorsStopBelow : public NodeMonitorsTest,
                              public ::testing::WithParamInterface<StopBelowCase> {};

TEST_P(NodeMonitorsStopBelow, EndsExactlyTheMonitorsBelowTheCollapsedNode) {
    make({"a\\", "a\\b\\", "a\\b\\c\\", "a\\d\\", "e\\"});
    TDiscMonitorThread::holdStarts(true); // no threads: a stopped monitor is gone at once
    model->ListChildren(root, ShellNodeModel::ListMode::Full);
    model->ListChildren(node("a"), ShellNodeModel::ListMode::Full);
    model->ListChildren(node("a/b"), ShellNodeModel::ListMode::Full);
    root->setExpanded(true);
    node("a")->setExpanded(true);
    node("a/b")->setExpanded(true);
    for (const char* path : {"", "a", "a/b", "a/b/c", "a/d", "e"})
        watcher.watch(*node(path));
    ASSERT_EQ(watched(), (Names{"", "a", "a/b", "a/b/c", "a/d", "e"}));
    QApplication::processEvents(); // resumed: on the starter's list, without a thread

    TShellNode* collapsed = node(GetParam().collapsed);
    collapsed->setExpanded(false);
    watcher.monitors.stopBelow(*collapsed);
    EXPECT_EQ(watched(), GetParam().stillWatched);
    EXPECT_EQ(TDiscMonitorThread::liveObjects(), static_cast<int>(GetParam().stillWatched.size()));
    for (const std::string& path : GetParam().stillWatched)
        EXPECT_NE(node(path)->Monitor, nullptr) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Collapses, NodeMonitorsStopBelow,
    ::testing::Values(StopBelowCase{"Parent", "a", {"", "a", "e"}}, StopBelowCase{"Root", "", {""}},
                      StopBelowCase{"Leaf", "a/b/c", {"", "a", "a/b", "a/b/c", "a/d", "e"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A monitor started during a listing gets its thread only after the listing, on the next turn
// of the event loop; one stopped before then never gets one.
TEST_F(NodeMonitorsTest, MonitorsStartedInAListingResumeAfterItAndStoppedOnesNever) {
    make({"a\\", "b\\"});
    TDiscMonitorThread::holdStarts(true);
    model->ListChildren(root, ShellNodeModel::ListMode::Full);
    QApplication::processEvents();
    watcher.listingBegins();
    watcher.watch(*node("a"));
    watcher.watch(*node("b"));
    QApplication::processEvents();
    EXPECT_TRUE(node("a")->Monitor->Suspended());
    watcher.monitors.stop(*node("b"));
    watcher.listingEnds();
    EXPECT_TRUE(node("a")->Monitor->Suspended()); // not in the middle of what ended the listing
    QApplication::processEvents();
    EXPECT_FALSE(node("a")->Monitor->Suspended());
    EXPECT_EQ(node("b")->Monitor, nullptr);
    EXPECT_EQ(TDiscMonitorThread::liveObjects(), 2); // the root's and a's
}

// A report that arrives while the tree changes its nodes waits, and runs once when the nodes
// have settled: never in the middle of a change.
TEST_F(NodeMonitorsTest, ReportsWhileTheNodesChangeRunOnceAfterward) {
    make({"a\\"});
    model->ListChildren(root, ShellNodeModel::ListMode::Full); // watches the root
    ASSERT_TRUE(waitUntil([&] { return root->Monitor && root->Monitor->openFilter() != 0; }));

    watcher.changing = true;
    make({"b\\", "c\\"});
    ASSERT_TRUE(waitUntil([&] { return watcher.monitors.reports() > 0; }));
    QApplication::processEvents();
    EXPECT_TRUE(watcher.changed.empty());

    watcher.changing = false;
    watcher.monitors.nodesSettled();
    ASSERT_TRUE(waitUntil([&] { return !watcher.changed.empty(); }));
    EXPECT_EQ(watcher.changed.front(), root);
    EXPECT_EQ(watcher.changed.size(), 1u);
}

// A report's refresh that drops nodes ends their monitors together once it is over, not one
// by one in its middle, and none is left behind.
TEST_F(NodeMonitorsTest, MonitorsOfNodesDroppedByAReportEndOnceItIsOver) {
    make({"a\\", "b\\"});
    model->ListChildren(root, ShellNodeModel::ListMode::Full); // watches the root
    watcher.watch(*node("a"));
    for (const char* path : {"", "a"})
        ASSERT_TRUE(waitUntil([&] { return node(path)->Monitor->openFilter() != 0; })) << path;

    int liveInRefresh = -1;
    watcher.onChange = [&](TShellNode& changed) {
        model->RefreshNode(&changed, false);
        liveInRefresh = TDiscMonitorThread::liveObjects();
    };
    ns->remove("E:\\a"); // gone from the next listing
    make({"c\\"});       // what the root's monitor reports
    ASSERT_TRUE(waitUntil([&] { return !watcher.changed.empty(); }));
    EXPECT_EQ(liveInRefresh, 2); // the root's and the dropped a's
    EXPECT_EQ(TDiscMonitorThread::liveObjects(), 1);
    EXPECT_EQ(watched(), Names{""});
}
