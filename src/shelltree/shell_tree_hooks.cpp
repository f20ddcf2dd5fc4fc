// How the folder monitors, the device-change window and the item context menu join the tree.
#include "device_window.h"
#include "disc_monitor_thread.h"
#include "item_prop.h"
#include "platform/ascii_text.h"
#include "shell/item_id_list.h"
#include "shell/task_allocator.h"
#include "shell_tree.h"

#include <QContextMenuEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace shell;

namespace {

// The monitors of the nodes a monitor refresh drops, ended together once the refresh is over:
// one pause for the refresh, however many child lists it dropped. GUI thread only.
struct RetiredInRefresh {
    int depth = 0; // monitor refreshes under way
    std::vector<TDiscMonitorThread*> monitors;
};
RetiredInRefresh g_retired;

} // namespace

// ---- monitors

std::shared_ptr<TNodeToken> TShellTree::tokenOf(TShellNode* node) {
    if (!node->m_token) {
        node->m_token = std::make_shared<TNodeToken>();
        node->m_token->node = node;
    }
    return node->m_token;
}

// The monitor is resumed with the others started meanwhile, on the next turn of the event loop
// (at the end of the outermost listing when one is under way): a row drawn or a button read
// out of a listing starts its monitor without a thread start in the middle of a paint.
void TShellTree::StartMonitor(TShellNode* node) {
    if (!node || node->MonitorStarted || !m_updAutoThread)
        return;
    const std::string path = pathOf(node->Info.AbsoluteID);
    if (!platform::trimmed(path).empty()) {
        auto* monitor = new TDiscMonitorThread(tokenOf(node), path, NotifyFilter);
        node->Monitor = monitor;
        m_toResume.insert(monitor);
        if (m_listingDepth == 0)
            resumeStartedMonitors();
    }
    node->MonitorStarted = true;
}

void TShellTree::resumeStartedMonitors() {
    if (m_resumePosted)
        return;
    m_resumePosted = true;
    // A monitor stopped meanwhile has left m_toResume; the timer ends with the tree.
    QTimer::singleShot(0, this, [this] {
        m_resumePosted = false;
        const std::vector<TDiscMonitorThread*> monitors(m_toResume.begin(), m_toResume.end());
        m_toResume.clear();
        TDiscMonitorThread::resumeAll(monitors);
    });
}

void TShellTree::StopMonitor(TShellNode* node) {
    std::vector<TDiscMonitorThread*> failed;
    if (node && node->MonitorStarted && node->Monitor) {
        m_toResume.erase(node->Monitor);
        node->MonitorStarted = false;
        if (node->Monitor->isFailed())
            failed.push_back(node->Monitor);
        else
            node->Monitor->stopAndForget();
        node->Monitor = nullptr;
    }
    holdRefreshes();
    TDiscMonitorThread::destroyAll(failed);
    releaseRefreshes();
}

// Called when a node has just collapsed: the monitors of its descendants end, its own stays.
// The monitors that had failed are destroyed together, after one pause.
void TShellTree::StopMonitorsBelow(TShellNode* node) {
    if (!node)
        return;
    std::vector<TDiscMonitorThread*> running;
    std::vector<TDiscMonitorThread*> failed;
    takeMonitorsBelow(node, running, failed);
    TDiscMonitorThread::stopAndForgetAll(running);
    holdRefreshes();
    TDiscMonitorThread::destroyAll(failed);
    releaseRefreshes();
}

void TShellTree::takeMonitorsBelow(TShellNode* node, std::vector<TDiscMonitorThread*>& running,
                                   std::vector<TDiscMonitorThread*>& failed) {
    for (int i = 0; i < node->childCount(); ++i) {
        TShellNode* child = node->childNode(i);
        if (child->MonitorStarted && child->Monitor) {
            m_toResume.erase(child->Monitor);
            child->MonitorStarted = false;
            (child->Monitor->isFailed() ? failed : running).push_back(child->Monitor);
            child->Monitor = nullptr;
        }
        if (child->isExpanded())
            takeMonitorsBelow(child, running, failed);
    }
}

void TShellTree::SetMonitorFilter(std::uint32_t filter) {
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        auto* node = static_cast<TShellNode*>(*it);
        TDiscMonitorThread* monitor = node->Monitor;
        if (!node->MonitorStarted || !monitor || monitor->isFailed() ||
            monitor->WatchFilter.load() == filter)
            continue;
        monitor->WatchFilter = filter;
        if (!monitor->Suspended())
            (void)platform::setEvent(monitor->RestartEvent);
    }
}

// A node being destroyed on its own (not through retireNodes) ends its monitor first.
void TShellTree::destroyNodeMonitor(TShellNode* node) {
    if (!node->MonitorStarted || !node->Monitor)
        return;
    TDiscMonitorThread* monitor = node->Monitor;
    m_toResume.erase(monitor);
    node->Monitor = nullptr;
    node->MonitorStarted = false;
    holdRefreshes();
    TDiscMonitorThread::destroy(monitor);
    releaseRefreshes();
}

