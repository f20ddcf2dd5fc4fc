// How the folder monitors' reports, the device-change window and the item context menu join
// the tree.
#include "device_window.h"
#include "item_prop.h"
#include "shell/item_id_list.h"
#include "shell/task_allocator.h"
#include "shell_tree.h"

#include <QContextMenuEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <cctype>

using namespace shell;

// ---- the monitors' reports

void TShellTree::folderChanged(TShellNode& node) {
    // Nothing a monitor's report asks of the shell may show a window.
    struct KeepOwner {
        shell::OwnerWindow& owner;
        shell::OwnerWindow saved;
        ~KeepOwner() { owner = saved; }
    } keep{m_model.OwnerWindow, m_model.OwnerWindow};
    m_model.OwnerWindow = 0;
    RefreshNode(&node, false);
}

QList<QTreeWidgetItem*> TShellTree::topLevelNodes() const {
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < topLevelItemCount(); ++i)
        nodes.append(topLevelItem(i));
    return nodes;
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
    if (!RootNode || !DrivesID.get())
        return;
    const std::uint32_t n = idlCount(RootNode->Info.AbsoluteID);
    if (n <= 1) {
        TShellNode* drives = FindNode(DrivesID.get(), false, true, true);
        if (volume)
            UpdateVolumes(event, header, drives);
        else if (drives && drives->childCount() > 0)
            RefreshNode(drives, false);
    } else if (n == 2 && volume) {
        const PidlHolder parent(allocator(), idlCopy(allocator(), RootNode->Info.AbsoluteID));
        idlDropLast(parent.get());
        if (comparesEqual(desktopFolder()->CompareIDs(0, parent.get(), DrivesID.get())))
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
            // Either way the drive's folder shows another file system than the one listed
            // and watched below it: a volume came or went, or one was mounted on the folder a
            // letter stands for, or left it. What was listed goes, and the watch starts anew.
            const bool open = event == DBT_DEVICEARRIVAL && child->isExpanded();
            m_monitors.renew(*child);
            deleteChildren(child);
            child->Info.Listed = false;
            // Closed, so that the next expansion lists what is there now.
            setExpandedQuietly(child, false);
            ReloadNode(child);
            // Set after the reload, which would take it from the volume that is not there.
            child->setHasChildren(true);
            if (open)
                child->setExpanded(true); // lists the volume that came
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
