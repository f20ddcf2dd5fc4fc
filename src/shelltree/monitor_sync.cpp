#include "monitor_sync.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <chrono>

namespace shelltree {

struct MonitorSync::Request {
    const void* owner = nullptr;
    std::function<void()> call;
    std::mutex lock;
    std::condition_variable doneChanged;
    bool done = false;

    void finish() {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        doneChanged.notify_all();
    }
};

MonitorSync::MonitorSync() : m_receiver(new QObject) {
    // The calls run where the application's events are handled, whoever made this first.
    if (QCoreApplication* application = QCoreApplication::instance())
        m_receiver->moveToThread(application->thread());
}

MonitorSync& MonitorSync::instance() {
    // Never destroyed: workers that were told to end on their own may still hand over a call
    // while the program shuts down.
    static MonitorSync* sync = new MonitorSync;
    return *sync;
}

void MonitorSync::synchronize(const void* owner, std::function<void()> call) {
    auto request = std::make_shared<Request>();
    request->owner = owner;
    request->call = std::move(call);
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        first = m_queue.empty();
        m_queue.push_back(request);
    }
    m_gui.notify_all();
    if (first)
        QMetaObject::invokeMethod(
            m_receiver, [this] { runPending(); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> wait(request->lock);
    request->doneChanged.wait(wait, [&] { return request->done; });
}

void MonitorSync::runPending() {
    // Only the calls queued on entry, and only for a short while: calls that keep coming, or
    // refreshes that each wait for monitors to end, do not keep the event loop out.
    constexpr auto Slice = std::chrono::milliseconds(20);
    const auto start = std::chrono::steady_clock::now();
    std::size_t budget = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        budget = m_queue.size();
    }
    for (; budget > 0; --budget) {
        std::shared_ptr<Request> request;
        {
            // Taken one at a time: the rest stay queued, where a wait further in serves them.
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_queue.empty())
                break;
            request = std::move(m_queue.front());
            m_queue.pop_front();
            m_running.push_back(request);
        }
        // A refresh that fails (out of memory) leaves the tree as the failure left it; the
        // worker goes on and nothing escapes into the event loop. The failure is counted.
        try {
            request->call();
        } catch (...) {
            m_failedCalls.fetch_add(1, std::memory_order_relaxed);
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_running.pop_back();
        }
        request->finish();
        if (std::chrono::steady_clock::now() - start > Slice)
            break;
    }
    bool more = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        more = !m_queue.empty();
    }
    if (more)
        QMetaObject::invokeMethod(
            m_receiver, [this] { runPending(); }, Qt::QueuedConnection);
}

void MonitorSync::releaseWorkers(const std::vector<const void*>& owners) {
    for (const auto& request : m_running)
        if (std::find(owners.begin(), owners.end(), request->owner) != owners.end())
            request->finish();
}

void MonitorSync::waitUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        if (!m_queue.empty()) {
            guard.unlock();
            runPending();
            guard.lock();
            continue;
        }
        if (done())
            return;
        m_gui.wait(guard);
    }
}

void MonitorSync::notifyAll(const std::function<bool()>& change) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        wake = change();
    }
    if (wake)
        m_gui.notify_all();
}

std::size_t MonitorSync::pendingCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

} // namespace shelltree
