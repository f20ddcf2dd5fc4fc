// Starting, resuming, stopping and retiring one tree's folder monitors, and their reports'
// way into the tree.
#include "node_monitors.h"

#include "disc_monitor_thread.h"
#include "platform/ascii_text.h"
#include "shell_node.h"
#include "shell_node_model.h"
#include "shell_tree_types.h"

#include <QMetaObject>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <chrono>

namespace shelltree {

namespace {

// The monitors of the nodes a report's refresh drops, ended together once the refresh is
// over: one pause for the refresh, however many child lists it dropped. Process-wide, so that
// a refresh of one tree that drops nodes of another (through an event) waits for nothing
// either. GUI thread only.
struct RetiredInRefresh {
    int depth = 0; // report refreshes under way
    std::vector<TDiscMonitorThread*> monitors;
};
RetiredInRefresh g_retired;

// Held deferred refreshes run a short while at a time, as the hand-over runs them: a refresh
// may wait for monitors.
constexpr auto FlushSlice = std::chrono::milliseconds(20);

} // namespace

NodeMonitors::NodeMonitors(Client& client)
    : m_client(client), m_filter(FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_DIR_NAME) {}

std::shared_ptr<TNodeToken> NodeMonitors::tokenOf(TShellNode& node) {
    if (!node.m_token) {
        node.m_token = std::make_shared<TNodeToken>();
        node.m_token->node = &node;
        node.m_token->monitors = this;
    }
    return node.m_token;
}

// A row drawn or a button read out of a listing starts its monitor without a thread start in
// the middle of a paint.
void NodeMonitors::watch(TShellNode& node) {
    if (node.MonitorStarted || !m_enabled)
        return;
    const std::string path = node.model().pathOf(node.Info.AbsoluteID);
    if (!platform::trimmed(path).empty()) {
        auto* monitor = new TDiscMonitorThread(tokenOf(node), path, m_filter);
        node.Monitor = monitor;
        m_toResume.insert(monitor);
        if (m_listingDepth == 0)
            resumeStarted();
    }
    node.MonitorStarted = true;
}

void NodeMonitors::listingEnds() {
    if (--m_listingDepth == 0 && !m_toResume.empty())
        resumeStarted();
}

void NodeMonitors::resumeStarted() {
    if (m_resumePosted)
        return;
    m_resumePosted = true;
    // A monitor stopped meanwhile has left m_toResume; the timer ends with this object.
    QTimer::singleShot(0, &m_context, [this] {
        m_resumePosted = false;
        const std::vector<TDiscMonitorThread*> monitors(m_toResume.begin(), m_toResume.end());
        m_toResume.clear();
        TDiscMonitorThread::resumeAll(monitors);
    });
}

TDiscMonitorThread* NodeMonitors::takeMonitor(TShellNode& node) {
    TDiscMonitorThread* monitor = nullptr;
    if (node.MonitorStarted && node.Monitor) {
        monitor = node.Monitor;
        m_toResume.erase(monitor);
    }
    node.Monitor = nullptr;
    node.MonitorStarted = false;
    return monitor;
}

void NodeMonitors::stop(TShellNode& node) {
    if (TDiscMonitorThread* monitor = takeMonitor(node))
        destroyHeld({monitor});
}

void NodeMonitors::stopBelow(TShellNode& node) {
    std::vector<TDiscMonitorThread*> running;
    std::vector<TDiscMonitorThread*> failed;
    takeMonitorsBelow(node, running, failed);
    TDiscMonitorThread::stopAndForgetAll(running);
    destroyHeld(failed);
}

void NodeMonitors::renew(TShellNode& node) {
    std::vector<TDiscMonitorThread*> running;
    std::vector<TDiscMonitorThread*> failed;
    if (TDiscMonitorThread* monitor = takeMonitor(node))
        (monitor->isFailed() ? failed : running).push_back(monitor);
    takeMonitorsBelow(node, running, failed);
    TDiscMonitorThread::stopAndForgetAll(running);
    destroyHeld(failed);
}

// Below expanded nodes only: a collapse ended the monitors below a collapsed one already.
void NodeMonitors::takeMonitorsBelow(TShellNode& node, std::vector<TDiscMonitorThread*>& running,
                                     std::vector<TDiscMonitorThread*>& failed) {
    for (int i = 0; i < node.childCount(); ++i) {
        TShellNode& child = *node.childNode(i);
        if (child.MonitorStarted && child.Monitor) {
            TDiscMonitorThread* monitor = takeMonitor(child);
            (monitor->isFailed() ? failed : running).push_back(monitor);
        }
        if (child.isExpanded())
            takeMonitorsBelow(child, running, failed);
    }
}

void NodeMonitors::setFilter(std::uint32_t filter, const QList<QTreeWidgetItem*>& roots) {
    if (filter == m_filter)
        return;
    m_filter = filter;
    std::vector<QTreeWidgetItem*> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        auto* node = static_cast<TShellNode*>(pending.back());
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
        TDiscMonitorThread* monitor = node->Monitor;
        if (!node->MonitorStarted || !monitor || monitor->isFailed() ||
            monitor->WatchFilter.load() == filter)
            continue;
        monitor->WatchFilter = filter;
        if (!monitor->Suspended())
            (void)platform::setEvent(monitor->RestartEvent);
    }
}

