// The shell tree's life: construction, window creation, showing, the properties, the root
// and its rebuilds, and the images.
#include "shell_tree.h"

#include "file_masks.h"
#include "folder_path.h"
#include "monitor_sync.h"
#include "platform/file_system.h"
#include "shell/item_id_list.h"
#include "shell/task_allocator.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>

#include <iterator>
#include <utility>

using namespace shell;

namespace {

// The CSIDL of each root choice, in the order of TPidls; PIDL_USERDEFINED has none.
constexpr int CsidlTable[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, -1};
static_assert(std::size(CsidlTable) == static_cast<std::size_t>(TPidls::PIDL_USERDEFINED) + 1,
              "one CSIDL for every root choice");
// The size check alone would not notice an entry out of place, so these two pin My Computer to its
// CSIDL and the user-defined choice to -1.
static_assert(CsidlTable[static_cast<int>(TPidls::PIDL_DRIVES)] == CSIDL_DRIVES);
static_assert(CsidlTable[static_cast<int>(TPidls::PIDL_USERDEFINED)] == -1);

// The control's size as made.
constexpr int InitialWidth = 170;
constexpr int InitialHeight = 270;
// The side of one icon of the system's small image list.
constexpr int SmallIconSide = 16;

} // namespace

// The choice's position is the index, not its CSIDL: position 10 gives 11, but position 11 gives
// 16. PIDL_USERDEFINED gives -1, which is no folder, so CreateRoot() handles that choice before it
// asks here.
int csidlOf(TPidls pidl) {
    return CsidlTable[static_cast<int>(pidl)];
}

// Sets up the widget and its connections only. The identifier lists and the root node come later,
// with windowCreated(), so a tree that was never shown holds no nodes.
TShellTree::TShellTree(std::shared_ptr<ShellNamespace> ns, QWidget* parent,
                       platform::MountWatcher* devices)
    : QTreeWidget(parent), m_model(std::move(ns), *this), m_devices(devices) {

    setAccessibleName(QStringLiteral("Shell folder tree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With equal heights the view measures one row and uses that for the rest, which matters for
    // folders with many entries.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(createEditDelegate(this));
    resize(InitialWidth, InitialHeight);

    connect(this, &QTreeWidget::itemExpanded, this, &TShellTree::nodeExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TShellTree::nodeCollapsed);
    connect(this, &QTreeWidget::itemChanged, this, &TShellTree::nodeChanged);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                fireChange(static_cast<TShellNode*>(current));
            });
    // The view says nothing when the selected node goes with one of its ancestors (a folder
    // above it renamed or removed): it is left without a selection, and the change is raised
    // here.
    connect(QTreeWidget::model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& from, int first, int last) {
                // The walk starts at the parent, so removing the selected row itself does not set
                // the flag. With A/B/C selected and A at row 2, removing rows 1 to 2 beside A
                // finds B first, then A, whose parent is from and whose row lies in the range.
                for (QModelIndex up = currentIndex().parent(); up.isValid(); up = up.parent())
                    if (up.parent() == from && up.row() >= first && up.row() <= last)
                        m_selectionGoing = true;
            });
    // The flag is cleared whatever follows, so it can't leak into a later removal. A change is
    // raised only if the view found no other current item. Blocking the tree's signals does not
    // silence its model's, hence the explicit test.
    connect(QTreeWidget::model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (std::exchange(m_selectionGoing, false) && !currentItem() && !signalsBlocked())
            fireChange(nullptr);
    });
    createDeviceWindow();
    (void)shelltree::MonitorSync::instance(); // made in the GUI thread
}

// Blocking signals first keeps the removal of the nodes from raising selection or expansion events
// on a tree that is half gone.
TShellTree::~TShellTree() {
    blockSignals(true);
    releaseDeviceWindow();
    // The nodes go first: they end their monitors and give their lists back to the allocator.
    RootNode = nullptr;
    // Monitors end while their nodes still exist. The nodes must be deleted here and not by the
    // base class: a dying node calls nodeDestroyed(), which uses m_monitors, and by then the
    // members would be gone.
    m_monitors.endAll(topLevelNodes());
    clear();
    // The model only borrows this pointer, so it lets go before the holder gives the list back.
    m_model.setDesktopID(nullptr);
    DesktopID.reset();
    UserRootID.reset();
    DrivesID.reset();
    DrivesFolder.reset();
}

// The flag must fall first, because Rebuild() and windowCreated() both test it. If the window was
// made during loading, its rebuild was skipped and is made up for here; otherwise createWindow()
// builds the tree itself.
void TShellTree::endLoading() {
    m_loading = false;
    if (m_windowCreated)
        Rebuild(RebuildMode::RootKindChanged);
    else
        createWindow();
}

