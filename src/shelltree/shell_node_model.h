#pragma once
// The shell tree's node model: the nodes' shell items and identifier lists, the listing of a
// node's children and its merge into the children it has (shell_node_merge.cpp), the filters,
// the order of siblings and the shell helpers they share. No widget lives here: the merge runs
// on nodes that belong to no view, and what the model needs of its surroundings (the view's
// update bracket, a new node's check box, the icons shown, the folder monitors) it asks of its
// Host.
#include "shell/shell_namespace.h"
#include "shell_tree_types.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QTreeWidgetItem;
class TShellNode;

namespace shelltree {

// The namespace gave no desktop folder: there is nothing to show a tree of.
class NoDesktopFolder : public std::runtime_error {
  public:
    NoDesktopFolder() : std::runtime_error("the shell namespace has no desktop folder") {}
};

// What decides which items a listing keeps, how they look and in which order they stand.
struct ListingRules {
    bool showVirtualFolders = true;
    bool showSharedOverlay = true;
    bool showLinkOverlay = true;
    TVisOptions options = TF_FOLDERS;
    bool fileMaskUse = false;
    std::vector<std::string> masks{"*.*"};
    TFileSortType fileSortType = TFileSortType::so_Name;
    TFileSortOrder fileSortOrder = TFileSortOrder::so_Ascending;
    TOnDirAddEvent OnDirAdd;
    TOnFileAddEvent OnFileAdd;
};

// The SHCONTF enumeration flags of a set of TVisOption bits: the set's three bits shifted left.
constexpr TVisOptions VisOptionBits = TF_FOLDERS | TF_NONFOLDERS | TF_HIDDEN;
constexpr int EnumFlagsShift = 5;
constexpr std::uint32_t enumerationFlags(TVisOptions options) {
    return static_cast<std::uint32_t>(options & VisOptionBits) << EnumFlagsShift;
}
static_assert(enumerationFlags(TF_FOLDERS) == shell::SHCONTF_FOLDERS);
static_assert(enumerationFlags(TF_NONFOLDERS) == shell::SHCONTF_NONFOLDERS);
static_assert(enumerationFlags(TF_HIDDEN) == shell::SHCONTF_INCLUDEHIDDEN);

class ShellNodeModel {
  public:
    enum class ListMode { Full, Probe };

    // What the model asks of whoever shows its nodes and watches their folders. A model with
    // the plain Host shows nothing and watches nothing.
    class Host {
      public:
        virtual ~Host() = default;
        // A listing begins / ends; listings nest.
        virtual void listingBegins() {}
        virtual void listingEnds() {}
        // A node a listing made, before it joins its parent.
        virtual void nodeMade(TShellNode&) {}
        // node's folder is to be watched from now on (a monitor started by a listing or by a
        // button worked out; it runs once the listing and the paint under way are over).
        virtual void watch(TShellNode&) {}
        // These nodes, and all below them, are about to be deleted.
        virtual void retireNodes(const QList<QTreeWidgetItem*>&) {}
        // node's images were worked out anew (changed: they differ from before).
        virtual void imagesChanged(TShellNode&, bool /*changed*/) {}
        // node is being destroyed; its lists are still there.
        virtual void nodeDestroyed(TShellNode&) {}
        // node's item was renamed.
        virtual void nodeRenamed(TShellNode&) {}
    };

    // Throws NoDesktopFolder when the namespace gives no desktop folder, std::bad_alloc
    // when it gives no allocator.
    ShellNodeModel(std::shared_ptr<shell::ShellNamespace> ns, Host& host);
    ShellNodeModel(const ShellNodeModel&) = delete;
    ShellNodeModel& operator=(const ShellNodeModel&) = delete;

    ListingRules rules;
    // The owner handed to shell calls that may show something, and whether they may.
    shell::OwnerWindow OwnerWindow = 0;
    bool ShowMessages = true;
    [[nodiscard]] shell::OwnerWindow shellOwner() const { return ShowMessages ? OwnerWindow : 0; }