void NodeMonitors::retire(const QList<QTreeWidgetItem*>& nodes) {
    std::vector<TDiscMonitorThread*> monitors;
    std::vector<QTreeWidgetItem*> pending(nodes.begin(), nodes.end());
    while (!pending.empty()) {
        auto* node = static_cast<TShellNode*>(pending.back());
        pending.pop_back();
        if (node->m_token)
            node->m_token->node = nullptr; // a refresh still queued for it is skipped
        if (TDiscMonitorThread* monitor = takeMonitor(*node))
            monitors.push_back(monitor);
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
    if (g_retired.depth > 0) {
        // Their tokens are cleared: what they hand over meanwhile touches nothing.
        g_retired.monitors.insert(g_retired.monitors.end(), monitors.begin(), monitors.end());
        return;
    }
    destroyHeld(monitors);
}

void NodeMonitors::endAll(const QList<QTreeWidgetItem*>& roots) {
    ++m_hold; // for good: nothing is refreshed any more
    retire(roots);
}

void NodeMonitors::destroyHeld(const std::vector<TDiscMonitorThread*>& monitors) {
    ++m_hold;
    TDiscMonitorThread::destroyAll(monitors);
    releaseRefreshes();
}

// ---- reports

void NodeMonitors::handOver(const std::shared_ptr<TNodeToken>& token) {
    TShellNode* node = token->node;
    ++m_reports;
    if (!node)
        return;
    if (refreshHeld()) {
        // The tree is in the middle of changing its nodes: the refresh runs once that is over.
        if (std::find(m_deferredRefreshes.begin(), m_deferredRefreshes.end(), token) ==
            m_deferredRefreshes.end())
            m_deferredRefreshes.push_back(token);
        return;
    }
    runRefresh(*node);
}

void NodeMonitors::runRefresh(TShellNode& node) {
    if (!m_enabled)
        return;
    {
        struct Depth {
            Depth() { ++g_retired.depth; }
            ~Depth() { --g_retired.depth; }
        } depth;
        m_client.folderChanged(node);
    }
    if (g_retired.depth > 0 || g_retired.monitors.empty())
        return;
    const std::vector<TDiscMonitorThread*> monitors = std::move(g_retired.monitors);
    g_retired.monitors.clear();
    destroyHeld(monitors);
}

void NodeMonitors::nodesSettled() {
    if (!refreshHeld() && !m_deferredRefreshes.empty())
        releaseRefreshes();
}

void NodeMonitors::releaseRefreshes() {
    if (m_hold > 0)
        --m_hold;
    if (refreshHeld() || m_deferredRefreshes.empty() || m_flushPosted)
        return;
    postFlush();
}

void NodeMonitors::postFlush() {
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        &m_context, [this] { runDeferredRefreshes(); }, Qt::QueuedConnection);
}

void NodeMonitors::runDeferredRefreshes() {
    m_flushPosted = false;
    if (refreshHeld())
        return; // the end of the hold posts the flush again
    auto tokens = std::move(m_deferredRefreshes);
    m_deferredRefreshes.clear();
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (done < tokens.size()) {
        handOver(tokens[done++]);
        if (std::chrono::steady_clock::now() - start > FlushSlice)
            break;
    }
    if (done == tokens.size())
        return;
    // The rest go first next time, each once.
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(done));
    for (auto& token : m_deferredRefreshes)
        if (std::find(tokens.begin(), tokens.end(), token) == tokens.end())
            tokens.push_back(std::move(token));
    m_deferredRefreshes = std::move(tokens);
    if (!m_flushPosted)
        postFlush();
}

} // namespace shelltree
