// The shell tree's life: construction, window creation, showing, the properties, the root
// and its rebuilds, images and the shell helpers the listing and the selection share.
#include "shell_tree.h"

#include "file_masks.h"
#include "folder_path.h"
#include "monitor_sync.h"
#include "platform/file_system.h"
#include "shell/item_id_list.h"

#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>

#include <cstring>
#include <new>

using namespace shell;

int csidlOf(TPidls pidl) {
    static const int table[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, -1};
    return table[static_cast<int>(pidl)];
}

TShellTree::TShellTree(std::shared_ptr<ShellNamespace> ns, QWidget* parent,
                       platform::MountWatcher* devices)
    : QTreeWidget(parent), m_namespace(std::move(ns)), m_devices(devices) {
    if (!m_namespace || Failed(m_namespace->GetMalloc(&Allocator)) || !Allocator)
        throw std::bad_alloc();
    if (Failed(m_namespace->GetDesktopFolder(&DesktopFolder)) || !DesktopFolder)
        throw std::bad_alloc();
    m_folderExists = [](const std::string& path) { return platform::folderExists(path); };

    setAccessibleName(QStringLiteral("Shell folder tree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(createEditDelegate(this));
    resize(170, 270);

    connect(this, &QTreeWidget::itemExpanded, this, &TShellTree::nodeExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TShellTree::nodeCollapsed);
    connect(this, &QTreeWidget::itemChanged, this, &TShellTree::nodeChanged);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                fireChange(static_cast<TShellNode*>(current));
            });
    createDeviceWindow();
    (void)shelltree::MonitorSync::instance(); // made in the GUI thread
}

TShellTree::~TShellTree() {
    blockSignals(true);
    releaseDeviceWindow();
    // The nodes go first: they end their monitors and give their lists back to the allocator.
    RootNode = nullptr;
    holdRefreshes(); // nothing is refreshed any more
    retireNodes(topLevelNodes());
    clear();
    idlFree(*Allocator, DesktopID);
    idlFree(*Allocator, UserRootID);
    idlFree(*Allocator, DrivesID);
    DesktopID = UserRootID = DrivesID = nullptr;
    DrivesFolder.reset();
    DesktopFolder.reset();
}

void TShellTree::endLoading() {
    m_loading = false;
    if (m_windowCreated)
        Rebuild(0);
    else
        createWindow();
}

void TShellTree::createWindow() {
    if (!m_windowCreated)
        windowCreated();
}

void TShellTree::windowCreated() {
    m_windowCreated = true;
    if (!PendingPath.empty()) {
        const std::string pending = PendingPath;
        PendingPath.clear();
        setPath(pending);
    }
    const auto ownWindow = reinterpret_cast<shell::OwnerWindow>(this);
    idlFree(*Allocator, DesktopID);
    idlFree(*Allocator, DrivesID);
    DesktopID = DrivesID = nullptr;
    if (Failed(m_namespace->GetSpecialFolderLocation(ownWindow, CSIDL_DESKTOP, &DesktopID))) {
        idlFree(*Allocator, DesktopID);
        DesktopID = nullptr;
    }
    if (Failed(m_namespace->GetSpecialFolderLocation(ownWindow, CSIDL_DRIVES, &DrivesID))) {
        idlFree(*Allocator, DrivesID);
        DrivesID = nullptr;
    }
    DrivesFolder.reset();
    if (DrivesID) {
        std::shared_ptr<ShellFolder> drives;
        if (Succeeded(DesktopFolder->BindToObject(DrivesID, &drives)))
            DrivesFolder = std::move(drives);
    }
    SetUserRootPIDL(DesktopID);
    workOutOwnerWindow();
    if (!m_loading)
        Rebuild(0);
}

void TShellTree::workOutOwnerWindow() {
    // The window of the form that holds the control, else its parent, else the control.
    QWidget* form = window();
    if (form && form != this)
        OwnerWindow = reinterpret_cast<shell::OwnerWindow>(form);
    else if (parentWidget())
        OwnerWindow = reinterpret_cast<shell::OwnerWindow>(parentWidget());
    else
        OwnerWindow = reinterpret_cast<shell::OwnerWindow>(this);
}

void TShellTree::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    if (!m_windowCreated)
        createWindow();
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
    workOutOwnerWindow();
    if (m_showIcons && ImagesReady)
        attachImages(true);
    RefreshTree();
}

void TShellTree::beginUpdate() {
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TShellTree::endUpdate() {
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        setUpdatesEnabled(true);
        if (!refreshHeld() && !m_deferredRefreshes.empty())
            releaseRefreshes();
    }
}

void TShellTree::setFolderExistsCheck(std::function<bool(const std::string&)> check) {
    m_folderExists = std::move(check);
}

