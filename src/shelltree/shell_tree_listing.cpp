// Listing a node's children and merging them with the nodes it has, expanding and
// collapsing, and the order of siblings.
#include "file_masks.h"
#include "shell/item_id_list.h"
#include "shell_tree.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace shell;

// The children of one node that a listing has not matched yet, by the bytes of their first
// item, in child order: the first candidate of a key is the first child that the merge rule
// ("the first child whose Seen is clear and whose first item matches") would find, without a
// scan of the whole level for every listed item.
//
// A listing that comes in the children's own order (a refresh of an unchanged level of a
// namespace that lists in its sort order) matches each item with the next child: while every
// child before that one is matched, it is the first unmatched child of all, so the rule holds
// without an index. At the first item that is not the next child's, the index is built, and
// used for the rest of the listing. Its keys are copies, kept in one buffer, so that a matched
// node may give up its old identifier while the index is still in use.
struct TShellTree::ChildIndex {
    std::vector<TShellNode*> nodes; // the children, in child order
    std::size_t inOrder = 0;        // while not built: the children before this one are matched
    bool built = false;
    std::string keys;          // the first items, one after the other
    std::vector<int> nextSame; // the next child of the same key; -1 after the last
    std::unordered_map<std::string_view, int> heads; // key -> first child not yet matched

    // The key of the same-first-item test: the item's bytes, only its size when below 3.
    static std::string_view key(CPidl list) {
        list = idlOrEmpty(list);
        const std::size_t size = static_cast<std::size_t>(list[0] | (list[1] << 8));
        return std::string_view(reinterpret_cast<const char*>(list), size < 3 ? 2 : size);
    }

    // Takes the children of parent and clears their Seen.
    explicit ChildIndex(TShellNode* parent) {
        const int count = parent->childCount();
        nodes.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            TShellNode* child = parent->childNode(i);
            child->Info.Seen = false;
            nodes.push_back(child);
        }
    }

    void build() {
        built = true;
        std::size_t total = 0;
        for (TShellNode* child : nodes)
            total += key(child->Info.RelativeID).size();
        keys.resize(total); // no reallocation below: the views stay valid
        nextSame.assign(nodes.size(), -1);
        heads.reserve(nodes.size());
        // From the last child to the first, each one goes in front of the later ones of its
        // key: the chains end in child order. Matched children stay in (take skips them).
        std::size_t at = total;
        for (std::size_t i = nodes.size(); i-- > 0;) {
            const std::string_view bytes = key(nodes[i]->Info.RelativeID);
            at -= bytes.size();
            std::memcpy(keys.data() + at, bytes.data(), bytes.size());
            const std::string_view own(keys.data() + at, bytes.size());
            const auto [head, fresh] = heads.try_emplace(own, static_cast<int>(i));
            if (!fresh) {
                nextSame[i] = head->second;
                head->second = static_cast<int>(i);
            }
        }
    }

    // The first unmatched child whose first item is that of ID, taken out of the index.
    TShellNode* take(CPidl ID, int& position) {
        position = -1;
        if (!built) {
            if (inOrder < nodes.size() && key(nodes[inOrder]->Info.RelativeID) == key(ID)) {
                position = static_cast<int>(inOrder++);
                return nodes[static_cast<std::size_t>(position)];
            }
            build();
        }
        const auto found = heads.find(key(ID));
        if (found == heads.end())
            return nullptr;
        int at = found->second;
        while (at >= 0 && nodes[static_cast<std::size_t>(at)]->Info.Seen)
            at = nextSame[static_cast<std::size_t>(at)];
        if (at < 0) {
            found->second = -1;
            return nullptr;
        }
        found->second = nextSame[static_cast<std::size_t>(at)];
        position = at;
        return nodes[static_cast<std::size_t>(at)];
    }
    // A refused match goes back in front: it is again the first unmatched child of its key.
    void giveBack(CPidl ID, int position) {
        if (!built) {
            inOrder = static_cast<std::size_t>(position); // the child just taken
            return;
        }
        const auto found = heads.find(key(ID));
        if (found != heads.end())
            found->second = position;
    }
};