void TShellTree::createWindow() {
    if (!m_windowCreated)
        windowCreated();
}

void TShellTree::windowCreated() {
    m_windowCreated = true;
    // The path is moved out of the field before the call, since setPath() takes a reference and
    // clearing the field would empty its argument.
    if (!PendingPath.empty()) {
        const std::string pending = PendingPath;
        PendingPath.clear();
        setPath(pending);
    }
    const auto ownWindow = reinterpret_cast<shell::OwnerWindow>(this);
    // Gives a list the caller owns, or nullptr when the namespace has no such folder.
    const auto special = [&](int csidl) {
        PidlHolder id(allocator());
        if (Failed(m_model.shellNamespace().GetSpecialFolderLocation(ownWindow, csidl, id.out())))
            return Pidl{nullptr};
        return id.release();
    };
    // This also runs again for a tree that already has its lists (see setCheckBoxes), so the model
    // drops its borrowed pointer before the old list is replaced and gets the new one afterwards.
    m_model.setDesktopID(nullptr);
    DesktopID.reset(special(CSIDL_DESKTOP));
    DrivesID.reset(special(CSIDL_DRIVES));
    m_model.setDesktopID(DesktopID.get());
    DrivesFolder.reset();
    if (DrivesID.get()) {
        std::shared_ptr<ShellFolder> drives;
        if (Succeeded(desktopFolder()->BindToObject(DrivesID.get(), &drives)))
            DrivesFolder = std::move(drives);
    }
    SetUserRootPIDL(DesktopID.get());
    // Comes before the rebuild, because CreateRoot() and InitImageList() hand shellOwner() to the
    // shell.
    workOutOwnerWindow();
    if (!m_loading)
        Rebuild(RebuildMode::RootKindChanged);
}

void TShellTree::workOutOwnerWindow() {
    // The window of the form that holds the control, else its parent, else the control.
    QWidget* form = window();
    // window() answers the widget itself when the tree is a top-level window, so that case falls
    // through to the parent and then to the tree's own address.
    if (form && form != this)
        m_model.OwnerWindow = reinterpret_cast<shell::OwnerWindow>(form);
    else if (parentWidget())
        m_model.OwnerWindow = reinterpret_cast<shell::OwnerWindow>(parentWidget());
    else
        m_model.OwnerWindow = reinterpret_cast<shell::OwnerWindow>(this);
}

void TShellTree::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    if (!m_windowCreated)
        createWindow();
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored, and don't count as showing. m_showing lets showingChanged() run once for each real
    // change.
    if (!event->spontaneous() && !m_showing) {
        m_showing = true;
        showingChanged();
    }
}

void TShellTree::hideEvent(QHideEvent* event) {
    QTreeWidget::hideEvent(event);
    if (!event->spontaneous() && m_showing) {
        m_showing = false;
        showingChanged();
    }
}

void TShellTree::showingChanged() {
    // The tree may have been given another parent since the last time, so the owner is worked out
    // again before the refresh uses it.
    workOutOwnerWindow();
    if (m_showIcons && ImagesReady)
        attachImages(true);
    RefreshTree();
}

void TShellTree::beginUpdate() {
    // Only the outermost bracket touches the widget. A listing inside a rebuild takes the depth
    // through 1, 2, 1, 0, and painting resumes at the 0.
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TShellTree::endUpdate() {
    // An end without a begin is ignored rather than taking the depth below zero. The monitors are
    // told after the depth reached 0, when nodesChanging() already answers false.
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        setUpdatesEnabled(true);
        m_monitors.nodesSettled();
    }
}

void TShellTree::listingBegins() {
    beginUpdate();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_monitors.listingBegins();
}

// Undoes listingBegins() in reverse order, so the monitors hear of the end while the bracket still
// holds. Qt stacks override cursors, so nested listings need one restore for each one set.
void TShellTree::listingEnds() {
    m_monitors.listingEnds();
    QApplication::restoreOverrideCursor();
    endUpdate();
}

void TShellTree::imagesChanged(TShellNode& node, bool changed) {
    // Unchanged indexes are not enough to skip the work: a node may still show no icon although
    // images are attached, or the reverse.
    if (changed || m_imagesAttached != node.iconShown())
        node.applyIcon();
}

void TShellTree::nodeDestroyed(TShellNode& node) {
    m_monitors.stop(node);
    // Keeps RootNode from pointing at a deleted node, whichever way the node went.
    if (RootNode == &node)
        RootNode = nullptr;
}

// ---- properties

void TShellTree::setShowVirtualFolders(bool value) {
    if (value == m_model.rules.showVirtualFolders)
        return;
    m_model.rules.showVirtualFolders = value;
    if (!m_loading)
        RefreshTree();
}