// ---- properties

void TShellTree::setShowVirtualFolders(bool value) {
    if (value == m_showVirtualFolders)
        return;
    m_showVirtualFolders = value;
    if (!m_loading)
        RefreshTree();
}

void TShellTree::setShowSharedOverlay(bool value) {
    if (value == m_showSharedOverlay)
        return;
    m_showSharedOverlay = value;
    RefreshTree();
}

void TShellTree::setShowLinkOverlay(bool value) {
    if (value == m_showLinkOverlay)
        return;
    m_showLinkOverlay = value;
    RefreshTree();
}

void TShellTree::setRootUsePIDL(bool value) {
    if (value == m_rootUsePIDL)
        return;
    m_rootUsePIDL = value;
    if (live())
        Rebuild(0);
}

void TShellTree::setRootPIDL(TPidls value) {
    if (value == m_rootPIDL)
        return;
    m_rootPIDL = value;
    if (live() && m_rootUsePIDL)
        Rebuild(1);
}

void TShellTree::setRootDir(const std::string& value) {
    const std::string normal =
        shelltree::NormalizeFolderPath(value, m_folderExists, platform::currentFolder());
    if (normal.empty() || normal == m_rootDir)
        return;
    m_rootDir = normal;
    if (live() && !m_rootUsePIDL)
        Rebuild(2);
}

void TShellTree::setOptions(TVisOptions value) {
    const std::uint32_t filter = FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                 ((value & TF_FOLDERS) ? FILE_NOTIFY_CHANGE_DIR_NAME : 0) |
                                 ((value & TF_NONFOLDERS) ? FILE_NOTIFY_CHANGE_FILE_NAME : 0);
    if (filter != NotifyFilter) {
        NotifyFilter = filter;
        SetMonitorFilter(filter);
    }
    if (value == m_options)
        return;
    m_options = value;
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
    return shelltree::joinFileMask(Masks);
}

void TShellTree::setFileMask(const std::string& value) {
    Masks = shelltree::parseFileMask(value);
    if (m_options & TF_NONFOLDERS)
        RefreshTree();
}

void TShellTree::setFileMaskUse(bool value) {
    if (value == m_fileMaskUse)
        return;
    m_fileMaskUse = value;
    if (m_options & TF_NONFOLDERS)
        RefreshTree();
}

void TShellTree::setFileSortType(TFileSortType value) {
    if (value == m_fileSortType)
        return;
    m_fileSortType = value;
    SortChildren(RootNode, true);
}

void TShellTree::setFileSortOrder(TFileSortOrder value) {
    if (value == m_fileSortOrder)
        return;
    m_fileSortOrder = value;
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
        ID = DesktopID;
    if (UserRootID && ID) {
        if (comparesEqual(DesktopFolder->CompareIDs(0, ID, UserRootID)))
            return;
    }
    idlFree(*Allocator, UserRootID);
    UserRootID = idlCopy(*Allocator, ID);
    if (m_rootPIDL == TPidls::PIDL_USERDEFINED && m_rootUsePIDL)
        Rebuild(1);
}

void TShellTree::Rebuild(int mode) {
    beginUpdate();
    struct Close {
        TShellTree* tree;
        ~Close() { tree->endUpdate(); }
    } close{this};
    if (!ImagesReady)
        InitImageList();
    if (m_loading)
        return;
    const std::string path = Path();
    const std::string rootDir = m_rootDir;
    RootNode = nullptr;
    retireNodes(topLevelNodes());
    clear();
    CreateRoot();
    if (mode == 2)
        setPath(path);
    else if (rootDir.size() > 1)
        setRootDir(rootDir);
}

void TShellTree::InitImageList() {
    SystemImages = m_namespace->GetSystemImageList(shellOwner());
    if (m_showIcons)
        attachImages(true);
    ImagesReady = true;
}

void TShellTree::CreateRoot() {
    Pidl id = nullptr;
    auto special = [&](int csidl) {
        Pidl out = nullptr;
        if (Failed(m_namespace->GetSpecialFolderLocation(shellOwner(), csidl, &out)) || !out) {
            idlFree(*Allocator, out);
            return Pidl{nullptr};
        }
        return out;
    };
    if (m_rootUsePIDL) {
        if (m_rootPIDL == TPidls::PIDL_USERDEFINED) {
            id = idlCopy(*Allocator, UserRootID);
        } else {
            id = special(csidlOf(m_rootPIDL));
            if (!id)
                id = special(CSIDL_DESKTOP);
        }
    } else {
        id = ParsePath(*DesktopFolder, m_rootDir, true);
        if (!id)
            id = ParsePath(*DesktopFolder, "C:\\", true);
    }
    SetRoot(id);
}

