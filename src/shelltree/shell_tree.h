#pragma once
// The shell tree's view: the control on QTreeWidget with its published properties and events,
// its root and rebuilds (shell_tree.cpp), expanding, collapsing and the expand buttons of rows
// about to be drawn (shell_tree_listing.cpp), the selection, check boxes, label editing and the
// wheel (shell_tree_select.cpp), and where the device window and the context menu join it
// (shell_tree_hooks.cpp). The tree is the host of two parts that know no widget: the node
// model with its listing and merge (shell_node_model.h), and the lifecycle of the folder
// monitors that watch its nodes (node_monitors.h; the threads are TDiscMonitorThread's).
#include "node_monitors.h"
#include "shell/shell_namespace.h"
#include "shell/task_allocator.h"
#include "shell_node.h"
#include "shell_node_model.h"
#include "shell_tree_dbt.h"
#include "shell_tree_types.h"

#include <QMenu>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// A tree view over the shell namespace: the desktop, My Computer, drives, folders and, when
// asked for, files. A node's children are listed when it first expands and merged with a
// fresh listing later, so that unchanged nodes (byte-identical first items) keep their
// children, expansion and selection. All shell access goes through the namespace handed in.
// The control's window exists from its first show (or createWindow()); the owner window it
// hands the shell is the address of the QWidget that holds it (0: show nothing).
namespace platform {
class MountWatcher;
}

