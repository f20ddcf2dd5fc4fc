// The folder monitors on real folders: the fake namespace names TempDrives folders, so that
// each monitor watches a real folder and a change on disk makes the tree list its node again.
#include "shell_tree_fixture.h"
#include "shelltree/disc_monitor_thread.h"
#include "shelltree/monitor_sync.h"
#include "test_support/temp_drives.h"

#include "platform/change_notification.h"

#include <QApplication>
#include <QVariant>

#include <sys/inotify.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using Strings = std::vector<std::string>;

namespace {

// Lets the GUI thread run (and monitors report) until cond holds; false after ten seconds.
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

// The same without letting the GUI thread run: whatever a monitor hands over stays queued.
bool waitWithoutEvents(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

class ShellTreeMonitorTest : public ShellTreeTest {
  protected:
    testsupport::TempDrives drives;

    void SetUp() override {
        ShellTreeTest::SetUp();
        drives.addDrive('E');
    }
    void TearDown() override {
        ShellTreeTest::TearDown();
        platform::setAddWatchFunction({});
        EXPECT_TRUE(waitUntil([] { return TDiscMonitorThread::runningThreads() == 0; }));
    }

    // Folders in the namespace and on disk alike.
    void make(const std::vector<std::string>& entries, const std::string& folder = "E:\\") {
        ns->makeTree(folder, entries);
        drives.makeTree(folder, entries);
    }
    // Waits until the node's monitor has its watch open (a change before would go unseen).
    bool watching(TShellNode* n, std::uint32_t filter = 6) {
        return waitUntil([&] { return n->Monitor && n->Monitor->openFilter() == filter; });
    }
    // Shows the tree and draws it, as the user sees it: every row fits, so every row's expand
    // button is worked out, and every childless node's own monitor starts.
    void drawn() {
        tree->resize(300, 400);
        tree->show();
        (void)tree->grab();
    }
    // Nodes whose monitor thread exists.
    int monitored() const {
        int count = 0;
        for (QTreeWidgetItemIterator it(tree.get()); *it; ++it)
            count += static_cast<TShellNode*>(*it)->Monitor ? 1 : 0;
        return count;
    }
};

TEST_F(ShellTreeMonitorTest, NewSubfolderShowsUpInPlaceAndTheRestStays) {
    make({"a\\", "a\\x\\", "c\\", "c\\z\\", "m\\"});
    rootedAt("E:\\");
    node("a")->setExpanded(true);
    node("c")->setExpanded(true);
    TShellNode* z = node("c/z");
    tree->setSelected(z);
    node("a")->setData(0, Qt::UserRole, QString("kept"));
    ASSERT_TRUE(watching(tree->rootNode()));

    make({"b\\"});
    ASSERT_TRUE(waitUntil([&] { return captions(tree->rootNode()).size() == 4; }));
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "b", "c", "m"}));
    EXPECT_TRUE(node("a")->isExpanded());
    EXPECT_TRUE(node("c")->isExpanded());
    EXPECT_EQ(node("a")->data(0, Qt::UserRole).toString(), "kept");
    EXPECT_EQ(tree->Selected(), z);
}

TEST_F(ShellTreeMonitorTest, FirstSubfolderOfAChildlessNodeGivesItAnExpandButton) {
    make({"m\\"});
    rootedAt("E:\\");
    TShellNode* m = node("m");
    EXPECT_FALSE(m->hasChildren());
    ASSERT_TRUE(watching(m)); // a childless folder is watched for its first subfolder

    make({"m\\new\\"});
    EXPECT_TRUE(waitUntil([&] { return m->hasChildren(); }));
}

