// One node: its own folder, caption, images, expand button, rename and order.
#include "shell_node.h"

#include "disc_monitor_thread.h"
#include "shell/item_id_list.h"
#include "shell/task_allocator.h"
#include "shell_node_model.h"
#include "shell_tree.h"

using namespace shell;
using shelltree::ShellNodeModel;

// These flags replace the defaults of QTreeWidgetItem, so a node can be renamed in place but has
// no check box and takes no part in drag and drop.
TShellNode::TShellNode(ShellNodeModel& owner) : QTreeWidgetItem(NodeType), m_model(&owner) {
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

TShellNode::TShellNode(TShellTree& owner) : TShellNode(owner.model()) {}

// The host is told while both identifiers are still valid. The children go later, in the base
// destructor, when this node's identifiers are already freed and null.
TShellNode::~TShellNode() {
    m_model->buttonSettled(*this);
    // The token can outlive the node in a queued report; NodeMonitors::handOver() finds null here
    // and returns.
    if (m_token)
        m_token->node = nullptr;
    m_model->host().nodeDestroyed(*this);
    idlFree(m_model->allocator(), Info.RelativeID);
    idlFree(m_model->allocator(), Info.AbsoluteID);
    Info.RelativeID = nullptr;
    Info.AbsoluteID = nullptr;
}

TShellTree* TShellNode::tree() const {
    return dynamic_cast<TShellTree*>(&m_model->host());
}

// Binds on first use and keeps the folder in Info.Folder. The flag counts only while a folder is
// there, so a failed bind is tried again on the next call.
std::shared_ptr<ShellFolder> TShellNode::GetFolder() {
    if (FolderBound && !Info.Folder)
        FolderBound = false;
    if (!FolderBound) {
        FolderBound = true;
        // An empty relative identifier means the parent folder itself, which leaves nothing to
        // bind to.
        if (idlCount(Info.RelativeID) == 0) {
            Info.Folder = Info.ParentFolder;
        } else if (Info.ParentFolder) {
            std::shared_ptr<ShellFolder> folder;
            if (Succeeded(Info.ParentFolder->BindToObject(Info.RelativeID, &folder)))
                Info.Folder = std::move(folder);
        }
    }
    return Info.Folder;
}

// A node that is not attached to a parent item answers with its pending parent, so null means that
// it has neither.
TShellNode* TShellNode::parentNode() const {
    if (QTreeWidgetItem* up = parent())
        return static_cast<TShellNode*>(up);
    return m_pendingParent;
}

TShellNode* TShellNode::childNode(int index) const {
    return static_cast<TShellNode*>(child(index));
}

// A folder on disc carries both bits, so the file system bit alone does not make a file.
bool TShellNode::isFileNode() const {
    return (Info.Attributes & SFGAO_FILESYSTEM) && !(Info.Attributes & SFGAO_FOLDER);
}

// The answer is kept in the indicator policy, not in the child count: a node not listed yet can
// answer true with no children. A postponed answer is resolved first.
bool TShellNode::hasChildren() {
    if (m_kidsPending)
        m_model->resolveHasChildren(this);
    return childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void TShellNode::setHasChildren(bool hasKids) {
    m_model->buttonSettled(*this);
    const auto policy =
        hasKids ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator;
    if (childIndicatorPolicy() != policy)
        setChildIndicatorPolicy(policy);
}

void TShellNode::setCaption(const QString& caption) {
    if (text(0) != caption)
        setText(0, caption);
}

void TShellNode::UpdateImages() {
    ShellNodeModel& owner = model();
    // A root without an identifier stands for the desktop and shows the desktop's icon.
    CPidl absolute = Info.AbsoluteID;
    if (!absolute && !parentNode())
        absolute = owner.desktopID();
    // -1 stays when there is no identifier, and applyIcon() shows no icon for it.
    int image = -1;
    int selected = -1;
    if (absolute) {
        image = owner.shellNamespace().GetIconIndex(absolute, false);
        selected = (Info.Attributes & SFGAO_FOLDER)
                       ? owner.shellNamespace().GetIconIndex(absolute, true)
                       : image;
    }
    int overlay = NoOverlay;
    // One overlay at most: a shared link shows the shared one, or the link one when the rule for
    // shared overlays is off.
    if (owner.rules.showSharedOverlay && (Info.Attributes & SFGAO_SHARE))
        overlay = SharedOverlay;
    else if (owner.rules.showLinkOverlay && (Info.Attributes & SFGAO_LINK))
        overlay = LinkOverlay;
    // Compared before the fields are overwritten; the host is called either way and learns from
    // the flag whether anything differs.
    const bool changed =
        image != ImageIndex || selected != SelectedIndex || overlay != OverlayIndex;
    ImageIndex = image;
    SelectedIndex = selected;
    OverlayIndex = overlay;
    owner.host().imagesChanged(*this, changed);
}

void TShellNode::applyIcon() {
    TShellTree* owner = tree();
    if (owner && owner->imagesAttached() && ImageIndex >= 0) {
        const QIcon shown = owner->iconFor(ImageIndex, SelectedIndex, OverlayIndex);
        setIcon(0, shown);
        m_iconShown = !shown.isNull();
    } else if (m_iconShown || !icon(0).isNull()) {
        setIcon(0, QIcon());
        m_iconShown = false;
    }
}

QString TShellNode::GetDisplayName() {
    ShellNodeModel& owner = model();
    if (!parentNode()) {
        if (!Info.RelativeID) {
            // A root without an identifier: the desktop's caption.
            QString name;
            if (owner.desktopID())
                name = owner.displayNameOf(*owner.desktopFolder(), owner.desktopID(), 0);
            return name.isEmpty() ? QStringLiteral("Desktop") : name;
        }
        // A root's identifier may have several parts, and the name is asked for the last one. An
        // empty answer falls through to the whole identifier below.
        if (idlCount(Info.RelativeID) >= 1 && Info.ParentFolder) {
            QString name = owner.displayNameOf(*Info.ParentFolder, idlLast(Info.RelativeID), 0);
            if (!name.isEmpty())
                return name;
        }
    }
    if (!Info.ParentFolder)
        return {};
    return owner.displayNameOf(*Info.ParentFolder, Info.RelativeID, 0);
}

bool TShellNode::Rename(const QString& NewName) {
    if (NewName == caption() || !Info.ParentFolder)
        return false;
    // The shell takes at most 259 units and a terminator; a longer name is refused rather
    // than cut to a name the user did not type.
    const std::u16string name = NewName.toStdU16String();
    constexpr std::size_t MaxNameUnits = 259;
    // Counted in UTF-16 units: 259 pass, while 130 characters outside the basic plane make 260 and
    // are refused.
    if (name.size() > MaxNameUnits)
        return false;
    ShellNodeModel& owner = model();
    std::shared_ptr<ShellFolder> folder = Info.ParentFolder;
    PidlHolder renamed(owner.allocator());
    const HRESULT hr = folder->SetNameOf(owner.shellOwner(), Info.RelativeID, name.c_str(),
                                         SHGDN_INFOLDER, renamed.out());
    // Stricter than Succeeded(): any other success code also leaves the node as it was.
    if (hr != S_OK)
        return false;
    // The shell returns a new identifier for the renamed item; the node must take it before the
    // siblings are sorted, as the order is read from the nodes.
    owner.SetItem(this, folder, renamed.release(), true);
    if (TShellNode* up = parentNode())
        owner.SortChildren(up, false);
    owner.host().nodeRenamed(*this);
    return true;
}

bool TShellNode::operator<(const QTreeWidgetItem& other) const {
    // The type check makes the cast below valid; items of another type get Qt's own order.
    if (other.type() != NodeType)
        return QTreeWidgetItem::operator<(other);
    return model().compareNodes(*this, static_cast<const TShellNode&>(other)) < 0;
}