void TShellTree::SetRoot(Pidl ID) {
    RootNode = nullptr;
    auto* node = new TShellNode(*this);
    addTopLevelItem(node);
    applyCheckBox(node);
    SetItem(node, DesktopFolder, ID, false);
    node->setCaption(node->GetDisplayName());
    node->setHasChildren(true);
    node->UpdateImages();
    RootBuilt = true;
    node->setExpanded(true);
    setSelected(node);
    RootNode = node;
    if (!m_rootUsePIDL)
        m_rootDir = pathOf(node->Info.AbsoluteID);
}

TShellNode* TShellTree::topNode(int index) const {
    return static_cast<TShellNode*>(topLevelItem(index));
}

// ---- images

void TShellTree::attachImages(bool attach) {
    const bool attached = attach && SystemImages;
    if (attached == m_imagesAttached)
        return;
    m_imagesAttached = attached;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        static_cast<TShellNode*>(*it)->applyIcon();
}

QIcon TShellTree::iconFor(int image, int selected, int overlay) {
    const auto key = std::make_tuple(image, selected, overlay);
    const auto found = m_icons.find(key);
    if (found != m_icons.end())
        return found->second;
    QIcon made;
    if (SystemImages) {
        const auto& icons = SystemImages->icons;
        const QIcon* overlayIcon = overlay == 0   ? &SystemImages->sharedOverlay
                                   : overlay == 1 ? &SystemImages->linkOverlay
                                                  : nullptr;
        auto compose = [&](int index) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            if (index >= 0 && index < static_cast<int>(icons.size()))
                icons[static_cast<std::size_t>(index)].paint(&painter, pixmap.rect());
            if (overlayIcon && !overlayIcon->isNull())
                overlayIcon->paint(&painter, pixmap.rect());
            return pixmap;
        };
        made.addPixmap(compose(image), QIcon::Normal);
        made.addPixmap(compose(selected >= 0 ? selected : image), QIcon::Selected);
    }
    m_icons.emplace(key, made);
    return made;
}

// ---- shell helpers

QString TShellTree::displayNameOf(ShellFolder& folder, CPidl ID, std::uint32_t flags) {
    CPidl item = idlOrEmpty(ID);
    StrRet answer;
    if (Succeeded(folder.GetDisplayNameOf(item, flags, &answer))) {
        switch (answer.uType) {
        case STRRET_WSTR:
            if (answer.pOleStr) {
                QString text = QString::fromUtf16(answer.pOleStr);
                Allocator->Free(answer.pOleStr);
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

std::string TShellTree::pathOf(CPidl absolute) const {
    if (!absolute)
        return {};
    char buffer[MAX_PATH + 1] = {};
    if (!m_namespace->GetPathFromIDList(absolute, buffer))
        return {};
    buffer[MAX_PATH] = '\0';
    return std::string(buffer);
}

Pidl TShellTree::ParsePath(ShellFolder& folder, const std::string& path, bool normalise) {
    const std::string parsed =
        normalise ? shelltree::NormalizeFolderPath(path, m_folderExists, platform::currentFolder())
                  : path;
    if (parsed.empty())
        return nullptr;
    const std::u16string wide = QString::fromLocal8Bit(parsed).toStdU16String();
    if (wide.size() > 300)
        return nullptr;
    Pidl out = nullptr;
    std::uint32_t eaten = 0;
    std::uint32_t attributes = SFGAO_VALIDATE;
    if (folder.ParseDisplayName(shellOwner(), wide.c_str(), &eaten, &out, &attributes) != S_OK) {
        idlFree(*Allocator, out);
        return nullptr;
    }
    return out;
}

std::uint32_t TShellTree::attributesOf(ShellFolder& folder, CPidl ID, bool* ok,
                                       std::uint32_t mask) {
    std::uint32_t attributes = mask;
    CPidl items[1] = {idlOrEmpty(ID)};
    const bool done = Succeeded(folder.GetAttributesOf(1, items, &attributes));
    if (ok)
        *ok = done;
    return done ? attributes : 0;
}

int TShellTree::compareNodes(const TShellNode& a, const TShellNode& b) const {
    const bool files = a.isFileNode() && b.isFileNode();
    const int column = files ? static_cast<int>(m_fileSortType) : 0;
    if (!a.Info.ParentFolder)
        return 0;
    const HRESULT hr = a.Info.ParentFolder->CompareIDs(column, idlOrEmpty(a.Info.RelativeID),
                                                       idlOrEmpty(b.Info.RelativeID));
    int order = compareOrder(hr);
    // Two files keep the stored direction: the shell's order for so_Descending, reversed for
    // so_Ascending.
    if (files && m_fileSortOrder == TFileSortOrder::so_Ascending)
        order = -order;
    return order;
}