// The nodes a listing made, complete but not yet in the tree: they join their parent as its
// last children in one step when the listing ends (also when it ends early), so that the view
// hears of them once instead of once per node and property.
struct TShellTree::NewChildren {
    TShellNode* parent;
    QList<QTreeWidgetItem*> nodes;
    explicit NewChildren(TShellNode* up) : parent(up) {}
    ~NewChildren() { flush(); }
    NewChildren(const NewChildren&) = delete;
    NewChildren& operator=(const NewChildren&) = delete;
    void flush() {
        if (nodes.isEmpty())
            return;
        for (QTreeWidgetItem* node : nodes)
            static_cast<TShellNode*>(node)->m_pendingParent = nullptr;
        parent->addChildren(nodes);
        nodes.clear();
    }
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

// Whether list holds exactly head's items followed by the first item of item.
bool sameAppendedFirst(CPidl list, CPidl head, CPidl item) {
    if (!list || !item)
        return false;
    const std::uint32_t headSize = idlSize(head);
    const std::uint32_t itemSize = static_cast<std::uint32_t>(item[0] | (item[1] << 8));
    if (itemSize < 2 || idlSize(list) != headSize + itemSize)
        return false;
    return (headSize == 0 || std::memcmp(list, head, headSize) == 0) &&
           std::memcmp(list + headSize, item, itemSize) == 0;
}

// The name part of a parsing name: the text after its last "\" or ":".
std::string namePart(const std::string& parsing) {
    const std::size_t cut = parsing.find_last_of("\\:");
    return cut == std::string::npos ? parsing : parsing.substr(cut + 1);
}

} // namespace

void TShellTree::SetItem(TShellNode* node, const std::shared_ptr<ShellFolder>& folder, Pidl ID,
                         bool recursive, const std::uint32_t* known) {
    TNodeInfo& info = node->Info;
    if (known) {
        info.Attributes = *known;
    } else if (ID && folder) {
        bool ok = false;
        const std::uint32_t attributes = attributesOf(*folder, ID, &ok);
        if (ok)
            info.Attributes = attributes;
    }
    if (info.ParentFolder != folder)
        info.ParentFolder = folder;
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
        if (idlCount(info.RelativeID) == 0) {
            absolute = idlCopy(*Allocator, parent->Info.AbsoluteID);
        } else {
            CPidl head = parent->GetFolder() ? parent->Info.AbsoluteID : nullptr;
            // A node merged again with the same item keeps its list: the new one would hold
            // the same bytes (the refresh of a large folder asks this of every child).
            if (sameAppendedFirst(info.AbsoluteID, head, info.RelativeID))
                absolute = info.AbsoluteID;
            else
                absolute = idlAppendFirst(*Allocator, head, info.RelativeID);
        }
    } else {
        absolute = idlCopy(*Allocator, info.RelativeID);
    }
    if (absolute != info.AbsoluteID) {
        idlFree(*Allocator, info.AbsoluteID);
        info.AbsoluteID = absolute;
    }
    if (recursive) {
        const std::shared_ptr<ShellFolder> own = node->GetFolder();
        for (int i = 0; i < node->childCount(); ++i) {
            TShellNode* child = node->childNode(i);
            SetItem(child, own, child->Info.RelativeID, true);
        }
    }
}

bool TShellTree::AddOrUpdateChild(TShellNode* parent, Pidl ID, ChildIndex& index,
                                  NewChildren& added) {
    int position = -1;
    TShellNode* node = index.take(ID, position);
    if (node)
        node->Info.Seen = true;

    const std::shared_ptr<ShellFolder> folder = parent->GetFolder();
    // A new child, or one without children of its own, may leave its expand button to be
    // worked out when first needed: SFGAO_HASSUBFOLDER costs a look at the disk per item,
    // and most rows of a large folder are never drawn. (Expanded or not, a childless node
    // ends the same way once the button is known; its own monitor starts then.)
    const bool buttonWaits = expandButtonsMayWait() && (!node || node->childCount() == 0);
    bool attributesOk = false;
    const std::uint32_t attributes =
        attributesOf(*folder, ID, &attributesOk,
                     buttonWaits ? SFGAO_TREE_QUERY & ~SFGAO_HASSUBFOLDER : SFGAO_TREE_QUERY);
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
        if (node) {
            node->Info.Seen = false;
            index.giveBack(ID, position);
        }
        idlFree(*Allocator, ID);
        return false;
    }

    // The attributes just asked for serve SetItem as well: a second query per item would
    // look at every folder again for nothing (they are the node's attributes below anyway).
    const std::uint32_t* known = attributesOk ? &attributes : nullptr;
    if (node) {
        SetItem(node, folder, ID, false, known);
        node->setCaption(node->GetDisplayName());
    } else {
        node = new TShellNode(*this);
        node->m_pendingParent = parent;
        added.nodes.append(node);
        applyCheckBox(node);
        SetItem(node, folder, ID, false, known);
        node->setCaption(node->GetDisplayName());
        node->Info.Listed = false;
    }
    StartMonitor(parent);
    node->Info.Seen = true;
    node->Info.Attributes = attributes;
    if (buttonWaits) {
        markHasChildrenPending(node);
        node->UpdateImages();
        return true;
    }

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
    struct Listing {
        TShellTree& tree;
        explicit Listing(TShellTree& t) : tree(t) { ++tree.m_listingDepth; }
        ~Listing() {
            if (--tree.m_listingDepth == 0 && !tree.m_toResume.empty())
                tree.resumeStartedMonitors();
        }
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;
    } listing(*this);

    std::uint32_t flags = static_cast<std::uint32_t>(m_options & 7) << 5;
    if (!node->Info.RelativeID)
        flags |= SHCONTF_FOLDERS;

    ChildIndex index(node);

    NewChildren added(node);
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
            const bool accepted = AddOrUpdateChild(node, ID, index, added);
            if (mode == ListMode::Probe && accepted)
                break;
        }
    }
    // A level listed for the first time is put in order before it joins the tree, in the
    // order the tree's sort gives (a stable sort by the same comparison), so that the view
    // takes it once instead of once more to sort it.
    const bool allNew = index.nodes.empty();
    if (allNew) {
        const auto before = [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            return compareNodes(*static_cast<const TShellNode*>(a),
                                *static_cast<const TShellNode*>(b)) < 0;
        };
        // A namespace that lists in its own order costs one comparison per child here.
        if (!std::is_sorted(added.nodes.begin(), added.nodes.end(), before))
            std::stable_sort(added.nodes.begin(), added.nodes.end(), before);
    }
    added.flush();
    deleteUnseenChildren(node);
    node->setHasChildren(node->childCount() > 0);
    if (!allNew)
        SortChildren(node, false);
}