class TShellTree : public QTreeWidget,
                   public shelltree::ShellNodeModel::Host,
                   private shelltree::NodeMonitors::Client {
    Q_OBJECT
    // First of the members: the published events below are its fields.
    shelltree::ShellNodeModel m_model;

  public:
    using ListMode = shelltree::ShellNodeModel::ListMode;
    // What a rebuild keeps: nothing (the root's kind changed, the form was loaded, the window
    // was made), nothing (RootPIDL or the user root changed), or the selection (RootDir
    // changed).
    enum class RebuildMode { RootKindChanged, RootPidlChanged, RootDirChanged };

    // Throws std::bad_alloc when the namespace gives no allocator, shelltree::NoDesktopFolder
    // when it gives no desktop folder.
    // devices, when given, tells the tree of volumes that come and go; it must outlive the
    // tree.
    explicit TShellTree(std::shared_ptr<shell::ShellNamespace> ns, QWidget* parent = nullptr,
                        platform::MountWatcher* devices = nullptr);
    ~TShellTree() override;

    // Form reading: while loading, assignments only store their values; the end rebuilds.
    void beginLoading() { m_loading = true; }
    void endLoading();
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // Creates the control's window when it has none (the first show does it as well): offers
    // a pending Path, fetches the desktop and My Computer identifiers and builds the tree.
    void createWindow();
    [[nodiscard]] bool hasWindow() const { return m_windowCreated; }

    // Published properties.
    [[nodiscard]] bool UseShellCache() const { return m_useShellCache; }
    void setUseShellCache(bool value) { m_useShellCache = value; }
    [[nodiscard]] bool ShowVirtualFolders() const { return m_model.rules.showVirtualFolders; }
    void setShowVirtualFolders(bool value);
    [[nodiscard]] bool ShowSharedOverlay() const { return m_model.rules.showSharedOverlay; }
    void setShowSharedOverlay(bool value);
    [[nodiscard]] bool ShowLinkOverlay() const { return m_model.rules.showLinkOverlay; }
    void setShowLinkOverlay(bool value);
    [[nodiscard]] bool RootUsePIDL() const { return m_rootUsePIDL; }
    void setRootUsePIDL(bool value);
    [[nodiscard]] TPidls RootPIDL() const { return m_rootPIDL; }
    void setRootPIDL(TPidls value);
    [[nodiscard]] const std::string& RootDir() const { return m_rootDir; }
    void setRootDir(const std::string& value);
    [[nodiscard]] TVisOptions Options() const { return m_model.rules.options; }
    void setOptions(TVisOptions value);
    [[nodiscard]] std::string Path() const;
    void setPath(const std::string& value);
    [[nodiscard]] bool UpdAutoThread() const { return m_monitors.enabled(); }
    void setUpdAutoThread(bool value) { m_monitors.setEnabled(value); }
    [[nodiscard]] bool UpdAuto() const { return m_updAuto; }
    void setUpdAuto(bool value) { m_updAuto = value; }
    [[nodiscard]] bool UpdAutoRec() const { return m_updAutoRec; }
    void setUpdAutoRec(bool value) { m_updAutoRec = value; }
    [[nodiscard]] bool ShowIcons() const { return m_showIcons; }
    void setShowIcons(bool value);
    [[nodiscard]] std::string FileMask() const;
    void setFileMask(const std::string& value);
    [[nodiscard]] bool FileMaskUse() const { return m_model.rules.fileMaskUse; }
    void setFileMaskUse(bool value);
    [[nodiscard]] TFileSortType FileSortType() const { return m_model.rules.fileSortType; }
    void setFileSortType(TFileSortType value);
    [[nodiscard]] TFileSortOrder FileSortOrder() const { return m_model.rules.fileSortOrder; }
    void setFileSortOrder(TFileSortOrder value);
    [[nodiscard]] TPopupMenuMode PopupMenuMode() const { return m_popupMenuMode; }
    void setPopupMenuMode(TPopupMenuMode value) { m_popupMenuMode = value; }
    [[nodiscard]] QMenu* PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; } // none again when it is destroyed
    [[nodiscard]] bool ShowMessages() const { return m_model.ShowMessages; }
    void setShowMessages(bool value) { m_model.ShowMessages = value; }
    [[nodiscard]] bool CheckBoxes() const { return m_checkBoxes; }
    void setCheckBoxes(bool value);
    // The base tree view's ReadOnly: no label editing.
    [[nodiscard]] bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }

    // Events.
    TOnDirAddEvent& OnDirAdd = m_model.rules.OnDirAdd;
    TOnFileAddEvent& OnFileAdd = m_model.rules.OnFileAdd;
    TOnPopupMenuEvent OnPopupMenu;
    TSysCMenuPopupEvent OnSystemContextMenu; // declared and stored; never raised
    TOnCheckBoxChangedEvent OnCheckBoxChanged;
    TTVChangedEvent OnChange; // the selection changed, or the selected item was renamed
    TTVExpandingEvent OnExpanding;
    TTVCollapsingEvent OnCollapsing;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;

    // Public operations.
    void RefreshTree();
    void RefreshNode(TShellNode* node, bool recursive) { m_model.RefreshNode(node, recursive); }
    void ListChildren(TShellNode* node, ListMode mode) { m_model.ListChildren(node, mode); }
    void SortChildren(TShellNode* node, bool recursive) { m_model.SortChildren(node, recursive); }
    // A copy of ID (nullptr: the desktop's) becomes the user-defined root.
    void SetUserRootPIDL(shell::CPidl ID);
    void Rebuild(RebuildMode mode);
    // The node of an identifier list: from the root (an absolute list) or from the selection
    // (a list relative to it); see the definition for expand and exact.
    TShellNode* FindNode(shell::CPidl target, bool expand, bool fromRoot, bool exact);
    // The private select message: lParam is an identifier list, absolute and searched from
    // the root when the low byte of wParam is non-zero, else relative to the selection.
    // Answers 1 when a node was found (it is then selected and shown), 0 otherwise.
    long selectNodeMessage(std::uintptr_t wParam, shell::CPidl lParam);

    [[nodiscard]] TShellNode* Selected() const;
    void setSelected(TShellNode* node);
    [[nodiscard]] TShellNode* rootNode() const { return RootNode; }
    [[nodiscard]] TShellNode* topNode(int index) const;
    [[nodiscard]] bool rootBuilt() const { return RootBuilt; }
    [[nodiscard]] std::uint32_t notifyFilter() const { return m_monitors.filter(); }
    [[nodiscard]] const std::vector<std::string>& masks() const { return m_model.rules.masks; }
    [[nodiscard]] shell::OwnerWindow ownerWindow() const { return m_model.OwnerWindow; }
    // The owner handed to shell calls that may show something: none without ShowMessages.
    [[nodiscard]] shell::OwnerWindow shellOwner() const { return m_model.shellOwner(); }
    [[nodiscard]] shell::Malloc& allocator() const { return m_model.allocator(); }
    [[nodiscard]] const std::shared_ptr<shell::ShellFolder>& desktopFolder() const {
        return m_model.desktopFolder();
    }
    [[nodiscard]] shelltree::ShellNodeModel& model() { return m_model; }
    [[nodiscard]] shell::CPidl desktopID() const { return DesktopID.get(); }
    [[nodiscard]] shell::CPidl drivesID() const { return DrivesID.get(); }
    [[nodiscard]] const std::string& pendingPath() const { return PendingPath; }

    // The update bracket of the node collection; brackets nest.
    void beginUpdate();
    void endUpdate();
    // The update bracket for the life of the object.
    class UpdateBracket {
      public:
        explicit UpdateBracket(TShellTree& tree) : m_tree(tree) { m_tree.beginUpdate(); }
        ~UpdateBracket() { m_tree.endUpdate(); }
        UpdateBracket(const UpdateBracket&) = delete;
        UpdateBracket& operator=(const UpdateBracket&) = delete;

      private:
        TShellTree& m_tree;
    };

    // How the tree asks whether a Windows path is an existing folder (the platform's check
    // unless replaced, for instance to follow a namespace of a test).
    void setFolderExistsCheck(std::function<bool(const std::string&)> check) {
        m_model.setFolderExistsCheck(std::move(check));
    }

    // The node model's shell helpers (see there).
    QString displayNameOf(shell::ShellFolder& folder, shell::CPidl ID, std::uint32_t flags) {
        return m_model.displayNameOf(folder, ID, flags);
    }
    [[nodiscard]] std::string pathOf(shell::CPidl absolute) const {
        return m_model.pathOf(absolute);
    }
    shell::Pidl ParsePath(shell::ShellFolder& folder, const std::string& path, bool normalise) {
        return m_model.ParsePath(folder, path, normalise);
    }
    int compareNodes(const TShellNode& a, const TShellNode& b) const {
        return m_model.compareNodes(a, b);
    }
    // The icon of a set of image indexes, built once.
    QIcon iconFor(int image, int selected, int overlay);
    [[nodiscard]] bool imagesAttached() const { return m_imagesAttached; }
    [[nodiscard]] std::shared_ptr<const shell::SystemImageList> systemImages() const {
        return SystemImages;
    }

    // A device broadcast of the device window: a volume arrived or went.
    void DeviceChanged(std::uint32_t event, const DEV_BROADCAST_HDR* header);
    [[nodiscard]] QObject* deviceWindow() const { return DeviceWindow; }
    // The rectangle of a node's caption, in the viewport's coordinates.
    [[nodiscard]] QRect captionRect(TShellNode* node) const;
    // Monitor refreshes handed to this tree so far, whatever they did (tests).
    [[nodiscard]] int monitorReports() const { return m_monitors.reports(); }

    // Virtual operations.
    virtual void InitImageList();
    virtual bool DoPopupMenu(TShellNode* Node);
    virtual void CreateRoot();

  protected:
    void SetItem(TShellNode* node, const std::shared_ptr<shell::ShellFolder>& folder,
                 shell::Pidl ID, bool recursive) {
        m_model.SetItem(node, folder, ID, recursive);
    }
    void SetRoot(shell::Pidl ID);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Works out the pending expand buttons of the rows about to be drawn first.
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

  private:
    friend class TShellTreeEditDelegate;

    // The node model's host.
    void listingBegins() override;
    void listingEnds() override;
    void nodeMade(TShellNode& node) override { applyCheckBox(&node); }
    void watch(TShellNode& node) override { m_monitors.watch(node); }
    void retireNodes(const QList<QTreeWidgetItem*>& nodes) override { m_monitors.retire(nodes); }
    void imagesChanged(TShellNode& node, bool changed) override;
    void nodeDestroyed(TShellNode& node) override;
    void nodeRenamed(TShellNode& node) override { fireChange(&node); }

    void deleteChildren(TShellNode* node) { m_model.deleteChildren(node); }
    void nodeExpanded(QTreeWidgetItem* item);
    void nodeCollapsed(QTreeWidgetItem* item);
    void nodeChanged(QTreeWidgetItem* item, int column);
    void workOutOwnerWindow();
    void showingChanged();
    void attachImages(bool attach);
    void applyCheckBox(TShellNode* node) const;
    void labelEdited(TShellNode* node, QString text);
    [[nodiscard]] bool live() const { return m_windowCreated && !m_loading; }
    void windowCreated();
    static QAbstractItemDelegate* createEditDelegate(TShellTree* tree);
    // The pending expand buttons of the rows about to be drawn (shell_tree_listing.cpp).
    void resolveVisibleHasChildren();
    void setExpandedQuietly(TShellNode* node, bool expanded);
    void fireChange(TShellNode* node);

    // The monitors' client.
    [[nodiscard]] bool nodesChanging() const override { return m_updateDepth > 0; }
    void folderChanged(TShellNode& node) override;

    // Hooks of the device window and the context menu (shell_tree_hooks.cpp).
    void createDeviceWindow();
    void releaseDeviceWindow();
    void contextMenuRequest(const QPoint& position, bool fromKeyboard);
    void UpdateVolumes(std::uint32_t event, const DEV_BROADCAST_HDR* header, TShellNode* drives);
    void ReloadNode(TShellNode* node);
    [[nodiscard]] QList<QTreeWidgetItem*> topLevelNodes() const;

    shelltree::NodeMonitors m_monitors{*this};
    platform::MountWatcher* m_devices = nullptr;

    std::string PendingPath;
    QObject* DeviceWindow = nullptr; // the hidden window of device-change broadcasts
    shell::PidlHolder DesktopID{m_model.allocator()};
    std::shared_ptr<shell::ShellFolder> DrivesFolder;
    shell::PidlHolder DrivesID{m_model.allocator()};
    bool RootBuilt = false;
    bool ImagesReady = false;
    shell::PidlHolder UserRootID{m_model.allocator()};
    std::shared_ptr<const shell::SystemImageList> SystemImages;
    TShellNode* RootNode = nullptr;

    bool m_useShellCache = false;
    bool m_rootUsePIDL = true;
    TPidls m_rootPIDL = TPidls::PIDL_DESKTOP;
    std::string m_rootDir = "C:\\";
    bool m_updAuto = true;
    bool m_updAutoRec = false;
    bool m_showIcons = true;
    TPopupMenuMode m_popupMenuMode = TPopupMenuMode::pmm_System;
    QPointer<QMenu> m_popupMenu;
    bool m_checkBoxes = false;
    bool m_readOnly = false;

    bool m_loading = false;
    bool m_windowCreated = false;
    bool m_showing = false;
    bool m_imagesAttached = false;
    int m_updateDepth = 0;
    int m_quietExpand = 0;
    bool m_selectionGoing = false; // the selected node is being removed with an ancestor
    int m_wheelRest = 0;
    std::map<std::tuple<int, int, int>, QIcon> m_icons;
};
