// The hidden device window: volume arrivals and removals handed to the tree as broadcasts.
#include "device_window.h"

#include "platform/mount_watcher.h"
#include "shell_tree.h"
#include "shell_tree_dbt.h"

#include <mutex>

// What the watcher's listener reaches: the window while it lives. A listener the watcher has
// already copied may still run after unsubscribing, so the window is cleared under the lock
// before it goes.
struct TShellTreeDeviceWindow::Link {
    std::mutex lock;
    TShellTreeDeviceWindow* window = nullptr;
};

TShellTreeDeviceWindow::TShellTreeDeviceWindow(TShellTree& tree, platform::MountWatcher* watcher)
    : m_tree(tree), m_watcher(watcher), m_link(std::make_shared<Link>()) {
    setObjectName(QStringLiteral("DeviceWindow"));
    m_link->window = this;
    if (!m_watcher)
        return;
    m_subscription =
        m_watcher->subscribe([link = m_link](platform::DeviceEvent event, std::uint32_t unitMask) {
            std::lock_guard<std::mutex> guard(link->lock);
            if (!link->window)
                return;
            DEV_BROADCAST_VOLUME record{};
            record.dbcv_size = sizeof record;
            record.dbcv_devicetype = DBT_DEVTYP_VOLUME;
            record.dbcv_unitmask = unitMask;
            QMetaObject::invokeMethod(
                link->window,
                [window = link->window, event, record] {
                    window->windowProc(WM_DEVICECHANGE, static_cast<std::uintptr_t>(event),
                                       reinterpret_cast<std::intptr_t>(&record));
                },
                Qt::QueuedConnection);
        });
}

TShellTreeDeviceWindow::~TShellTreeDeviceWindow() {
    if (m_watcher)
        m_watcher->unsubscribe(m_subscription);
    std::lock_guard<std::mutex> guard(m_link->lock);
    m_link->window = nullptr;
}

long TShellTreeDeviceWindow::windowProc(std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    if (message == WM_DEVICECHANGE &&
        (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        m_tree.DeviceChanged(static_cast<std::uint32_t>(wParam),
                             reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam));
        return 1;
    }
    return -1;
}
