// Moving around in the tree and changing it: the Path property, the node search by
// identifier, the select message, check boxes, renaming by label editing, the mouse wheel.
#include "shell/item_id_list.h"
#include "shell/task_allocator.h"
#include "shell_tree.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <vector>

using namespace shell;

namespace {

// An item starts with its own size in two bytes, low byte first: 0x14 0x01 gives 20 + 256 = 276.
// The size counts these two bytes, so adding it reaches the next item, and size 0 ends the list.
std::size_t itemSize(CPidl item) {
    return static_cast<std::size_t>(item[0] | (item[1] << 8));
}

} // namespace

// Label editing ends here: the edited text goes through OnEdited and Rename, never straight
// into the item.
class TShellTreeEditDelegate : public QStyledItemDelegate {
  public:
    explicit TShellTreeEditDelegate(TShellTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        // The type is checked first because the cast to TShellNode has no check of its own.
        if (line && item && item->type() == TShellNode::NodeType)
            m_tree->labelEdited(static_cast<TShellNode*>(item), line->text());
    }

  private:
    TShellTree* m_tree;
};

QAbstractItemDelegate* TShellTree::createEditDelegate(TShellTree* tree) {
    return new TShellTreeEditDelegate(tree);
}

TShellNode* TShellTree::Selected() const {
    return static_cast<TShellNode*>(currentItem());
}

void TShellTree::setSelected(TShellNode* node) {
    setCurrentItem(node);
}

void TShellTree::fireChange(TShellNode* node) {
    if (OnChange)
        OnChange(node);
}

std::string TShellTree::Path() const {
    const TShellNode* node = Selected();
    return node ? pathOf(node->Info.AbsoluteID) : std::string();
}

// Before the tree is live the path is only kept in PendingPath. Later it is parsed, and a path
// that can't be parsed leaves the selection alone. The search is not exact, so a path whose last
// folder has no node selects the deepest ancestor found.
void TShellTree::setPath(const std::string& value) {
    if (value == Path())
        return;
    if (!live()) {
        PendingPath = value;
        return;
    }
    const PidlHolder ID(allocator(), ParsePath(*desktopFolder(), value, true));
    if (!ID.get())
        return;
    const UpdateBracket bracket(*this);
    if (TShellNode* node = FindNode(ID.get(), true, true, false)) {
        node->setExpanded(true);
        setSelected(node);
        scrollToItem(node);
    }
}

// Walks down from the root or the selected node, matching one identifier per level among the
// children. From the root, target is absolute; from the selection, its items are taken as relative
// to that node. With exact false the deepest match is returned when the walk runs out of matches.
TShellNode* TShellTree::FindNode(CPidl target, bool expand, bool fromRoot, bool exact) {
    TShellNode* start = fromRoot ? RootNode : Selected();
    if (!start)
        return nullptr;
    const std::uint32_t targetCount = idlCount(target);
    const std::uint32_t startCount = idlCount(start->Info.AbsoluteID);
    TShellNode* found = nullptr;
    if (targetCount == startCount &&
        comparesEqual(
            desktopFolder()->CompareIDs(0, idlOrEmpty(target), idlOrEmpty(start->Info.AbsoluteID))))
        found = start;

    CPidl item = idlOrEmpty(target);
    if (fromRoot) {
        // A target no longer than the root's own identifier can't lie below it, so only the root
        // itself can be the answer.
        if (startCount >= targetCount)
            return found;
        // Steps over the items the root already stands for: with a root of 1 item and a target of
        // 3, two are left to match.
        for (std::uint32_t i = 0; i < startCount; ++i)
            item += itemSize(item);
    }
    // Expanding lists the children, which the loop below needs to find a match.
    if (expand && !start->isExpanded())
        start->setExpanded(true);

    TShellNode* current = start;
    bool usedUp = itemSize(item) == 0;
    std::vector<std::uint8_t> single;
    while (!usedUp) {
        const std::size_t size = itemSize(item);
        single.assign(item, item + size);
        // The two zero bytes end the list, so CompareIDs gets a complete one-item identifier and
        // not the rest of the target.
        single.push_back(0);
        single.push_back(0);
        TShellNode* match = nullptr;
        if (const std::shared_ptr<ShellFolder> folder = current->GetFolder()) {
            for (int i = 0; i < current->childCount() && !match; ++i) {
                TShellNode* child = current->childNode(i);
                if (comparesEqual(
                        folder->CompareIDs(0, idlOrEmpty(child->Info.RelativeID), single.data())))
                    match = child;
            }
        }
        if (!match)
            break;
        current = match;
        item += size;
        // The last match is left as it is, not expanded; setPath opens it itself.
        if (itemSize(item) == 0) {
            usedUp = true;
            break;
        }
        if (expand && !current->isExpanded())
            current->setExpanded(true);
        // An OnExpanding handler can refuse the expansion, and without expand a closed node stays
        // closed. Both end the search with null, even when exact is false.
        if (!current->isExpanded())
            return nullptr;
    }
    if (!exact)
        return current;
    // If the walk failed, found can still be the start node, when target equalled its absolute
    // identifier.
    return usedUp ? current : found;
}

