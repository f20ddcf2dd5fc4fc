#include "disc_monitor_thread.h"

#include "monitor_starter.h"
#include "monitor_sync.h"
#include "node_monitors.h"
#include "platform/change_notification.h"

#include <mutex>

using namespace platform;
using shelltree::MonitorSync;

namespace {

std::atomic<int> g_objects{0};
std::atomic<int> g_running{0};
int g_skipped = 0; // GUI thread only

// The monitor's report, run in the GUI thread for the node of the token; a node that has gone
// is not touched.
void refreshNode(const std::shared_ptr<TNodeToken>& token) {
    if (token->node && token->monitors)
        token->monitors->handOver(token);
    else
        ++g_skipped;
}

} // namespace

TDiscMonitorThread::TDiscMonitorThread(std::shared_ptr<TNodeToken> node, std::string path,
                                       std::uint32_t filter)
    : WatchPath(std::move(path)), WatchFilter(filter), StopEvent(createEvent(false, false)),
      RestartEvent(createEvent(false, false)), m_node(std::move(node)) {
    ++g_objects;
}

TDiscMonitorThread::~TDiscMonitorThread() {
    closeHandle(StopEvent);
    closeHandle(RestartEvent);
    --g_objects;
}

int TDiscMonitorThread::liveObjects() {
    return g_objects.load();
}

int TDiscMonitorThread::runningThreads() {
    return g_running.load();
}

int TDiscMonitorThread::skippedRefreshes() {
    return g_skipped;
}

void TDiscMonitorThread::holdStarts(bool held) {
    Starter& starter = Starter::instance();
    const std::lock_guard<std::mutex> lock(MonitorSync::instance().lock());
    starter.hold(held);
}

void TDiscMonitorThread::Resume() {
    resumeAll({this});
}

void TDiscMonitorThread::resumeAll(const std::vector<TDiscMonitorThread*>& monitors) {
    Starter& starter = Starter::instance();
    const std::lock_guard<std::mutex> lock(MonitorSync::instance().lock());
    for (TDiscMonitorThread* monitor : monitors) {
        if (!monitor->m_suspended)
            continue;
        monitor->m_suspended = false;
        ++g_running;
        starter.append(monitor);
    }
}

bool TDiscMonitorThread::cancelStart() {
    if (m_state != State::Waiting)
        return false;
    Starter::instance().remove(this);
    m_state = State::Started;
    m_end |= Ended;
    --g_running;
    return true;
}

void TDiscMonitorThread::Execute() {
    Handle watch = findFirstChangeNotification(WatchPath, false, WatchFilter.load());
    for (;;) {
        if (watch == InvalidHandleValue) {
            m_openFilter = 0;
            Failed = true;
            return;
        }
        m_openFilter = WatchFilter.load();
        const Handle handles[3] = {StopEvent, RestartEvent, watch};
        const std::uint32_t result = waitForMultipleObjects(handles, Infinite);
        if (result == WaitObject0) {
            findCloseChangeNotification(watch);
            m_openFilter = 0;
            return;
        }
        if (result == WaitObject0 + 1) {
            findCloseChangeNotification(watch);
            watch = findFirstChangeNotification(WatchPath, false, WatchFilter.load());
        } else if (result == WaitObject0 + 2) {
            const std::shared_ptr<TNodeToken> node = m_node;
            MonitorSync::instance().synchronize(this, [node] { refreshNode(node); });
            (void)findNextChangeNotification(watch);
        } else {
            // A failed wait waits again, after a short rest that keeps a wait that keeps
            // failing from taking a whole processor; the stop is looked at on its own first, so
            // that such a thread still ends when told.
            const Handle stop[1] = {StopEvent};
            if (waitForMultipleObjects(stop, FailedWaitRest) == WaitObject0) {
                findCloseChangeNotification(watch);
                m_openFilter = 0;
                return;
            }
        }
    }
}

void TDiscMonitorThread::finished() {
    --g_running;
    const unsigned before = m_end.fetch_or(Ended);
    // Unless it frees itself, the object may be gone from here on.
    if (before & Awaited) {
        std::atomic<int>* const group = m_waitGroup;
        if (group->fetch_sub(1) == 1) {
            // The last of the group wakes the GUI thread (under the lock its wait looks in).
            MonitorSync& sync = MonitorSync::instance();
            { const std::lock_guard<std::mutex> lock(sync.lock()); }
            sync.wakeGui();
        }
    }
    if (before & FreeOnTerminate)
        delete this;
}

void TDiscMonitorThread::stopAndForget() {
    stopAndForgetAll({this});
}

void TDiscMonitorThread::stopAndForgetAll(const std::vector<TDiscMonitorThread*>& monitors) {
    // A monitor whose thread runs may free itself from the moment it is marked: only its stop
    // event (a handle, never reused) is kept.
    std::vector<TDiscMonitorThread*> freeNow;
    std::vector<Handle> stops;
    {
        const std::lock_guard<std::mutex> lock(MonitorSync::instance().lock());
        for (TDiscMonitorThread* monitor : monitors) {
            if (monitor->cancelStart() || monitor->m_state == State::Suspended) {
                freeNow.push_back(monitor);
                continue;
            }
            const Handle stop = monitor->StopEvent;
            if (monitor->m_end.fetch_or(FreeOnTerminate) & Ended)
                freeNow.push_back(monitor);
            else
                stops.push_back(stop);
        }
        if (!stops.empty())
            Starter::instance().signal(std::move(stops));
    }
    for (TDiscMonitorThread* monitor : freeNow)
        delete monitor;
}

void TDiscMonitorThread::destroy(TDiscMonitorThread* monitor) {
    if (monitor)
        destroyAll({monitor});
}

void TDiscMonitorThread::destroyAll(const std::vector<TDiscMonitorThread*>& monitors) {
    if (monitors.empty())
        return;
    // Monitors still running, plus one held here until all are counted.
    std::atomic<int> remaining{1};
    bool told = false; // some monitor was told to stop
    MonitorSync& sync = MonitorSync::instance();
    {
        // Every running monitor is told first (the starter sets the events), so that all of
        // them end during the one pause; one that has no thread yet never gets one.
        const std::lock_guard<std::mutex> lock(sync.lock());
        std::vector<Handle> stops;
        std::vector<const void*> owners;
        for (TDiscMonitorThread* monitor : monitors) {
            if (monitor->cancelStart() || monitor->m_state == State::Suspended)
                continue;
            owners.push_back(monitor);
            monitor->m_waitGroup = &remaining;
            ++remaining;
            if (monitor->m_end.fetch_or(Awaited) & Ended)
                --remaining; // it had ended: it counts itself out of nothing
            else
                stops.push_back(monitor->StopEvent);
        }
        told = !stops.empty();
        if (told)
            Starter::instance().signal(std::move(stops));
        // A monitor may wait in a hand-over that the GUI thread runs further up its stack
        // (a refresh that retires nodes): it is let go, or the wait below would never end.
        // Calls it has queued are served by that wait.
        sync.releaseWorkers(owners);
    }
    --remaining;
    if (told)
        sleepMilliseconds(StopPause); // monitors that had ended need no time to end

    sync.waitUntil([&] { return remaining.load() == 0; });
    for (TDiscMonitorThread* monitor : monitors)
        delete monitor;
}
