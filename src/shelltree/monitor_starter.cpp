#include "monitor_starter.h"

#include "monitor_sync.h"
#include "platform/waiting_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>

using namespace platform;
using shelltree::MonitorSync;

namespace {

// How often the pool's idle threads end.
constexpr auto IdleLife = std::chrono::seconds(2);

} // namespace

// One pooled thread: it runs the body of one monitor at a time.
struct TDiscMonitorThread::Starter::Worker {
    std::mutex lock;
    std::condition_variable wake;
    TDiscMonitorThread* monitor = nullptr; // the next body to run; guarded by lock
    bool quit = false;                     // the same
    Worker* nextIdle = nullptr;
};

TDiscMonitorThread::Starter& TDiscMonitorThread::Starter::instance() {
    static Starter* starter = new Starter;
    return *starter;
}

TDiscMonitorThread::Starter::Starter() {
    std::thread([this] { run(); }).detach();
}

void TDiscMonitorThread::Starter::append(TDiscMonitorThread* monitor) {
    monitor->m_state = State::Waiting;
    monitor->m_prevWaiting = m_last;
    monitor->m_nextWaiting = nullptr;
    (m_last ? m_last->m_nextWaiting : m_first) = monitor;
    m_last = monitor;
    m_work.notify_one();
}

void TDiscMonitorThread::Starter::remove(TDiscMonitorThread* monitor) {
    (monitor->m_prevWaiting ? monitor->m_prevWaiting->m_nextWaiting : m_first) =
        monitor->m_nextWaiting;
    (monitor->m_nextWaiting ? monitor->m_nextWaiting->m_prevWaiting : m_last) =
        monitor->m_prevWaiting;
    monitor->m_prevWaiting = monitor->m_nextWaiting = nullptr;
}

void TDiscMonitorThread::Starter::signal(std::vector<Handle> events) {
    if (events.empty())
        return;
    if (m_events.empty())
        m_events = std::move(events);
    else
        m_events.insert(m_events.end(), events.begin(), events.end());
    m_work.notify_one();
}

void TDiscMonitorThread::Starter::hold(bool held) {
    m_held = held;
    m_work.notify_one();
}

void TDiscMonitorThread::Starter::run() {
    pthread_setname_np(pthread_self(), "vek-monstarter");
    // Neither the starter nor the workers (they take its policy) preempt the GUI thread.
    platform::markBackgroundThread();
    // The workers take this mask: no signal handler ever runs on their small stacks.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    std::unique_lock<std::mutex> lock(MonitorSync::instance().lock());
    m_nextTrim = std::chrono::steady_clock::now() + IdleLife;
    for (;;) {
        const auto hasWork = [this] { return (m_first && !m_held) || !m_events.empty(); };
        if (!m_idle && !idleWorkers().load()) {
            // Nothing to end: no need to wake before there is work.
            m_work.wait(lock, hasWork);
            m_nextTrim = std::chrono::steady_clock::now() + IdleLife;
        } else if (!m_work.wait_until(lock, m_nextTrim, hasWork) ||
                   std::chrono::steady_clock::now() >= m_nextTrim) {
            // Threads left idle end now and then; a busy pool is met again at the next round.
            lock.unlock();
            endIdleWorkers();
            lock.lock();
            m_nextTrim = std::chrono::steady_clock::now() + IdleLife;
            continue;
        }
        if (!m_events.empty()) {
            // Stops first: the GUI thread may be waiting for those monitors.
            std::vector<Handle> events;
            events.swap(m_events);
            lock.unlock();
            (void)setEvents(events);
            lock.lock();
            continue;
        }
        TDiscMonitorThread* monitor = m_first;
        remove(monitor);
        monitor->m_state = State::Started;
        lock.unlock();
        start(monitor);
        lock.lock();
    }
}

void TDiscMonitorThread::Starter::start(TDiscMonitorThread* monitor) {
    if (!m_idle)
        m_idle = idleWorkers().exchange(nullptr);
    if (Worker* worker = m_idle) {
        m_idle = worker->nextIdle;
        {
            const std::lock_guard<std::mutex> lock(worker->lock);
            worker->monitor = monitor;
        }
        worker->wake.notify_one();
        return;
    }
    if (++m_threads > m_expected) {
        m_expected = std::max<std::size_t>(2 * m_expected, 256);
        platform::expectWaitingThreads(m_expected);
    }
    auto* worker = new Worker;
    worker->monitor = monitor;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool made = pthread_create(&thread, &attributes, &workerMain, worker) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) {
        // No thread to be had (the host's limit): it ends as a monitor that cannot watch.
        delete worker;
        --m_threads;
        monitor->Failed = true;
        monitor->finished();
    }
}

void* TDiscMonitorThread::Starter::workerMain(void* self) {
    auto* worker = static_cast<Worker*>(self);
    pthread_setname_np(pthread_self(), "vek-monitor");
    for (;;) {
        TDiscMonitorThread* monitor = nullptr;
        {
            std::unique_lock<std::mutex> lock(worker->lock);
            worker->wake.wait(lock, [worker] { return worker->monitor || worker->quit; });
            if (!worker->monitor)
                break;
            monitor = std::exchange(worker->monitor, nullptr);
        }
        monitor->Execute();
        monitor->finished(); // the monitor may be gone from here on
        std::atomic<Worker*>& idle = idleWorkers();
        worker->nextIdle = idle.load();
        while (!idle.compare_exchange_weak(worker->nextIdle, worker)) {
        }
    }
    delete worker;
    return nullptr;
}

void TDiscMonitorThread::Starter::endIdleWorkers() {
    Worker* worker = m_idle;
    m_idle = nullptr;
    for (int round = 0; round < 2; ++round) {
        while (worker) {
            Worker* next = worker->nextIdle;
            {
                // Told under its lock: once let go, the thread may be gone.
                const std::lock_guard<std::mutex> lock(worker->lock);
                worker->quit = true;
                worker->wake.notify_one();
            }
            --m_threads;
            worker = next;
        }
        worker = idleWorkers().exchange(nullptr);
    }
}

std::atomic<TDiscMonitorThread::Starter::Worker*>& TDiscMonitorThread::Starter::idleWorkers() {
    static std::atomic<Worker*> idle{nullptr};
    return idle;
}
