// The node model's shell helpers, a node's item and identifier lists, the refresh and order of
// a node's children, and the expand buttons left to be worked out when first needed. The
// listing and its merge are in shell_node_merge.cpp.
#include "shell_node_model.h"

#include "folder_path.h"
#include "platform/file_system.h"
#include "shell/item_id_list.h"
#include "shell/task_allocator.h"
#include "shell_node.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace shell;

namespace shelltree {

namespace {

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

} // namespace

ShellNodeModel::ShellNodeModel(std::shared_ptr<ShellNamespace> ns, Host& host)
    : m_namespace(std::move(ns)), m_host(&host) {
    if (!m_namespace || Failed(m_namespace->GetMalloc(&m_allocator)) || !m_allocator)
        throw std::bad_alloc();
    if (Failed(m_namespace->GetDesktopFolder(&m_desktopFolder)) || !m_desktopFolder)
        throw NoDesktopFolder();
    m_folderExists = [](const std::string& path) { return platform::folderExists(path); };
}

void ShellNodeModel::setFolderExistsCheck(std::function<bool(const std::string&)> check) {
    m_folderExists = std::move(check);
}

// ---- shell helpers

QString ShellNodeModel::displayNameOf(ShellFolder& folder, CPidl ID, std::uint32_t flags) {
    CPidl item = idlOrEmpty(ID);
    StrRet answer;
    if (Succeeded(folder.GetDisplayNameOf(item, flags, &answer))) {
        switch (answer.uType) {
        case STRRET_WSTR:
            if (answer.pOleStr) {
                QString text = QString::fromUtf16(answer.pOleStr);
                m_allocator->Free(answer.pOleStr);
                return text;
            }
            break;
        case STRRET_OFFSET: {
            // The text must lie inside the list; an offset past its end names nothing.
            const std::size_t total = idlSize(item) + 2;
            if (answer.uOffset < total) {
                const char* text = reinterpret_cast<const char*>(item) + answer.uOffset;
                return QString::fromLocal8Bit(
                    text, static_cast<qsizetype>(strnlen(text, total - answer.uOffset)));
            }
            return {};
        }
        case STRRET_CSTR:
            return QString::fromLocal8Bit(answer.cStr,
                                          static_cast<qsizetype>(strnlen(answer.cStr, MAX_PATH)));
        default:
            break;
        }
    }
    if (flags == 0)
        return displayNameOf(folder, ID, SHGDN_FORPARSING);
    return {};
}

std::string ShellNodeModel::pathOf(CPidl absolute) const {
    if (!absolute)
        return {};
    char buffer[MAX_PATH + 1] = {};
    if (!m_namespace->GetPathFromIDList(absolute, buffer))
        return {};
    buffer[MAX_PATH] = '\0';
    return std::string(buffer);
}

Pidl ShellNodeModel::ParsePath(ShellFolder& folder, const std::string& path, bool normalise) {
    // The shell takes 300 UTF-16 units and a terminator.
    constexpr std::size_t MaxPathUnits = 300;
    const std::string parsed =
        normalise ? NormalizeFolderPath(path, m_folderExists, platform::currentFolder()) : path;
    if (parsed.empty())
        return nullptr;
    const std::u16string wide = QString::fromLocal8Bit(parsed).toStdU16String();
    if (wide.size() > MaxPathUnits)
        return nullptr;
    PidlHolder out(*m_allocator);
    std::uint32_t eaten = 0;
    std::uint32_t attributes = SFGAO_VALIDATE;
    if (folder.ParseDisplayName(shellOwner(), wide.c_str(), &eaten, out.out(), &attributes) != S_OK)
        return nullptr;
    return out.release();
}

std::uint32_t ShellNodeModel::attributesOf(ShellFolder& folder, CPidl ID, bool* ok,
                                           std::uint32_t mask) {
    std::uint32_t attributes = mask;
    CPidl items[1] = {idlOrEmpty(ID)};
    const bool done = Succeeded(folder.GetAttributesOf(1, items, &attributes));
    if (ok)
        *ok = done;
    return done ? attributes : 0;
}

// ---- a node's item

void ShellNodeModel::SetItem(TShellNode* node, const std::shared_ptr<ShellFolder>& folder, Pidl ID,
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
            idlFree(*m_allocator, info.RelativeID);
            info.RelativeID = ID;
        }
    }
    Pidl absolute = nullptr;
    if (TShellNode* parent = node->parentNode()) {
        if (idlCount(info.RelativeID) == 0) {
            absolute = idlCopy(*m_allocator, parent->Info.AbsoluteID);
        } else {
            CPidl head = parent->GetFolder() ? parent->Info.AbsoluteID : nullptr;
            // A node merged again with the same item keeps its list: the new one would hold
            // the same bytes (the refresh of a large folder asks this of every child).
            if (sameAppendedFirst(info.AbsoluteID, head, info.RelativeID))
                absolute = info.AbsoluteID;
            else
                absolute = idlAppendFirst(*m_allocator, head, info.RelativeID);
        }
    } else {
        absolute = idlCopy(*m_allocator, info.RelativeID);
    }
    if (absolute != info.AbsoluteID) {
        idlFree(*m_allocator, info.AbsoluteID);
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

// ---- children

void ShellNodeModel::RefreshNode(TShellNode* node, bool recursive) {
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

void ShellNodeModel::deleteChildren(TShellNode* node) {
    if (node->childCount() == 0)
        return;
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    m_host->retireNodes(children);
    qDeleteAll(children);
}

int ShellNodeModel::compareNodes(const TShellNode& a, const TShellNode& b) const {
    const bool files = a.isFileNode() && b.isFileNode();
    const int column = files ? static_cast<int>(rules.fileSortType) : 0;
    if (!a.Info.ParentFolder)
        return 0;
    int order = compareOrder(a.Info.ParentFolder->CompareIDs(column, idlOrEmpty(a.Info.RelativeID),
                                                             idlOrEmpty(b.Info.RelativeID)));
    // Two files keep the stored direction: the shell's order for so_Descending, reversed for
    // so_Ascending.
    if (files && rules.fileSortOrder == TFileSortOrder::so_Ascending)
        order = -order;
    return order;
}

void ShellNodeModel::SortChildren(TShellNode* node, bool recursive) {
    if (!node)
        return;
    // Children already in order (a refresh with nothing new) are left as they are: the view
    // then keeps its layout.
    bool ordered = true;
    for (int i = 1; i < node->childCount() && ordered; ++i)
        ordered = compareNodes(*node->childNode(i - 1), *node->childNode(i)) <= 0;
    if (!ordered) {
        if (node->treeWidget()) {
            // The view's own sort (stable, by the same order) keeps expansion and selection.
            node->sortChildren(0, Qt::AscendingOrder);
        } else {
            // Nodes that no view shows are sorted here: the item's sort needs a view.
            QList<QTreeWidgetItem*> children = node->takeChildren();
            std::stable_sort(children.begin(), children.end(),
                             [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                                 return compareNodes(*static_cast<const TShellNode*>(a),
                                                     *static_cast<const TShellNode*>(b)) < 0;
                             });
            node->addChildren(children);
        }
    }
    if (recursive)
        for (int i = 0; i < node->childCount(); ++i)
            SortChildren(node->childNode(i), true);
}

// ---- expand buttons worked out when first needed

bool ShellNodeModel::expandButtonsMayWait() const {
    return !(rules.options & TF_NONFOLDERS) && !rules.OnDirAdd && !rules.OnFileAdd;
}

void ShellNodeModel::markHasChildrenPending(TShellNode* node) {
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

void ShellNodeModel::buttonSettled(TShellNode& node) {
    if (node.m_kidsPending) {
        node.m_kidsPending = false;
        --m_pendingKids;
    }
}

void ShellNodeModel::resolveHasChildren(TShellNode* node) {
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
            m_host->watch(*node);
    }
    node->setHasChildren(hasKids);
}

bool ShellNodeModel::ancestorsExpanded(const TShellNode* node) {
    for (const TShellNode* up = node->parentNode(); up; up = up->parentNode())
        if (!up->isExpanded())
            return false;
    return true;
}

} // namespace shelltree
