#pragma once
// One node of the shell tree: its shell item (TNodeInfo), its own folder bound on demand, its
// caption and images, its expand button and its monitor. A node belongs to a node model
// (shell_node_model.h) from construction to destruction, shown by a tree or by nothing.
#include "shell/shell_folder.h"

#include <QTreeWidgetItem>

#include <cstdint>
#include <memory>

class TShellTree;
class TDiscMonitorThread;
struct TNodeToken;
namespace shelltree {
class NodeMonitors;
class ShellNodeModel;
} // namespace shelltree

// The shell data of one node. The node owns both lists and holds one reference on each folder.
struct TNodeInfo {
    shell::Pidl RelativeID = nullptr; // relative to ParentFolder; the root's is its full list
    shell::Pidl AbsoluteID = nullptr; // from the desktop
    std::shared_ptr<shell::ShellFolder> ParentFolder;
    std::shared_ptr<shell::ShellFolder> Folder; // the node's own folder, bound on demand
    std::uint32_t Attributes = 0;               // SFGAO bits
    bool Listed = false;                        // children listed
    bool Seen = false;                          // used by the merge of a listing
};

// One node of a TShellTree: one shell item. Every node of the tree is a TShellNode; it belongs
// to its tree's node model from construction to destruction and releases its lists through
// the model's allocator.
class TShellNode : public QTreeWidgetItem {
  public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 0x5348;

    explicit TShellNode(shelltree::ShellNodeModel& owner);
    explicit TShellNode(TShellTree& owner);
    ~TShellNode() override;
    TShellNode(const TShellNode&) = delete;
    TShellNode& operator=(const TShellNode&) = delete;

    bool FolderBound = false;
    bool MonitorStarted = false; // watched; set and cleared by the tree's NodeMonitors
    TNodeInfo Info;
    bool CheckState = false;
    TDiscMonitorThread* Monitor = nullptr; // the same: none when the folder has no path

    // The image, the selected image and the overlay from the item's icons and attributes.
    virtual void UpdateImages();
    // The caption of the item.
    virtual QString GetDisplayName();
    // Renames the shell item; true when the shell did.
    virtual bool Rename(const QString& NewName);

    // The node's own folder: bound on first request, and again after a failed bind or a new
    // item; nullptr when it cannot be bound.
    std::shared_ptr<shell::ShellFolder> GetFolder();

    [[nodiscard]] shelltree::ShellNodeModel& model() const { return *m_model; }
    // The tree that shows the node; nullptr when its model belongs to no tree.
    [[nodiscard]] TShellTree* tree() const;
    [[nodiscard]] TShellNode* parentNode() const;
    [[nodiscard]] TShellNode* childNode(int index) const;
    // A file: a file-system item that is no folder.
    [[nodiscard]] bool isFileNode() const;
    // The expand button. A listing may leave it to be worked out when first needed (the row
    // is drawn, the node expands, or this is read): reading it then asks the shell about the
    // item, and a node found childless starts its monitor.
    bool hasChildren();
    void setHasChildren(bool hasKids);
    // The expand button waits to be worked out from the item's SFGAO_HASSUBFOLDER.
    [[nodiscard]] bool hasChildrenPending() const { return m_kidsPending; }
    [[nodiscard]] QString caption() const { return text(0); }
    void setCaption(const QString& caption);

    int ImageIndex = -1;
    int SelectedIndex = -1;
    // The overlays: the image list's first overlay image (the shared hand), its second (the
    // link arrow), or none.
    static constexpr int SharedOverlay = 0;
    static constexpr int LinkOverlay = 1;
    static constexpr int NoOverlay = -1;
    int OverlayIndex = NoOverlay;
    // Shows the image indexes with the tree's image list, or no icon when it has none attached.
    void applyIcon();
    [[nodiscard]] bool iconShown() const { return m_iconShown; }

    // The order of the tree's custom sort (see TShellTree::compareNodes).
    bool operator<(const QTreeWidgetItem& other) const override;

  private:
    friend class TShellTree;
    friend class shelltree::NodeMonitors;
    friend class shelltree::ShellNodeModel;
    shelltree::ShellNodeModel* m_model;
    // The parent a new node will be added to at the end of the listing that made it.
    TShellNode* m_pendingParent = nullptr;
    bool m_kidsPending = false;
    bool m_iconShown = false; // the item shows an icon (applyIcon keeps this)
    // Handed to the node's monitors; cleared when the node goes (see TNodeToken).
    std::shared_ptr<TNodeToken> m_token;
};