long TShellTree::selectNodeMessage(std::uintptr_t wParam, CPidl lParam) {
    constexpr std::uintptr_t LowByte = 0xFF;
    // Only the low byte counts: 1 searches from the root, while 0x100 has a zero low byte and
    // searches from the selection.
    const bool fromRoot = (wParam & LowByte) != 0;
    TShellNode* node = FindNode(lParam, true, fromRoot, true);
    if (!node)
        return 0;
    setSelected(node);
    scrollToItem(node);
    return 1;
}

// ---- check boxes

void TShellTree::applyCheckBox(TShellNode* node) const {
    if (m_checkBoxes) {
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        // Only a missing state is set, so a box already checked survives a second call.
        if (!node->data(0, Qt::CheckStateRole).isValid())
            node->setCheckState(0, Qt::Unchecked);
    } else if (node->data(0, Qt::CheckStateRole).isValid()) {
        // The view draws a box as long as this role holds a valid value; clearing the flag alone
        // would not remove it.
        node->setData(0, Qt::CheckStateRole, QVariant());
    }
}

void TShellTree::nodeChanged(QTreeWidgetItem* item, int) {
    if (!m_checkBoxes || !item || item->type() != TShellNode::NodeType)
        return;
    auto* node = static_cast<TShellNode*>(item);
    // The state's second bit: checked (a partly checked box counts as clear).
    const bool newState = (item->checkState(0) & Qt::Checked) == Qt::Checked;
    if (newState == node->CheckState)
        return;
    // Stored before the event, so a handler that reads CheckState sees the new value.
    node->CheckState = newState;
    if (OnCheckBoxChanged)
        OnCheckBoxChanged(node, newState);
}

// ---- label editing

bool TShellTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A click on the selected node only starts the editing timer; the gate runs when the
    // editor is really asked for.
    const bool startsEditor = trigger != NoEditTriggers && trigger != SelectedClicked &&
                              (editTriggers() & trigger) && state() != EditingState;
    QTreeWidgetItem* item = itemFromIndex(index);
    if (startsEditor && item && item->type() == TShellNode::NodeType) {
        auto* node = static_cast<TShellNode*>(item);
        bool allow = !m_readOnly;
        if (allow && OnEditing)
            OnEditing(node, allow);
        // The shell must permit renaming as well; a handler's consent can't override that.
        if (!allow || !(node->Info.Attributes & SFGAO_CANRENAME))
            return false;
    }
    return QTreeWidget::edit(index, trigger, event);
}

// The handler gets the text by reference, so what it leaves there is what is renamed to and shown.
// A failed Rename keeps the old caption.
void TShellTree::labelEdited(TShellNode* node, QString text) {
    if (OnEdited)
        OnEdited(node, text);
    if (node->Rename(text))
        node->setCaption(text);
}

// ---- mouse wheel

void TShellTree::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QTreeWidget::wheelEvent(event);
        return;
    }
    // Every whole notch (120) is one page; finer wheels add up to whole notches.
    m_wheelRest += delta;
    constexpr int Notch = 120; // one step of a wheel (WHEEL_DELTA)
    // The remainder carries over: three deltas of 50 make 150, which scrolls one page up and
    // leaves 30. A delta of -240 scrolls two pages down.
    while (m_wheelRest <= -Notch) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        m_wheelRest += Notch;
    }
    while (m_wheelRest >= Notch) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        m_wheelRest -= Notch;
    }
    event->accept();
}
