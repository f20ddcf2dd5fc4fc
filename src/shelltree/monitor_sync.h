#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace shelltree {

// The hand-over of the folder monitors' refreshes to the GUI thread (the thread class's
// Synchronize): a worker queues a call and waits until the GUI thread has run it (or dropped
// it). The GUI thread runs the queue from its event loop, and also while it waits for monitors
// to end, so a worker blocked in a hand-over never keeps the GUI thread waiting for it.
// Process-wide; made by the first use, which must be in the GUI thread.
class MonitorSync {
  public:
    static MonitorSync& instance();

    // Worker side: runs call in the GUI thread and returns once it has run.
    void synchronize(std::function<void()> call);

    // GUI side: runs every call queued so far.
    void runPending();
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

    // Queued calls not yet run (tests and benchmarks).
    [[nodiscard]] std::size_t pendingCount();

  private:
    MonitorSync();
    struct Request;

    std::mutex m_lock;
    std::condition_variable m_gui; // the GUI thread waiting for monitors
    std::deque<std::shared_ptr<Request>> m_queue;
    QObject* m_receiver; // lives in the GUI thread for the life of the process
};

} // namespace shelltree
