#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace shelltree {

// The hand-over of the folder monitors' refreshes to the GUI thread (the thread class's
// Synchronize): a worker queues a call and waits until the GUI thread has run it (or has let
// the worker go). The GUI thread takes the queue one call at a time, from its event loop and
// also while it waits for monitors to end, so every call it has not started stays where a wait
// serves it; a call it has started and that leads to a wait for its own worker lets that worker
// go first (releaseWorkers). So no wait of the GUI thread depends on work it has taken itself.
// Process-wide; made by the first use, which must be in the GUI thread.
class MonitorSync {
  public:
    static MonitorSync& instance();

    // Worker side: runs call in the GUI thread and returns once it has run, or once the GUI
    // thread lets the worker go while the call still runs. owner names the worker.
    void synchronize(const void* owner, std::function<void()> call);

    // GUI side: runs the calls queued so far, one at a time.
    void runPending();
    // GUI side, under lock(): the workers of owners that wait for a call the GUI thread is
    // running now (further up its stack) are let go; the calls run on to their end. Done before
    // waiting for those workers to end, which they could not while they wait for the call.
    void releaseWorkers(const std::vector<const void*>& owners);
    // GUI side: until done() holds (asked under the lock that notifyAll() takes), runs queued
    // calls and sleeps otherwise.
    void waitUntil(const std::function<bool()>& done);
    // Runs change under the lock that done() is asked under, and wakes waitUntil() to ask
    // done() again when change answers true.
    void notifyAll(const std::function<bool()>& change);

    // The lock that notifyAll() runs its change under, for state that done() looks at and that
    // others must change together with it.
    [[nodiscard]] std::mutex& lock() { return m_lock; }
    // Wakes waitUntil() to ask done() again (after a change made under lock()).
    void wakeGui() { m_gui.notify_all(); }

    // Calls that ended in an exception, which the hand-over caught so that the worker goes on
    // and nothing reaches the event loop.
    [[nodiscard]] std::size_t failedCalls() const {
        return m_failedCalls.load(std::memory_order_relaxed);
    }

    // Queued calls not yet run (tests and benchmarks).
    [[nodiscard]] std::size_t pendingCount();

  private:
    MonitorSync();
    struct Request;

    std::mutex m_lock;
    std::atomic<std::size_t> m_failedCalls{0};
    std::condition_variable m_gui; // the GUI thread waiting for monitors
    std::deque<std::shared_ptr<Request>> m_queue;
    std::vector<std::shared_ptr<Request>> m_running; // started and not ended, outermost first
    QObject* m_receiver; // lives in the GUI thread for the life of the process
};

} // namespace shelltree