TEST_F(ShellTreeMonitorTest, CollapseEndsTheDescendantsMonitorsAndKeepsItsOwn) {
    make({"a\\", "a\\b\\", "a\\b\\c\\", "a\\d\\"});
    rootedAt("E:\\");
    TShellNode* a = node("a");
    a->setExpanded(true);
    node("a/b")->setExpanded(true);
    drawn();
    ASSERT_NE(a->Monitor, nullptr);
    ASSERT_NE(node("a/b")->Monitor, nullptr);
    ASSERT_NE(node("a/b/c")->Monitor, nullptr);
    ASSERT_NE(node("a/d")->Monitor, nullptr);

    a->setExpanded(false);
    EXPECT_NE(a->Monitor, nullptr);
    for (const char* below : {"a/b", "a/b/c", "a/d"}) {
        EXPECT_EQ(node(below)->Monitor, nullptr) << below;
        EXPECT_FALSE(node(below)->MonitorStarted) << below;
    }
    // The stopped threads end and free themselves.
    EXPECT_TRUE(waitUntil([&] { return TDiscMonitorThread::liveObjects() == monitored(); }));

    // Listed again: the childless child is watched again, the one with subfolders is not yet.
    a->setExpanded(true);
    drawn();
    EXPECT_NE(node("a/d")->Monitor, nullptr);
    EXPECT_EQ(node("a/b")->Monitor, nullptr);
}

TEST_F(ShellTreeMonitorTest, WithoutUpdAutoThreadNoneStartsAndReportsRefreshNothing) {
    make({"a\\", "m\\"});
    rootedAt("E:\\", [](TShellTree& t) { t.setUpdAutoThread(false); });
    drawn();
    EXPECT_FALSE(node("m")->hasChildrenPending());
    EXPECT_EQ(monitored(), 0);
    EXPECT_FALSE(node("m")->MonitorStarted);
    EXPECT_EQ(TDiscMonitorThread::liveObjects(), 0);

    // Monitors started while it was on keep running, but their reports change nothing.
    tree->setUpdAutoThread(true);
    tree->RefreshTree();
    ASSERT_TRUE(watching(tree->rootNode()));
    tree->setUpdAutoThread(false);
    make({"b\\"});
    ASSERT_TRUE(waitUntil([&] { return tree->monitorReports() > 0; }));
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a", "m"}));
}

TEST_F(ShellTreeMonitorTest, OptionsChangeReopensRunningWatchesWithFilter7) {
    make({"a\\", "a\\x\\", "m\\"});
    rootedAt("E:\\");
    node("a")->setExpanded(true);
    ASSERT_TRUE(watching(node("a")));

    tree->setOptions(TF_FOLDERS | TF_NONFOLDERS);
    EXPECT_EQ(tree->notifyFilter(), 7u);
    ASSERT_TRUE(waitUntil([&] {
        for (QTreeWidgetItemIterator it(tree.get()); *it; ++it) {
            auto* n = static_cast<TShellNode*>(*it);
            if (n->Monitor && !n->Monitor->isFailed() && n->Monitor->openFilter() != 7)
                return false;
        }
        return true;
    }));
    // A file name change is reported now.
    make({"a\\f.txt"});
    EXPECT_TRUE(waitUntil([&] {
        return captions(node("a")) == Strings{"x", "f.txt"};
    })) << captions(node("a")).size();
}

TEST_F(ShellTreeMonitorTest, RefreshStillQueuedForADeletedNodeIsSkipped) {
    make({"a\\", "m\\"});
    rootedAt("E:\\");
    TShellNode* m = node("m");
    drawn();
    ASSERT_TRUE(watching(m));
    const int skipped = TDiscMonitorThread::skippedRefreshes();
    const int enumerations = ns->calls.enumerations;

    // m's monitor reports and waits for the GUI thread, which has not run it yet...
    make({"m\\new\\"});
    ASSERT_TRUE(
        waitWithoutEvents([] { return shelltree::MonitorSync::instance().pendingCount() > 0; }));
    // ...when a listing drops m: its destruction waits for the monitor and skips the refresh.
    ns->remove("E:\\m");
    tree->RefreshNode(tree->rootNode(), false);
    EXPECT_EQ(captions(tree->rootNode()), (Strings{"a"}));
    EXPECT_EQ(TDiscMonitorThread::skippedRefreshes(), skipped + 1);
    EXPECT_EQ(ns->calls.enumerations, enumerations + 1); // only the root's listing
    EXPECT_EQ(shelltree::MonitorSync::instance().pendingCount(), 0u);
}

