// Listing a node's children and merging them into the nodes it has: the child index that
// matches listed items with children, the filter decision for one item, and the new nodes
// that join their parent in one step when the listing ends.
#include "file_masks.h"
#include "shell/item_id_list.h"
#include "shell_node.h"
#include "shell_node_model.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace shell;

namespace shelltree {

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
struct ShellNodeModel::ChildIndex {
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
struct ShellNodeModel::NewChildren {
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

// The name part of a parsing name: the text after its last "\" or ":".
std::string namePart(const std::string& parsing) {
    const std::size_t cut = parsing.find_last_of("\\:");
    return cut == std::string::npos ? parsing : parsing.substr(cut + 1);
}

} // namespace

bool ShellNodeModel::accepts(ShellFolder& folder, CPidl ID, std::uint32_t attributes) {
    if (!rules.showVirtualFolders && !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return false;
    // Items outside the file system raise no event.
    if (!(attributes & SFGAO_FILESYSTEM))
        return true;
    const auto parsingName = [&] {
        return displayNameOf(folder, ID, SHGDN_FORPARSING).toLocal8Bit().toStdString();
    };
    bool allow = true;
    const bool file = !(attributes & SFGAO_FOLDER) && (rules.options & TF_NONFOLDERS);
    if (!file) {
        if (rules.OnDirAdd)
            rules.OnDirAdd(parsingName(), attributes, allow);
        return allow;
    }
    // A file the masks refuse raises no event.
    std::string parsing;
    if (rules.fileMaskUse) {
        parsing = parsingName();
        if (!MatchesAnyMask(namePart(parsing), rules.masks))
            return false;
    }
    if (rules.OnFileAdd) {
        if (!rules.fileMaskUse)
            parsing = parsingName();
        rules.OnFileAdd(parsing, attributes, allow);
    }
    return allow;
}

bool ShellNodeModel::AddOrUpdateChild(TShellNode* parent, Pidl ID, ChildIndex& index,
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
    if (!accepts(*folder, ID, attributes)) {
        if (node) {
            node->Info.Seen = false;
            index.giveBack(ID, position);
        }
        idlFree(*m_allocator, ID);
        return false;
    }

    node = takeItem(parent, node, ID, attributes, attributesOk, added);
    if (buttonWaits) {
        markHasChildrenPending(node);
        node->UpdateImages();
        return true;
    }
    setExpandButton(node, attributes);
    node->UpdateImages();
    return true;
}

TShellNode* ShellNodeModel::takeItem(TShellNode* parent, TShellNode* node, Pidl ID,
                                     std::uint32_t attributes, bool attributesOk,
                                     NewChildren& added) {
    const std::shared_ptr<ShellFolder> folder = parent->GetFolder();
    // The attributes just asked for serve SetItem as well: a second query per item would
    // look at every folder again for nothing (they are the node's attributes below anyway).
    const std::uint32_t* known = attributesOk ? &attributes : nullptr;
    if (!node) {
        node = new TShellNode(*this);
        node->m_pendingParent = parent;
        added.nodes.append(node);
        m_host->nodeMade(*node);
        node->Info.Listed = false;
    }
    SetItem(node, folder, ID, false, known);
    node->setCaption(node->GetDisplayName());
    m_host->watch(*parent);
    node->Info.Seen = true;
    node->Info.Attributes = attributes;
    return node;
}

void ShellNodeModel::setExpandButton(TShellNode* node, std::uint32_t attributes) {
    bool hasKids = (attributes & SFGAO_HASSUBFOLDER) != 0;
    if ((rules.options & TF_NONFOLDERS) && !hasKids && (attributes & SFGAO_FOLDER) &&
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
        // A node without children is watched so that it can gain an expand button.
        if (!node->MonitorStarted)
            m_host->watch(*node);
    }
    node->setHasChildren(hasKids);
}

void ShellNodeModel::ListChildren(TShellNode* node, ListMode mode) {
    if (!node)
        return;
    const std::shared_ptr<ShellFolder> folder = node->GetFolder();
    if (!folder)
        return;
    struct Listing {
        Host& host;
        explicit Listing(Host& h) : host(h) { host.listingBegins(); }
        ~Listing() { host.listingEnds(); }
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;
    } listing(*m_host);

    std::uint32_t flags = enumerationFlags(rules.options);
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
                idlFree(*m_allocator, ID);
                break;
            }
            const bool accepted = AddOrUpdateChild(node, ID, index, added);
            if (mode == ListMode::Probe && accepted)
                break;
        }
    }
    putInOrder(node, added, index.nodes.empty());
}

void ShellNodeModel::putInOrder(TShellNode* node, NewChildren& added, bool allNew) {
    // A level listed for the first time is put in order before it joins the tree, in the
    // order the tree's sort gives (a stable sort by the same comparison), so that the view
    // takes it once instead of once more to sort it.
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

void ShellNodeModel::deleteUnseenChildren(TShellNode* node) {
    QList<QTreeWidgetItem*> unseen;
    for (int i = 0; i < node->childCount(); ++i)
        if (!node->childNode(i)->Info.Seen)
            unseen.append(node->child(i));
    if (unseen.isEmpty())
        return;
    m_host->retireNodes(unseen);
    for (int i = node->childCount() - 1; i >= 0; --i) {
        if (!node->childNode(i)->Info.Seen)
            delete node->takeChild(i);
    }
}

} // namespace shelltree