void TShellTree::setShowSharedOverlay(bool value) {
    if (value == m_model.rules.showSharedOverlay)
        return;
    m_model.rules.showSharedOverlay = value;
    RefreshTree();
}

void TShellTree::setShowLinkOverlay(bool value) {
    if (value == m_model.rules.showLinkOverlay)
        return;
    m_model.rules.showLinkOverlay = value;
    RefreshTree();
}

void TShellTree::setRootUsePIDL(bool value) {
    if (value == m_rootUsePIDL)
        return;
    m_rootUsePIDL = value;
    if (live())
        Rebuild(RebuildMode::RootKindChanged);
}

void TShellTree::setRootPIDL(TPidls value) {
    if (value == m_rootPIDL)
        return;
    m_rootPIDL = value;
    // The value is stored either way, but it decides the root only while RootUsePIDL is on.
    if (live() && m_rootUsePIDL)
        Rebuild(RebuildMode::RootPidlChanged);
}

void TShellTree::setRootDir(const std::string& value) {
    const std::string normal =
        shelltree::NormalizeFolderPath(value, m_model.folderExists(), platform::currentFolder());
    // A path that normalises to nothing leaves the old root in place.
    if (normal.empty() || normal == m_rootDir)
        return;
    m_rootDir = normal;
    if (live() && !m_rootUsePIDL)
        Rebuild(RebuildMode::RootDirChanged);
}

void TShellTree::setOptions(TVisOptions value) {
    // The filter is handed over before the equality test, so the monitors receive it even when the
    // options stay the same. Attribute changes are always watched; TF_FOLDERS alone gives 4 | 2 =
    // 6, and TF_NONFOLDERS adds 1.
    const std::uint32_t filter = FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                 ((value & TF_FOLDERS) ? FILE_NOTIFY_CHANGE_DIR_NAME : 0) |
                                 ((value & TF_NONFOLDERS) ? FILE_NOTIFY_CHANGE_FILE_NAME : 0);
    m_monitors.setFilter(filter, topLevelNodes());
    if (value == m_model.rules.options)
        return;
    m_model.rules.options = value;
    if (live())
        RefreshTree();
}

void TShellTree::setShowIcons(bool value) {
    if (value == m_showIcons)
        return;
    m_showIcons = value;
    if (!m_loading)
        attachImages(value);
}

std::string TShellTree::FileMask() const {
    return shelltree::joinFileMask(m_model.rules.masks);
}

void TShellTree::setFileMask(const std::string& value) {
    m_model.rules.masks = shelltree::parseFileMask(value);
    // Without TF_NONFOLDERS no files are listed, so the masks are merely stored until files are
    // asked for.
    if (m_model.rules.options & TF_NONFOLDERS)
        RefreshTree();
}

void TShellTree::setFileMaskUse(bool value) {
    if (value == m_model.rules.fileMaskUse)
        return;
    m_model.rules.fileMaskUse = value;
    if (m_model.rules.options & TF_NONFOLDERS)
        RefreshTree();
}

void TShellTree::setFileSortType(TFileSortType value) {
    if (value == m_model.rules.fileSortType)
        return;
    m_model.rules.fileSortType = value;
    // A new order needs no fresh listing; the nodes already there are sorted.
    SortChildren(RootNode, true);
}

void TShellTree::setFileSortOrder(TFileSortOrder value) {
    if (value == m_model.rules.fileSortOrder)
        return;
    m_model.rules.fileSortOrder = value;
    SortChildren(RootNode, true);
}

void TShellTree::setCheckBoxes(bool value) {
    if (value == m_checkBoxes)
        return;
    m_checkBoxes = value;
    // The window is made anew with the new style, which builds the tree again.
    if (live())
        windowCreated();
}

// ---- root

void TShellTree::SetUserRootPIDL(CPidl ID) {
    if (!ID)
        ID = DesktopID.get();
    if (UserRootID.get() && ID) {
        // An equal list changes nothing, so neither a copy nor a rebuild is made.
        if (comparesEqual(desktopFolder()->CompareIDs(0, ID, UserRootID.get())))
            return;
    }
    UserRootID.reset(idlCopy(allocator(), ID)); // the copy first: ID may be the one held
    if (m_rootPIDL == TPidls::PIDL_USERDEFINED && m_rootUsePIDL)
        Rebuild(RebuildMode::RootPidlChanged);
}