TEST_F(ShellTreeMonitorTest, WatchLimitEndsTheRestAsFailedAndNothingElseBreaks) {
    make({"a\\", "b\\", "c\\", "d\\"});
    // Workers may still open watches after this body has returned: the count outlives it.
    // Workers add their watches at the same time: the first two get one.
    auto given = std::make_shared<std::atomic<int>>(0);
    platform::setAddWatchFunction([given](int fd, const std::string& path, std::uint32_t mask) {
        if (given->fetch_add(1) >= 2) {
            errno = ENOSPC;
            return -1;
        }
        return inotify_add_watch(fd, path.c_str(), mask);
    });
    rootedAt("E:\\");
    drawn();
    ASSERT_TRUE(waitUntil([&] {
        int settled = 0;
        for (QTreeWidgetItemIterator it(tree.get()); *it; ++it) {
            auto* n = static_cast<TShellNode*>(*it);
            settled += n->Monitor && (n->Monitor->isFailed() || n->Monitor->openFilter()) ? 1 : 0;
        }
        return settled == 5;
    }));
    int failed = 0;
    for (QTreeWidgetItemIterator it(tree.get()); *it; ++it)
        failed += static_cast<TShellNode*>(*it)->Monitor->isFailed() ? 1 : 0;
    EXPECT_EQ(failed, 3);
    // The tree goes on: listings, collapses and the deletion of failed monitors.
    make({"e\\"});
    tree->RefreshTree();
    EXPECT_EQ(captions(tree->rootNode()).size(), 5u);
    tree->rootNode()->setExpanded(false);
    tree->rootNode()->setExpanded(true);
}

// Monitors are started by a thread of their own after the listing: one stopped before its
// thread was made (by a collapse or by the tree's deletion) must never open a watch.
TEST_F(ShellTreeMonitorTest, MonitorsStoppedBeforeTheirThreadStartedNeverWatch) {
    make({"a\\", "a\\x\\", "a\\y\\", "m\\"});
    auto adds = std::make_shared<std::atomic<int>>(0);
    platform::setAddWatchFunction([adds](int fd, const std::string& path, std::uint32_t mask) {
        ++*adds;
        return inotify_add_watch(fd, path.c_str(), mask);
    });
    TDiscMonitorThread::holdStarts(true);
    rootedAt("E:\\");
    node("a")->setExpanded(true);
    drawn();
    ASSERT_NE(node("a/x")->Monitor, nullptr);
    QApplication::processEvents(); // the listings' monitors go to the starter
    ASSERT_FALSE(node("a/x")->Monitor->Suspended());
    node("a")->setExpanded(false); // a/x and a/y: gone at once, nothing to wait for
    EXPECT_EQ(TDiscMonitorThread::liveObjects(), monitored());
    tree.reset(); // the root, a and m
    EXPECT_EQ(TDiscMonitorThread::liveObjects(), 0);
    EXPECT_EQ(TDiscMonitorThread::runningThreads(), 0);
    TDiscMonitorThread::holdStarts(false);

    // Monitors start in order: once a later one watches, none of the stopped ones ever will.
    rootedAt("E:\\");
    drawn();
    ASSERT_TRUE(watching(node("m")));
    EXPECT_TRUE(waitUntil([&] { return *adds == monitored(); })) << *adds;
}

// The reader removes the watches of ended monitors in batches: once a deleted tree's monitors
// are gone, so are their watches in the kernel.
TEST_F(ShellTreeMonitorTest, ADeletedTreeLeavesNoWatchBehind) {
    make({"a\\", "b\\", "c\\"});
    const auto settled = [] {
        const auto figures = platform::changeNotificationFigures();
        return figures.kernelWatches == figures.watches;
    };
    ASSERT_TRUE(waitWithoutEvents(settled));
    const std::size_t before = platform::changeNotificationFigures().kernelWatches;
    rootedAt("E:\\");
    drawn();
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(watching(node(name))) << name;
    ASSERT_TRUE(watching(tree->rootNode()));
    EXPECT_EQ(platform::changeNotificationFigures().kernelWatches, before + 4);

    tree.reset();
    EXPECT_EQ(platform::changeNotificationFigures().watches, before);
    EXPECT_TRUE(waitWithoutEvents(settled));
    EXPECT_EQ(platform::changeNotificationFigures().kernelWatches, before);
}

