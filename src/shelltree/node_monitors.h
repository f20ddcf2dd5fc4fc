#pragma once
// The lifecycle of one shell tree's folder monitors: which nodes are watched, when their
// monitors start (resumed together once the listing or the paint under way is over), how they
// end (told and forgotten on a collapse, ended and waited for when their nodes go), and how
// their reports reach the tree (held while the tree changes its nodes, then run once each).
// The worker threads are TDiscMonitorThread's (disc_monitor_thread.h), the hand-over between
// threads MonitorSync's (monitor_sync.h).
#include <QList>
#include <QObject>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class QTreeWidgetItem;
class TDiscMonitorThread;
class TShellNode;
struct TNodeToken;

namespace shelltree {

// The monitors of one tree's nodes. A node is watched while its MonitorStarted is set; its
// Monitor is the thread object (none when its folder has no path). Every monitor handed out
// is ended by stop(), stopBelow(), retire() or endAll(); once a node is retired, nothing its
// monitor reports touches it. GUI thread only.
class NodeMonitors {
  public:
    // What the monitors ask of the tree whose nodes they watch.
    class Client {
      public:
        virtual ~Client() = default;
        // The tree is in the middle of changing its nodes: reports wait until nodesSettled().
        [[nodiscard]] virtual bool nodesChanging() const = 0;
        // node's folder changed: the tree lists the node again (showing no window).
        virtual void folderChanged(TShellNode& node) = 0;
    };

    explicit NodeMonitors(Client& client);
    NodeMonitors(const NodeMonitors&) = delete;
    NodeMonitors& operator=(const NodeMonitors&) = delete;

    // On: watch() starts monitors and reports refresh their nodes. Off: nothing starts and
    // reports refresh nothing; monitors already running go on.
    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    // The FILE_NOTIFY_CHANGE_* bits of the watches. A new filter reopens the running watches
    // of the nodes below roots (the roots included).
    [[nodiscard]] std::uint32_t filter() const { return m_filter; }
    void setFilter(std::uint32_t filter, const QList<QTreeWidgetItem*>& roots);

    // The tree tells: node's folder is watched from now on. Its monitor runs once the
    // outermost listing has ended and the event loop has turned, with the others started
    // meanwhile, so that no thread starts in the middle of a listing or a paint.
    void watch(TShellNode& node);
    // node goes on its own: its monitor ends, and is waited for.
    void stop(TShellNode& node);
    // node has collapsed: the monitors of the nodes below it end, its own stays. The running
    // ones are told and forgotten; those that had failed are ended together, after one pause.
    void stopBelow(TShellNode& node);
    // node's folder shows another file system now (a volume came to its letter, or was mounted
    // on the folder the letter stands for, or went from it): its watch, and those below it,
    // watch what is no longer there. They end without being waited for; the next listing of
    // node watches its folder anew.
    void renew(TShellNode& node);
    // These nodes, and all below them, are about to be deleted: their monitors end, and what
    // those hand over meanwhile touches nothing. Within a report's refresh, they end together
    // once the refresh is over.
    void retire(const QList<QTreeWidgetItem*>& nodes);
    // The tree goes: no report refreshes anything any more, and the monitors of these nodes
    // and all below them end.
    void endAll(const QList<QTreeWidgetItem*>& roots);

    // A listing begins / ends; listings nest.
    void listingBegins() { ++m_listingDepth; }
    void listingEnds();
    // The tree has finished changing its nodes: reports held meanwhile run.
    void nodesSettled();

    // The monitor side (disc_monitor_thread.cpp): a report of token's monitor, in the GUI
    // thread. Its node is listed again, now or once the tree's nodes have settled.
    void handOver(const std::shared_ptr<TNodeToken>& token);
    // Reports handed over so far, whatever they did (tests).
    [[nodiscard]] int reports() const { return m_reports; }

  private:
    std::shared_ptr<TNodeToken> tokenOf(TShellNode& node);
    void resumeStarted();
    // The monitor node holds leaves it (and the list of those to resume).
    TDiscMonitorThread* takeMonitor(TShellNode& node);
    void takeMonitorsBelow(TShellNode& node, std::vector<TDiscMonitorThread*>& running,
                           std::vector<TDiscMonitorThread*>& failed);
    void runRefresh(TShellNode& node);
    // Ends monitors and waits for them; reports that arrive meanwhile wait.
    void destroyHeld(const std::vector<TDiscMonitorThread*>& monitors);
    [[nodiscard]] bool refreshHeld() const { return m_hold > 0 || m_client.nodesChanging(); }
    void releaseRefreshes();
    void postFlush();
    void runDeferredRefreshes();

    Client& m_client;
    bool m_enabled = true;
    std::uint32_t m_filter;
    // Monitors started during a listing, or when rows are drawn: they are resumed once the
    // outermost listing has ended and the GUI thread has shown it (the next turn of the event
    // loop), so that threads starting do not compete with what the user waits for.
    int m_listingDepth = 0;
    std::unordered_set<TDiscMonitorThread*> m_toResume;
    bool m_resumePosted = false;
    int m_hold = 0; // waits for monitors under way: their refreshes must wait
    std::vector<std::shared_ptr<TNodeToken>> m_deferredRefreshes;
    bool m_flushPosted = false;
    int m_reports = 0;
    // The context of the posted resumes and flushes: they end with this object.
    QObject m_context;
};

} // namespace shelltree