bool TShellTree::expandButtonsMayWait() const {
    return !(m_options & TF_NONFOLDERS) && !OnDirAdd && !OnFileAdd;
}

void TShellTree::markHasChildrenPending(TShellNode* node) {
    if (!node->m_kidsPending) {
        node->m_kidsPending = true;
        ++m_pendingKids;
    }
    // A new node starts without the button, as most folders of a large level have no
    // subfolder: the view then lays the level out again only for the rows that gain one. A
    // known node keeps what it shows until its button is worked out.
    if (!node->treeWidget() && node->childIndicatorPolicy() != QTreeWidgetItem::DontShowIndicator)
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void TShellTree::resolveHasChildren(TShellNode* node) {
    if (!node || !node->m_kidsPending)
        return;
    bool hasKids = false;
    if (node->Info.ParentFolder && node->Info.RelativeID) {
        bool ok = false;
        const std::uint32_t bits =
            attributesOf(*node->Info.ParentFolder, node->Info.RelativeID, &ok);
        hasKids = ok && (bits & SFGAO_HASSUBFOLDER);
    }
    if (hasKids) {
        node->Info.Attributes |= SFGAO_HASSUBFOLDER;
    } else {
        node->Info.Attributes &= ~SFGAO_HASSUBFOLDER;
        node->Info.Listed = false;
        deleteChildren(node);
        // A childless node is watched for its first subfolder from the moment its button is
        // known: until then nobody saw the button, and this look at the disk is fresh. Below
        // a collapsed node nothing is watched (a collapse ended those monitors), so a node
        // read there gets none, as it would have none had the listing worked it out.
        if (!node->MonitorStarted && ancestorsExpanded(node))
            startMonitor(node, true);
    }
    node->setHasChildren(hasKids);
}

bool TShellTree::ancestorsExpanded(const TShellNode* node) {
    for (const TShellNode* up = node->parentNode(); up; up = up->parentNode())
        if (!up->isExpanded())
            return false;
    return true;
}

void TShellTree::resolveVisibleHasChildren() {
    // The rows first, then the buttons: a changed button asks the view for a new layout, which
    // the next step through the rows would make at once, for every row.
    std::vector<TShellNode*> shown;
    const int bottom = viewport()->height();
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() >= bottom)
            break;
        auto* node = static_cast<TShellNode*>(itemFromIndex(index));
        if (node && node->m_kidsPending)
            shown.push_back(node);
    }
    for (TShellNode* node : shown)
        resolveHasChildren(node);
}

void TShellTree::paintEvent(QPaintEvent* event) {
    if (m_pendingKids > 0)
        resolveVisibleHasChildren();
    QTreeWidget::paintEvent(event);
}

void TShellTree::deleteUnseenChildren(TShellNode* node) {
    QList<QTreeWidgetItem*> unseen;
    for (int i = 0; i < node->childCount(); ++i)
        if (!node->childNode(i)->Info.Seen)
            unseen.append(node->child(i));
    if (unseen.isEmpty())
        return;
    retireNodes(unseen);
    for (int i = node->childCount() - 1; i >= 0; --i) {
        if (!node->childNode(i)->Info.Seen)
            delete node->takeChild(i);
    }
}

void TShellTree::deleteChildren(TShellNode* node) {
    if (node->childCount() == 0)
        return;
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    retireNodes(children);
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
    // Children already in order (a refresh with nothing new) are left as they are: the view
    // then keeps its layout.
    bool ordered = true;
    for (int i = 1; i < node->childCount() && ordered; ++i)
        ordered = compareNodes(*node->childNode(i - 1), *node->childNode(i)) <= 0;
    if (!ordered)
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
    resolveHasChildren(node);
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