// A listing leaves a childless-looking child's expand button to be worked out when the user
// first sees it; its own monitor starts then, not before, and keeps the button right after.
namespace {

struct SightCase {
    const char* name;
    void (*see)(ShellTreeMonitorTest& test, TShellNode* node);
};

} // namespace

class ChildlessMonitorOnSight : public ShellTreeMonitorTest,
                                public ::testing::WithParamInterface<SightCase> {
  public:
    using ShellTreeMonitorTest::drawn;
};

TEST_P(ChildlessMonitorOnSight, StartsWhenTheButtonIsWorkedOutAndReportsTheFirstSubfolder) {
    make({"m\\", "n\\"});
    rootedAt("E:\\");
    TShellNode* m = node("m");
    ASSERT_TRUE(m->hasChildrenPending());
    QApplication::processEvents();
    EXPECT_FALSE(m->MonitorStarted);
    EXPECT_EQ(m->Monitor, nullptr);

    GetParam().see(*this, m);
    EXPECT_FALSE(m->hasChildrenPending());
    EXPECT_TRUE(m->MonitorStarted);
    ASSERT_TRUE(watching(m)); // resumed without a listing that ends
    EXPECT_EQ(m->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

    const int reports = tree->monitorReports();
    make({"m\\new\\"});
    ASSERT_TRUE(
        waitUntil([&] { return m->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator; }));
    EXPECT_GT(tree->monitorReports(), reports);
    EXPECT_EQ(captions(m), Strings{"new"});
}

INSTANTIATE_TEST_SUITE_P(
    ShellTree, ChildlessMonitorOnSight,
    ::testing::Values(
        SightCase{"RowDrawn",
                  [](ShellTreeMonitorTest& test, TShellNode*) {
                      static_cast<ChildlessMonitorOnSight&>(test).drawn();
                  }},
        SightCase{"ButtonRead",
                  [](ShellTreeMonitorTest&, TShellNode* n) { EXPECT_FALSE(n->hasChildren()); }},
        SightCase{"Expanded", [](ShellTreeMonitorTest&, TShellNode* n) { n->setExpanded(true); }}),
    [](const auto& p) { return std::string(p.param.name); });

// The button of a row nobody has seen is read from the disk when the row is drawn: a first
// subfolder made before then shows without a monitor having watched for it.
TEST_F(ShellTreeMonitorTest, SubfolderMadeBeforeTheRowIsDrawnShowsWhenDrawn) {
    make({"m\\", "n\\"});
    rootedAt("E:\\");
    ASSERT_TRUE(node("m")->hasChildrenPending());
    make({"m\\early\\"});
    drawn();
    TShellNode* m = node("m");
    EXPECT_FALSE(m->hasChildrenPending());
    EXPECT_EQ(m->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_FALSE(m->MonitorStarted); // it has a subfolder: watched once listed
    EXPECT_TRUE(node("n")->MonitorStarted);
}

// Rows that were never shown start nothing: not when their parent is refreshed, nor when it
// collapses, nor when their button is read below the collapsed parent afterwards.
TEST_F(ShellTreeMonitorTest, ChildrenOfAParentCollapsedBeforeTheyWereDrawnStartNothing) {
    make({"a\\", "a\\x\\", "a\\y\\"});
    rootedAt("E:\\");
    TShellNode* a = node("a");
    a->setExpanded(true);
    tree->RefreshNode(a, false);
    for (const char* below : {"a/x", "a/y"}) {
        EXPECT_TRUE(node(below)->hasChildrenPending()) << below;
        EXPECT_FALSE(node(below)->MonitorStarted) << below;
    }
    a->setExpanded(false);
    drawn();
    EXPECT_FALSE(node("a/x")->hasChildren());
    QApplication::processEvents();
    for (const char* below : {"a/x", "a/y"})
        EXPECT_FALSE(node(below)->MonitorStarted) << below;
    EXPECT_EQ(monitored(), 2); // the root and a, both listed
    EXPECT_EQ(TDiscMonitorThread::liveObjects(), 2);

    // Expanded and drawn again: now they are watched.
    a->setExpanded(true);
    drawn();
    for (const char* below : {"a/x", "a/y"})
        EXPECT_TRUE(watching(node(below))) << below;
}
