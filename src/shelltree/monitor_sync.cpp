#include "monitor_sync.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace shelltree {

struct MonitorSync::Request {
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

void MonitorSync::synchronize(std::function<void()> call) {
    auto request = std::make_shared<Request>();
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
    std::deque<std::shared_ptr<Request>> taken;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        taken.swap(m_queue);
    }
    for (const auto& request : taken) {
        // A refresh that fails (out of memory) leaves the tree as the failure left it; the
        // worker goes on and nothing escapes into the event loop.
        try {
            request->call();
        } catch (...) {
        }
        request->finish();
    }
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
