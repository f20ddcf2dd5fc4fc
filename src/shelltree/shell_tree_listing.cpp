// The view's side of listing: expanding and collapsing (a node lists its children as it
// expands), the expand buttons of the rows about to be drawn, and the refresh of the whole tree.
// The listing and its merge are the node model's (shell_node_merge.cpp).
#include "shell_tree.h"

#include <vector>

void TShellTree::resolveVisibleHasChildren() {
    // The rows first, then the buttons: a changed button asks the view for a new layout, which
    // the next step through the rows would make at once, for every row.
    std::vector<TShellNode*> shown;
    const int bottom = viewport()->height();
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() >= bottom)
            break;
        auto* node = static_cast<TShellNode*>(itemFromIndex(index));
        if (node && node->hasChildrenPending())
            shown.push_back(node);
    }
    for (TShellNode* node : shown)
        m_model.resolveHasChildren(node);
}

void TShellTree::paintEvent(QPaintEvent* event) {
    if (m_model.pendingButtons() > 0)
        resolveVisibleHasChildren();
    QTreeWidget::paintEvent(event);
}

void TShellTree::RefreshTree() {
    const UpdateBracket bracket(*this);
    RefreshNode(RootNode, true);
}

void TShellTree::setExpandedQuietly(TShellNode* node, bool expanded) {
    ++m_quietExpand;
    node->setExpanded(expanded);
    --m_quietExpand;
}

void TShellTree::nodeExpanded(QTreeWidgetItem* item) {
    if (m_quietExpand)
        return;
    auto* node = static_cast<TShellNode*>(item);
    m_model.resolveHasChildren(node);
    bool allow = RootBuilt;
    if (OnExpanding)
        OnExpanding(node, allow);
    if (!allow) {
        setExpandedQuietly(node, false);
        return;
    }
    if (m_updAuto || !node->Info.Listed) {
        RefreshNode(node, m_updAutoRec);
        node->Info.Listed = true;
    }
}

void TShellTree::nodeCollapsed(QTreeWidgetItem* item) {
    if (m_quietExpand)
        return;
    auto* node = static_cast<TShellNode*>(item);
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(node, allow);
    if (!allow) {
        setExpandedQuietly(node, true);
        return;
    }
    m_monitors.stopBelow(*node);
}