QList<QTreeWidgetItem*> TShellTree::topLevelNodes() const {
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < topLevelItemCount(); ++i)
        nodes.append(topLevelItem(i));
    return nodes;
}

void TShellTree::retireNodes(const QList<QTreeWidgetItem*>& nodes) {
    std::vector<TDiscMonitorThread*> monitors;
    std::vector<QTreeWidgetItem*> pending(nodes.begin(), nodes.end());
    while (!pending.empty()) {
        auto* node = static_cast<TShellNode*>(pending.back());
        pending.pop_back();
        if (node->m_token)
            node->m_token->node = nullptr; // a refresh still queued for it is skipped
        if (node->MonitorStarted && node->Monitor) {
            m_toResume.erase(node->Monitor);
            monitors.push_back(node->Monitor);
        }
        node->Monitor = nullptr;
        node->MonitorStarted = false;
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
    if (g_retired.depth > 0) {
        // Their tokens are cleared: what they hand over meanwhile touches nothing.
        g_retired.monitors.insert(g_retired.monitors.end(), monitors.begin(), monitors.end());
        return;
    }
    holdRefreshes();
    TDiscMonitorThread::destroyAll(monitors);
    releaseRefreshes();
}

void TShellTree::monitorRefresh(const std::shared_ptr<TNodeToken>& token) {
    TShellNode* node = token->node;
    ++m_monitorReports;
    if (!node)
        return;
    if (refreshHeld()) {
        // The tree is in the middle of changing its nodes: the refresh runs once that is over.
        if (std::find(m_deferredRefreshes.begin(), m_deferredRefreshes.end(), token) ==
            m_deferredRefreshes.end())
            m_deferredRefreshes.push_back(token);
        return;
    }
    runMonitorRefresh(node);
}

void TShellTree::runMonitorRefresh(TShellNode* node) {
    if (!m_updAutoThread)
        return;
    // Nothing a monitor refresh asks of the shell may show a window.
    struct KeepOwner {
        shell::OwnerWindow& owner;
        shell::OwnerWindow saved;
        ~KeepOwner() { owner = saved; }
    } keep{m_model.OwnerWindow, m_model.OwnerWindow};
    m_model.OwnerWindow = 0;
    {
        struct Depth {
            Depth() { ++g_retired.depth; }
            ~Depth() { --g_retired.depth; }
        } depth;
        RefreshNode(node, false);
    }
    if (g_retired.depth > 0 || g_retired.monitors.empty())
        return;
    const std::vector<TDiscMonitorThread*> monitors = std::move(g_retired.monitors);
    g_retired.monitors.clear();
    holdRefreshes();
    TDiscMonitorThread::destroyAll(monitors);
    releaseRefreshes();
}

void TShellTree::releaseRefreshes() {
    if (m_monitorHold > 0)
        --m_monitorHold;
    if (refreshHeld() || m_deferredRefreshes.empty() || m_flushPosted)
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { runDeferredRefreshes(); }, Qt::QueuedConnection);
}

void TShellTree::runDeferredRefreshes() {
    m_flushPosted = false;
    if (refreshHeld())
        return; // the end of the hold posts the flush again
    auto tokens = std::move(m_deferredRefreshes);
    m_deferredRefreshes.clear();
    // A short while at a time, as the hand-over runs them: a refresh may wait for monitors.
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (done < tokens.size()) {
        monitorRefresh(tokens[done++]);
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20))
            break;
    }
    if (done == tokens.size())
        return;
    // The rest go first next time, each once.
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(done));
    for (auto& token : m_deferredRefreshes)
        if (std::find(tokens.begin(), tokens.end(), token) == tokens.end())
            tokens.push_back(std::move(token));
    m_deferredRefreshes = std::move(tokens);
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { runDeferredRefreshes(); }, Qt::QueuedConnection);
    }
}

// ---- device changes

void TShellTree::createDeviceWindow() {
    DeviceWindow = new TShellTreeDeviceWindow(*this, m_devices);
}

void TShellTree::releaseDeviceWindow() {
    delete DeviceWindow;
    DeviceWindow = nullptr;
}

void TShellTree::DeviceChanged(std::uint32_t event, const DEV_BROADCAST_HDR* header) {
    if (DrivesFolder) {
        // The shell drops what it knows of the drives (not with the shell's cache in use).
        std::uint32_t flags = m_useShellCache ? 0 : SFGAO_VALIDATE;
        (void)DrivesFolder->GetAttributesOf(0, nullptr, &flags);
    }
    const bool volume = header && header->dbch_devicetype == DBT_DEVTYP_VOLUME;
    if (!RootNode || !DrivesID)
        return;
    const std::uint32_t n = idlCount(RootNode->Info.AbsoluteID);
    if (n <= 1) {
        TShellNode* drives = FindNode(DrivesID, false, true, true);
        if (volume)
            UpdateVolumes(event, header, drives);
        else if (drives && drives->childCount() > 0)
            RefreshNode(drives, false);
    } else if (n == 2 && volume) {
        const PidlHolder parent(allocator(), idlCopy(allocator(), RootNode->Info.AbsoluteID));
        idlDropLast(parent.get());
        if (comparesEqual(desktopFolder()->CompareIDs(0, parent.get(), DrivesID)))
            UpdateVolumes(event, header, nullptr);
    }
}

