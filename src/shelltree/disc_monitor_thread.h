#pragma once
#include "platform/waits.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TShellNode;

// What a worker knows of its node: the GUI thread clears node when the node goes, so that a
// refresh still queued for it is skipped. Read and written in the GUI thread only; workers
// merely keep the token alive.
struct TNodeToken {
    TShellNode* node = nullptr;
};

// The worker that watches one folder node's folder (its own entries, not its subfolders) and
// has the GUI thread list the node again after each change. Created suspended, it runs once
// resumed until StopEvent is signalled or the watch cannot be opened (Failed). With
// FreeOnTerminate set it destroys itself when its body returns; otherwise the GUI thread
// destroys it with destroy() / destroyAll(), which end it and wait for it.
class TDiscMonitorThread {
  public:
    // The stack each worker gets: its body needs little, and a folder may hold thousands.
    static constexpr std::size_t StackSize = 64 * 1024;
    // The pause between telling a monitor to stop and waiting for it.
    static constexpr std::uint32_t StopPause = 100;

    TDiscMonitorThread(std::shared_ptr<TNodeToken> node, std::string path, std::uint32_t filter);
    TDiscMonitorThread(const TDiscMonitorThread&) = delete;
    TDiscMonitorThread& operator=(const TDiscMonitorThread&) = delete;

    // Starts the thread of a suspended monitor. A thread that cannot be made ends the monitor
    // at once with Failed set.
    void Resume();
    [[nodiscard]] bool Suspended() const { return m_suspended; }
    [[nodiscard]] bool isFailed() const { return Failed.load(); }

    // GUI thread: the monitor is told to end and will free itself; the caller forgets it.
    void stopAndForget();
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

  private:
    ~TDiscMonitorThread();
    static void* entry(void* self);
    void Execute();
    void finished();
    [[nodiscard]] bool hasFinished() const; // under the hand-over lock

    std::shared_ptr<TNodeToken> m_node;
    bool m_suspended = true;
    bool m_started = false;
    bool m_finished = false;        // guarded by the hand-over lock
    bool m_freeOnTerminate = false; // guarded by the hand-over lock
    int* m_waitGroup = nullptr;     // monitors destroyAll still waits for; same lock
    std::atomic<std::uint32_t> m_openFilter{0};
};
