#include "disc_monitor_thread.h"

#include "monitor_sync.h"
#include "platform/change_notification.h"
#include "shell_tree.h"

#include <pthread.h>

using namespace platform;
using shelltree::MonitorSync;

namespace {

std::atomic<int> g_objects{0};
std::atomic<int> g_running{0};
int g_skipped = 0; // GUI thread only

// The monitor refresh, run in the GUI thread for the node of the token; a node that has gone
// is not touched.
void refreshNode(const std::shared_ptr<TNodeToken>& token) {
    if (TShellNode* node = token->node)
        node->tree().monitorRefresh(token);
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

void TDiscMonitorThread::Resume() {
    if (!m_suspended)
        return;
    m_suspended = false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    ++g_running;
    m_started = pthread_create(&thread, &attributes, &TDiscMonitorThread::entry, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!m_started) {
        // No thread to be had (the host's limit): the monitor ends as one that cannot watch.
        --g_running;
        Failed = true;
        MonitorSync::instance().notifyAll([this] {
            m_finished = true;
            return false;
        });
    }
}

void* TDiscMonitorThread::entry(void* self) {
    static_cast<TDiscMonitorThread*>(self)->Execute();
    static_cast<TDiscMonitorThread*>(self)->finished();
    return nullptr;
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
            MonitorSync::instance().synchronize([node] { refreshNode(node); });
            (void)findNextChangeNotification(watch);
        } else {
            // A failed wait waits again; a short rest keeps a wait that keeps failing from
            // taking a whole processor.
            sleepMilliseconds(10);
        }
    }
}

void TDiscMonitorThread::finished() {
    bool freeSelf = false;
    MonitorSync::instance().notifyAll([&] {
        m_finished = true;
        freeSelf = m_freeOnTerminate;
        // Only the last of a group that the GUI thread waits for wakes it.
        return m_waitGroup && --*m_waitGroup == 0;
    });
    --g_running;
    if (freeSelf)
        delete this;
}

bool TDiscMonitorThread::hasFinished() const {
    return m_finished || !m_started;
}

void TDiscMonitorThread::stopAndForget() {
    const Handle stop = StopEvent; // the object may be gone once free-on-terminate is set
    bool freeNow = false;
    MonitorSync::instance().notifyAll([&] {
        m_freeOnTerminate = true;
        freeNow = hasFinished();
        return false;
    });
    if (freeNow)
        delete this;
    else
        (void)setEvent(stop);
}

void TDiscMonitorThread::destroy(TDiscMonitorThread* monitor) {
    if (monitor)
        destroyAll({monitor});
}

void TDiscMonitorThread::destroyAll(const std::vector<TDiscMonitorThread*>& monitors) {
    if (monitors.empty())
        return;
    int remaining = 0;
    MonitorSync& sync = MonitorSync::instance();
    sync.notifyAll([&] {
        for (TDiscMonitorThread* monitor : monitors)
            if (!monitor->hasFinished()) {
                monitor->m_waitGroup = &remaining;
                ++remaining;
            }
        return false;
    });
    // Every monitor is told first, so that all of them end during the one pause.
    std::vector<Handle> stops;
    stops.reserve(monitors.size());
    for (const TDiscMonitorThread* monitor : monitors)
        stops.push_back(monitor->StopEvent);
    (void)setEvents(stops);
    sleepMilliseconds(StopPause);
    sync.waitUntil([&] { return remaining == 0; });
    for (TDiscMonitorThread* monitor : monitors)
        delete monitor;
}