void TShellTree::UpdateVolumes(std::uint32_t event, const DEV_BROADCAST_HDR* header,
                               TShellNode* drives) {
    const std::uint32_t mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header)->dbcv_unitmask;
    if (drives) {
        std::uint32_t withNode = 0;
        for (int i = 0; i < drives->childCount(); ++i) {
            TShellNode* child = drives->childNode(i);
            if (!(child->Info.Attributes & SFGAO_FILESYSTEM))
                continue;
            const std::string path = pathOf(child->Info.AbsoluteID);
            if (path.empty())
                continue;
            const int bit = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
            if (bit < 0 || bit > 31 || !(mask & (1u << bit)))
                continue;
            withNode |= 1u << bit;
            if (event == DBT_DEVICEREMOVECOMPLETE) {
                deleteChildren(child);
                // Closed, so that the next expansion lists the volume that comes back.
                setExpandedQuietly(child, false);
            }
            ReloadNode(child);
            // Set after the reload, which would take it from the volume that is not there.
            child->setHasChildren(true);
            if (event == DBT_DEVICEARRIVAL && child->isExpanded())
                RefreshNode(child, false);
        }
        // A volume that got a letter without a node yet shows under My Computer at once.
        if (event == DBT_DEVICEARRIVAL && (mask & ~withNode) && drives->isExpanded())
            RefreshNode(drives, false);
        return;
    }
    // The root is a drive: asking the shell about it shows nothing.
    struct KeepMessages {
        bool& messages;
        bool saved;
        ~KeepMessages() { messages = saved; }
    } keep{m_model.ShowMessages, m_model.ShowMessages};
    m_model.ShowMessages = false;
    const std::string path = pathOf(RootNode->Info.AbsoluteID);
    if (path.empty() || path.size() > 3)
        return;
    for (int i = 0; i < 26; ++i) {
        if ((mask & (1u << i)) && 'A' + i == path[0]) {
            ReloadNode(RootNode);
            RefreshNode(RootNode, false);
        }
    }
}

void TShellTree::ReloadNode(TShellNode* node) {
    if (!node)
        return;
    const UpdateBracket bracket(*this);
    if (!node->Info.ParentFolder)
        return;
    const std::string path = pathOf(node->Info.AbsoluteID);
    Pidl id = ParsePath(*node->Info.ParentFolder, path, false);
    SetItem(node, node->Info.ParentFolder, id, false);
    node->setCaption(node->GetDisplayName());
    node->UpdateImages();
}

// ---- the context menu

bool TShellTree::DoPopupMenu(TShellNode* Node) {
    if (!Node)
        return false;
    bool allow = true;
    if (OnPopupMenu)
        OnPopupMenu(Node, allow);
    return allow;
}

// The tree's own handling of a context-menu request replaces the base view's.
void TShellTree::contextMenuEvent(QContextMenuEvent* event) {
    contextMenuRequest(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                      : event->globalPos(),
                       event->reason() == QContextMenuEvent::Keyboard);
    event->accept();
}

void TShellTree::contextMenuRequest(const QPoint& position, bool fromKeyboard) {
    TShellNode* node = nullptr;
    QPoint client;
    if (fromKeyboard) {
        node = Selected();
        if (!node)
            return;
        // A quarter of the way into the caption's rectangle, across and down.
        const QRect text = captionRect(node);
        client = QPoint(text.left() + text.width() / 4, text.top() + text.height() / 4);
    } else {
        client = viewport()->mapFromGlobal(QPoint(static_cast<std::int16_t>(position.x()),
                                                  static_cast<std::int16_t>(position.y())));
        node = static_cast<TShellNode*>(itemAt(client));
    }
    if (!DoPopupMenu(node))
        return;
    const QPoint screen = viewport()->mapToGlobal(client);
    if (m_popupMenuMode == TPopupMenuMode::pmm_PopupMenu) {
        if (m_popupMenu) {
            m_popupMenu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(this));
            m_popupMenu->popup(screen);
        }
        return;
    }
    if (node->Info.ParentFolder) {
        const CPidl items[1] = {idlOrEmpty(node->Info.RelativeID)};
        (void)itemprop::ShowItemMenu(*node->Info.ParentFolder, items, 1, m_model.OwnerWindow,
                                     screen);
    }
}

QRect TShellTree::captionRect(TShellNode* node) const {
    const QModelIndex index = indexFromItem(node);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.index = index;
    option.text = node->text(0);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.icon = node->icon(0);
    if (!option.icon.isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    return style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
}