    [[nodiscard]] Host& host() const { return *m_host; }
    [[nodiscard]] shell::ShellNamespace& shellNamespace() const { return *m_namespace; }
    [[nodiscard]] shell::Malloc& allocator() const { return *m_allocator; }
    [[nodiscard]] const std::shared_ptr<shell::ShellFolder>& desktopFolder() const {
        return m_desktopFolder;
    }
    // The desktop's own list, held by the tree (nullptr until it has one).
    [[nodiscard]] shell::CPidl desktopID() const { return m_desktopID; }
    void setDesktopID(shell::CPidl id) { m_desktopID = id; }
    // How a Windows path is found to be an existing folder (the platform's check unless
    // replaced, for instance to follow a namespace of a test).
    void setFolderExistsCheck(std::function<bool(const std::string&)> check);
    [[nodiscard]] const std::function<bool(const std::string&)>& folderExists() const {
        return m_folderExists;
    }

    // Shell helpers: the display name of an item of folder (STRRET of every kind); the
    // file-system path of an absolute list (empty when it has none); a Windows path parsed
    // into a list relative to folder (nullptr when it does not parse); the attributes of an
    // item (0 when the query fails).
    QString displayNameOf(shell::ShellFolder& folder, shell::CPidl ID, std::uint32_t flags);
    [[nodiscard]] std::string pathOf(shell::CPidl absolute) const;
    shell::Pidl ParsePath(shell::ShellFolder& folder, const std::string& path, bool normalise);
    std::uint32_t attributesOf(shell::ShellFolder& folder, shell::CPidl ID, bool* ok = nullptr,
                               std::uint32_t mask = shell::SFGAO_TREE_QUERY);

    // Gives node its item: ID (owned from now on; nullptr keeps the one it has) in folder.
    // known: the attributes of ID in folder when the caller has just asked for them.
    void SetItem(TShellNode* node, const std::shared_ptr<shell::ShellFolder>& folder,
                 shell::Pidl ID, bool recursive, const std::uint32_t* known = nullptr);
    // Lists node's children and merges them into the ones it has (shell_node_merge.cpp).
    void ListChildren(TShellNode* node, ListMode mode);
    void RefreshNode(TShellNode* node, bool recursive);
    void SortChildren(TShellNode* node, bool recursive);
    // The order of two sibling nodes: negative, zero or positive.
    [[nodiscard]] int compareNodes(const TShellNode& a, const TShellNode& b) const;
    // All children of node go, their monitors first.
    void deleteChildren(TShellNode* node);

    // Expand buttons left to be worked out when first needed (see shell_node_merge.cpp).
    [[nodiscard]] int pendingButtons() const { return m_pendingKids; }
    void resolveHasChildren(TShellNode* node);
    // A node's button no longer waits, or the node goes while it still waited.
    void buttonSettled(TShellNode& node);

  private:
    struct ChildIndex;
    struct NewChildren;
    // Whether an item of attributes in folder stays in the listing (filters and add events).
    bool accepts(shell::ShellFolder& folder, shell::CPidl ID, std::uint32_t attributes);
    bool AddOrUpdateChild(TShellNode* parent, shell::Pidl ID, ChildIndex& index,
                          NewChildren& added);
    // The new or matched node of an accepted item, with its item, caption and attributes.
    TShellNode* takeItem(TShellNode* parent, TShellNode* node, shell::Pidl ID,
                         std::uint32_t attributes, bool attributesOk, NewChildren& added);
    void setExpandButton(TShellNode* node, std::uint32_t attributes);
    void putInOrder(TShellNode* node, NewChildren& added, bool allNew);
    void deleteUnseenChildren(TShellNode* node);
    // Whether a listing may leave a child's expand button to be worked out when first needed:
    // only when nothing at listing time depends on SFGAO_HASSUBFOLDER (no add event that
    // receives the attributes, no probe for files).
    [[nodiscard]] bool expandButtonsMayWait() const;
    void markHasChildrenPending(TShellNode* node);
    // Every node above node is expanded: its row can be shown.
    [[nodiscard]] static bool ancestorsExpanded(const TShellNode* node);

    std::shared_ptr<shell::ShellNamespace> m_namespace;
    Host* m_host;
    std::shared_ptr<shell::Malloc> m_allocator;
    std::shared_ptr<shell::ShellFolder> m_desktopFolder;
    shell::CPidl m_desktopID = nullptr;
    std::function<bool(const std::string&)> m_folderExists;
    int m_pendingKids = 0; // nodes whose expand button waits to be worked out
};

} // namespace shelltree
