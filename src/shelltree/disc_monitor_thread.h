#pragma once
// One folder monitor: the worker that watches a node's folder, its start by the process's
// starter thread (monitor_starter.h) and its end. Which nodes are watched, and when, is
// NodeMonitors' (node_monitors.h).
#include "platform/waits.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TShellNode;
namespace shelltree {
class NodeMonitors;
}

// What a worker knows of its node: the GUI thread clears node when the node goes, so that a
// refresh still queued for it is skipped; while node is set, monitors is the lifecycle its
// reports go to. Read and written in the GUI thread only; workers merely keep the token alive.
struct TNodeToken {
    TShellNode* node = nullptr;
    shelltree::NodeMonitors* monitors = nullptr;
};

// The worker that watches one folder node's folder (its own entries, not its subfolders) and
// has the GUI thread list the node again after each change. Created suspended, it runs once
// resumed until StopEvent is signalled or the watch cannot be opened (Failed). With
// FreeOnTerminate set it destroys itself when its body returns; otherwise the GUI thread
// destroys it with destroy() / destroyAll(), which end it and wait for it.
// The GUI thread neither makes the threads nor wakes the ones that end: one process-wide
// starter thread does both, in the order asked. A monitor stopped before its thread was made
// never gets one, and never watches.
class TDiscMonitorThread {
  public:
    // The stack each worker gets: its body needs little, and a folder may hold thousands.
    static constexpr std::size_t StackSize = 32 * 1024;
    // The rest after a wait that failed, in which the stop is looked for, before waiting again.
    static constexpr std::uint32_t FailedWaitRest = 10;
    // The pause between telling a monitor to stop and waiting for it.
    static constexpr std::uint32_t StopPause = 100;

    TDiscMonitorThread(std::shared_ptr<TNodeToken> node, std::string path, std::uint32_t filter);
    TDiscMonitorThread(const TDiscMonitorThread&) = delete;
    TDiscMonitorThread& operator=(const TDiscMonitorThread&) = delete;

    // Has the thread of a suspended monitor started (by the starter, soon). A thread that cannot
    // be made ends the monitor with Failed set. resumeAll resumes several in one step.
    void Resume();
    static void resumeAll(const std::vector<TDiscMonitorThread*>& monitors);
    [[nodiscard]] bool Suspended() const { return m_suspended; }
    [[nodiscard]] bool isFailed() const { return Failed.load(); }

    // GUI thread: the monitor is told to end and will free itself; the caller forgets it.
    void stopAndForget();
    static void stopAndForgetAll(const std::vector<TDiscMonitorThread*>& monitors);
    // GUI thread: StopEvent signalled, the pause, then the wait for the thread (queued
    // refreshes run meanwhile), then the object is freed. destroyAll signals every monitor
    // before one pause and one wait for all of them.
    static void destroy(TDiscMonitorThread* monitor);
    static void destroyAll(const std::vector<TDiscMonitorThread*>& monitors);

    // GUI thread: the node this monitor watches, or nullptr once the node is gone.
    [[nodiscard]] TShellNode* WatchNode() const { return m_node->node; }

    const std::string WatchPath;
    std::atomic<std::uint32_t> WatchFilter;
    const platform::Handle StopEvent;
    const platform::Handle RestartEvent;
    std::atomic<bool> Failed{false};

    // The filter of the watch the worker has open now (0: none yet or none), for tests.
    [[nodiscard]] std::uint32_t openFilter() const { return m_openFilter.load(); }
    // Monitor objects that exist, and worker threads still running, in the process.
    [[nodiscard]] static int liveObjects();
    [[nodiscard]] static int runningThreads();
    // Refreshes that found their node gone and touched nothing (GUI thread).
    [[nodiscard]] static int skippedRefreshes();
    // While held, resumed monitors get no thread yet (tests).
    static void holdStarts(bool held);

  private:
    class Starter;
    // Waiting: resumed, on the starter's list; Started: off it (with a thread, or cancelled).
    enum class State { Suspended, Waiting, Started };
    // Bits of m_end. A worker ends without taking any lock, so that thousands of them ending at
    // once never queue at one: the bits meet in one atomic word instead.
    static constexpr unsigned Ended = 1;           // the body has returned (or never will run)
    static constexpr unsigned FreeOnTerminate = 2; // the worker frees the object as it ends
    static constexpr unsigned Awaited = 4;         // destroyAll counts it in m_waitGroup

    ~TDiscMonitorThread();
    void Execute();
    void finished();
    // Under the hand-over lock: a monitor still Waiting leaves the starter's list, ended.
    [[nodiscard]] bool cancelStart();

    std::shared_ptr<TNodeToken> m_node;
    bool m_suspended = true; // GUI thread only
    // Guarded by the hand-over lock (MonitorSync): the GUI thread and the starter.
    State m_state = State::Suspended;
    TDiscMonitorThread* m_prevWaiting = nullptr; // the starter's list
    TDiscMonitorThread* m_nextWaiting = nullptr;
    std::atomic<unsigned> m_end{0};
    std::atomic<int>* m_waitGroup = nullptr; // written before Awaited is set
    std::atomic<std::uint32_t> m_openFilter{0};
};