void TShellTree::Rebuild(RebuildMode mode) {
    const UpdateBracket bracket(*this);
    if (!ImagesReady)
        InitImageList();
    if (m_loading)
        return;
    // Both are saved before the nodes go, because SetRoot() may overwrite m_rootDir with the path
    // of the root it really got.
    const std::string path = Path();
    const std::string rootDir = m_rootDir;
    RootNode = nullptr;
    // The monitors must be retired while the nodes can still be walked; clear() deletes them.
    retireNodes(topLevelNodes());
    clear();
    CreateRoot();
    // Only a RootDir change restores the path. Otherwise the earlier directory is offered again:
    // setRootDir() ignores it if it is unusable or unchanged, and if not may start one nested
    // rebuild, which takes the first branch and so can't recurse further.
    if (mode == RebuildMode::RootDirChanged)
        setPath(path);
    else if (rootDir.size() > 1)
        setRootDir(rootDir);
}

void TShellTree::InitImageList() {
    SystemImages = m_model.shellNamespace().GetSystemImageList(shellOwner());
    if (m_showIcons)
        attachImages(true);
    // Set even when the namespace gave no list, so Rebuild() does not ask for it again.
    ImagesReady = true;
}

void TShellTree::CreateRoot() {
    Pidl id = nullptr;
    auto special = [&](int csidl) {
        PidlHolder out(allocator());
        if (Failed(
                m_model.shellNamespace().GetSpecialFolderLocation(shellOwner(), csidl, out.out())))
            return Pidl{nullptr};
        return out.release();
    };
    if (m_rootUsePIDL) {
        if (m_rootPIDL == TPidls::PIDL_USERDEFINED) {
            // A copy, because the root node takes ownership of the list it is given while
            // UserRootID keeps its own.
            id = idlCopy(allocator(), UserRootID.get());
        } else {
            id = special(csidlOf(m_rootPIDL));
            if (!id)
                id = special(CSIDL_DESKTOP);
        }
    } else {
        // A directory that does not parse falls back to C:\, as a special folder that can't be had
        // falls back to the desktop above.
        id = ParsePath(*desktopFolder(), m_rootDir, true);
        if (!id)
            id = ParsePath(*desktopFolder(), "C:\\", true);
    }
    SetRoot(id);
}

void TShellTree::SetRoot(Pidl ID) {
    RootNode = nullptr;
    auto* node = new TShellNode(m_model);
    addTopLevelItem(node);
    applyCheckBox(node);
    SetItem(node, desktopFolder(), ID, false);
    node->setCaption(node->GetDisplayName());
    // The button is shown without asking the shell whether the root has children.
    node->setHasChildren(true);
    node->UpdateImages();
    RootBuilt = true;
    node->setExpanded(true);
    setSelected(node);
    // Assigned last, so an OnChange handler raised by the selection above still finds rootNode()
    // null, although rootBuilt() is already true.
    RootNode = node;
    if (!m_rootUsePIDL)
        m_rootDir = pathOf(node->Info.AbsoluteID);
}

TShellNode* TShellTree::topNode(int index) const {
    return static_cast<TShellNode*>(topLevelItem(index));
}

// ---- images

void TShellTree::attachImages(bool attach) {
    // Without an image list nothing can be attached, whatever the caller asks for.
    const bool attached = attach && SystemImages;
    if (attached == m_imagesAttached)
        return;
    m_imagesAttached = attached;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        static_cast<TShellNode*>(*it)->applyIcon();
}

QIcon TShellTree::iconFor(int image, int selected, int overlay) {
    // Nodes with the same three values share one icon, so a folder of a thousand like entries is
    // composed once.
    const auto key = std::make_tuple(image, selected, overlay);
    const auto found = m_icons.find(key);
    if (found != m_icons.end())
        return found->second;
    QIcon made;
    if (SystemImages) {
        const auto& icons = SystemImages->icons;
        const QIcon* overlayIcon = overlay == TShellNode::SharedOverlay
                                       ? &SystemImages->sharedOverlay
                                   : overlay == TShellNode::LinkOverlay ? &SystemImages->linkOverlay
                                                                        : nullptr;
        auto compose = [&](int index) {
            QPixmap pixmap(SmallIconSide, SmallIconSide);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            // An index outside the list leaves the pixmap transparent, with just the overlay if
            // there is one.
            if (index >= 0 && index < static_cast<int>(icons.size()))
                icons[static_cast<std::size_t>(index)].paint(&painter, pixmap.rect());
            if (overlayIcon && !overlayIcon->isNull())
                overlayIcon->paint(&painter, pixmap.rect());
            return pixmap;
        };
        made.addPixmap(compose(image), QIcon::Normal);
        // A negative selected index means there is no separate picture: image 3 with selected -1
        // uses picture 3 for both modes.
        made.addPixmap(compose(selected >= 0 ? selected : image), QIcon::Selected);
    }
    m_icons.emplace(key, made);
    return made;
}
