#pragma once
// The folder monitors' starter; used by disc_monitor_thread.cpp only.
#include "disc_monitor_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <vector>

// The process's one starter thread. It gives the resumed monitors their threads, one after the
// other in the order they were resumed, and signals the stop events of monitors that are told
// to end, so that the GUI thread pays neither a thread start per monitor nor a wake per ending
// worker. A thread whose monitor has ended waits in a pool for the next monitor instead of
// ending itself (ending thousands of threads at once is what would make deleting a big tree
// slow); threads left idle for a while end in the background.
// Its list and the monitors' states are guarded by the hand-over lock (MonitorSync::lock()), so
// that a monitor stopped while still on the list simply leaves it. Made by the first use; never
// destroyed (like the hand-over, it may be busy while the program shuts down).
class TDiscMonitorThread::Starter {
  public:
    static Starter& instance();

    // Under the hand-over lock: the monitor joins the list / leaves it unstarted.
    void append(TDiscMonitorThread* monitor);
    void remove(TDiscMonitorThread* monitor);
    // Under the hand-over lock: the starter sets these events, all in one step.
    void signal(std::vector<platform::Handle> events);
    // Under the hand-over lock: while held, the monitors on the list wait there (tests).
    void hold(bool held);

    struct Worker;

  private:
    Starter();
    void run();
    // A thread for the monitor: an idle one of the pool, else a new one.
    void start(TDiscMonitorThread* monitor);
    static void* workerMain(void* worker);
    // Threads whose monitor has ended join this stack without a lock (a push), so that
    // thousands ending at once never queue; the starter takes it whole.
    static std::atomic<Worker*>& idleWorkers();
    void endIdleWorkers();

    std::condition_variable m_work;
    TDiscMonitorThread* m_first = nullptr;
    TDiscMonitorThread* m_last = nullptr;
    std::vector<platform::Handle> m_events;
    bool m_held = false;
    // Starter thread only:
    Worker* m_idle = nullptr;   // its own share of the pool
    std::size_t m_threads = 0;  // the pool's threads
    std::size_t m_expected = 0; // what the host was told to expect (waiting_threads.h)
    std::chrono::steady_clock::time_point m_nextTrim; // when the idle threads end next
};
