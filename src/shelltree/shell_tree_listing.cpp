// Listing a node's children and merging them with the nodes it has, expanding and
// collapsing, and the order of siblings.
#include "file_masks.h"
#include "shell/item_id_list.h"
#include "shell_tree.h"

#include <QApplication>
#include <QCursor>

#include <deque>
#include <string>
#include <unordered_map>

using namespace shell;

// The children of one node that a listing has not matched yet, by the bytes of their first
// item, in child order: the first candidate of a key is the first child that the merge rule
// ("the first child whose Seen is clear and whose first item matches") would find, without a
// scan of the whole level for every listed item.
struct TShellTree::ChildIndex {
    std::unordered_map<std::string, std::deque<TShellNode*>> byFirstItem;

    // The key of the same-first-item test: the item's bytes, only its size when below 3.
    static std::string key(CPidl list) {
        if (!list)
            return std::string(2, '\0');
        const std::size_t size = static_cast<std::size_t>(list[0] | (list[1] << 8));
        return std::string(reinterpret_cast<const char*>(list), size < 3 ? 2 : size);
    }
    void add(TShellNode* node) { byFirstItem[key(node->Info.RelativeID)].push_back(node); }
    TShellNode* take(CPidl ID) {
        const auto found = byFirstItem.find(key(ID));
        if (found == byFirstItem.end())
            return nullptr;
        auto& queue = found->second;
        while (!queue.empty()) {
            TShellNode* node = queue.front();
            queue.pop_front();
            if (!node->Info.Seen)
                return node;
        }
        return nullptr;
    }
    // A refused match goes back in front: it is again the first unmatched child of its key.
    void giveBack(TShellNode* node) { byFirstItem[key(node->Info.RelativeID)].push_front(node); }
};

