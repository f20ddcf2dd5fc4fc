// The hooks through which the folder monitors, the device-change window and the item context
// menu join the tree. They do nothing yet: the monitors and the menu are built on them.
#include "shell_tree.h"

#include <QContextMenuEvent>

void TShellTree::StartMonitor(TShellNode* node) {
    (void)node;
}

void TShellTree::StopMonitor(TShellNode* node) {
    (void)node;
}

// Called when a node has just collapsed: the monitors of its descendants end, its own stays.
void TShellTree::StopMonitorsBelow(TShellNode* node) {
    (void)node;
}

void TShellTree::SetMonitorFilter(std::uint32_t filter) {
    (void)filter;
}

// A node being destroyed ends its monitor first.
void TShellTree::destroyNodeMonitor(TShellNode* node) {
    (void)node;
}

void TShellTree::createDeviceWindow() {}

void TShellTree::releaseDeviceWindow() {}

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
    (void)position, (void)fromKeyboard;
}