namespace {

// The hourglass for the life of the object; the cursor shown before comes back after.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

struct UpdateBracket {
    TShellTree& tree;
    explicit UpdateBracket(TShellTree& owner) : tree(owner) { tree.beginUpdate(); }
    ~UpdateBracket() { tree.endUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;
};

// The name part of a parsing name: the text after its last "\" or ":".
std::string namePart(const std::string& parsing) {
    const std::size_t cut = parsing.find_last_of("\\:");
    return cut == std::string::npos ? parsing : parsing.substr(cut + 1);
}

} // namespace

void TShellTree::SetItem(TShellNode* node, std::shared_ptr<ShellFolder> folder, Pidl ID,
                         bool recursive) {
    TNodeInfo& info = node->Info;
    if (ID && folder) {
        bool ok = false;
        const std::uint32_t attributes = attributesOf(*folder, ID, &ok);
        if (ok)
            info.Attributes = attributes;
    }
    info.ParentFolder = std::move(folder);
    if (ID) {
        info.Folder.reset();
        node->FolderBound = false;
        if (ID != info.RelativeID) {
            idlFree(*Allocator, info.RelativeID);
            info.RelativeID = ID;
        }
    }
    Pidl absolute = nullptr;
    if (TShellNode* parent = node->parentNode()) {
        if (idlCount(info.RelativeID) == 0)
            absolute = idlCopy(*Allocator, parent->Info.AbsoluteID);
        else
            absolute =
                idlAppendFirst(*Allocator, parent->GetFolder() ? parent->Info.AbsoluteID : nullptr,
                               info.RelativeID);
    } else {
        absolute = idlCopy(*Allocator, info.RelativeID);
    }
    idlFree(*Allocator, info.AbsoluteID);
    info.AbsoluteID = absolute;
    if (recursive) {
        const std::shared_ptr<ShellFolder> own = node->GetFolder();
        for (int i = 0; i < node->childCount(); ++i) {
            TShellNode* child = node->childNode(i);
            SetItem(child, own, child->Info.RelativeID, true);
        }
    }
}

bool TShellTree::AddOrUpdateChild(TShellNode* parent, Pidl ID, ChildIndex& index) {
    TShellNode* node = index.take(ID);
    if (node)
        node->Info.Seen = true;

    const std::shared_ptr<ShellFolder> folder = parent->GetFolder();
    const std::uint32_t attributes = attributesOf(*folder, ID);
    bool allow = true;
    if (!m_showVirtualFolders && !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        allow = false;
    if (allow && (attributes & SFGAO_FILESYSTEM)) {
        auto parsingName = [&] {
            return displayNameOf(*folder, ID, SHGDN_FORPARSING).toLocal8Bit().toStdString();
        };
        if (!(attributes & SFGAO_FOLDER) && (m_options & TF_NONFOLDERS)) {
            std::string parsing;
            bool passes = true;
            if (m_fileMaskUse) {
                parsing = parsingName();
                passes = shelltree::MatchesAnyMask(namePart(parsing), Masks);
                if (!passes)
                    allow = false;
            }
            if (passes && OnFileAdd) {
                if (!m_fileMaskUse)
                    parsing = parsingName();
                OnFileAdd(parsing, attributes, allow);
            }
        } else if (OnDirAdd) {
            OnDirAdd(parsingName(), attributes, allow);
        }
    }

    if (!allow) {
        idlFree(*Allocator, ID);
        if (node) {
            node->Info.Seen = false;
            index.giveBack(node);
        }
        return false;
    }

    if (node) {
        SetItem(node, folder, ID, false);
        node->setCaption(node->GetDisplayName());
    } else {
        node = new TShellNode(*this);
        parent->addChild(node);
        applyCheckBox(node);
        SetItem(node, folder, ID, false);
        node->setCaption(node->GetDisplayName());
        node->Info.Listed = false;
    }
    StartMonitor(parent);
    node->Info.Seen = true;
    node->Info.Attributes = attributes;

    bool hasKids = (attributes & SFGAO_HASSUBFOLDER) != 0;
    if ((m_options & TF_NONFOLDERS) && !hasKids && (attributes & SFGAO_FOLDER) &&
        node->GetFolder()) {
        hasKids = true;
        if (!node->isExpanded()) {
            ListChildren(node, ListMode::Probe);
            hasKids = node->childCount() > 0;
            // A probe keeps one child at most: the next expansion must list them all.
            node->Info.Listed = false;
        }
    }
    if (!hasKids) {
        node->Info.Listed = false;
        deleteChildren(node);
        if (!node->MonitorStarted)
            StartMonitor(node);
    }
    node->setHasChildren(hasKids);
    node->UpdateImages();
    return true;
}

void TShellTree::ListChildren(TShellNode* node, ListMode mode) {
    if (!node)
        return;
    const std::shared_ptr<ShellFolder> folder = node->GetFolder();
    if (!folder)
        return;
    UpdateBracket bracket(*this);
    BusyCursor busy;

    std::uint32_t flags = static_cast<std::uint32_t>(m_options & 7) << 5;
    if (!node->Info.RelativeID)
        flags |= SHCONTF_FOLDERS;

    ChildIndex index;
    index.byFirstItem.reserve(static_cast<std::size_t>(node->childCount()));
    for (int i = 0; i < node->childCount(); ++i) {
        TShellNode* child = node->childNode(i);
        child->Info.Seen = false;
        index.add(child);
    }

    std::shared_ptr<EnumIdList> items;
    if (folder->EnumObjects(shellOwner(), flags, &items) == S_OK && items) {
        items->Reset();
        for (;;) {
            Pidl ID = nullptr;
            std::uint32_t fetched = 0;
            if (items->Next(1, &ID, &fetched) != S_OK || !ID) {
                idlFree(*Allocator, ID);
                break;
            }
            const bool accepted = AddOrUpdateChild(node, ID, index);
            if (mode == ListMode::Probe && accepted)
                break;
        }
    }
    deleteUnseenChildren(node);
    node->setHasChildren(node->childCount() > 0);
    SortChildren(node, false);
}

void TShellTree::deleteUnseenChildren(TShellNode* node) {
    for (int i = node->childCount() - 1; i >= 0; --i) {
        if (!node->childNode(i)->Info.Seen)
            delete node->takeChild(i);
    }
}

void TShellTree::deleteChildren(TShellNode* node) {
    if (node->childCount() == 0)
        return;
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    qDeleteAll(children);
}

void TShellTree::RefreshNode(TShellNode* node, bool recursive) {
    if (!node)
        return;
    ListChildren(node, ListMode::Full);
    if (!recursive)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        TShellNode* child = node->childNode(i);
        if (child->childCount() > 0 && child->isExpanded())
            RefreshNode(child, true);
        else
            child->Info.Listed = false;
    }
}

void TShellTree::RefreshTree() {
    UpdateBracket bracket(*this);
    RefreshNode(RootNode, true);
}

void TShellTree::SortChildren(TShellNode* node, bool recursive) {
    if (!node)
        return;
    if (node->childCount() > 1)
        node->sortChildren(0, Qt::AscendingOrder);
    if (recursive)
        for (int i = 0; i < node->childCount(); ++i)
            SortChildren(node->childNode(i), true);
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
    StopMonitorsBelow(node);
}
