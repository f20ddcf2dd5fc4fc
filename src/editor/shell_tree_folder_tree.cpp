#include "shell_tree_folder_tree.h"

#include "shell/shell_namespace.h"
#include "shelltree/shell_node.h"
#include "shelltree/shell_tree.h"
#include "ui/qt_text.h"
#include "ui/wrapping_label.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace editor {

// The tree view's right-button rules that the editor relies on. RightClickSelect false: a
// right-click leaves the selection where it is. And the form library offers a right-click to
// the control's parents when the control has no popup menu of its own, which is how the
// window's popup menu (PM1) answers a right-click on the tree.
// The filter belongs to the viewport it watches and knows it by its own pointer: while the tree
// is being destroyed its viewport still sends events, and the tree must not be asked then.
class ShellTreeFolderTree::RightButton : public QObject {
  public:
    explicit RightButton(TShellTree* tree)
        : QObject(tree->viewport()), m_tree(tree), m_viewport(tree->viewport()) {
        m_viewport->installEventFilter(this);
    }

    bool RightClickSelect = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_viewport)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
                   !RightClickSelect;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton)
                return false;
            if (showsNoMenuOfItsOwn())
                offerToParents(mouse->globalPosition().toPoint(), mouse->modifiers());
            return !RightClickSelect;
        }
        default:
            return false;
        }
    }

  private:
    [[nodiscard]] bool showsNoMenuOfItsOwn() const {
        return m_tree->PopupMenuMode() == TPopupMenuMode::pmm_PopupMenu && !m_tree->PopupMenu();
    }

    // A context-menu request that climbs the parents until one of them takes it.
    void offerToParents(const QPoint& global, Qt::KeyboardModifiers modifiers) const {
        QWidget* parent = m_tree->parentWidget();
        if (!parent)
            return;
        QContextMenuEvent request(QContextMenuEvent::Mouse, parent->mapFromGlobal(global), global,
                                  modifiers);
        QCoreApplication::sendEvent(parent, &request);
    }

    TShellTree* m_tree;
    QObject* m_viewport;
};

// What a keyboard and a pointer resting on a row ask of the tree beyond the view's own: the
// Menu key and Shift+F10 offer the request for a popup menu at the selected node to the
// tree's parents, as a right-click does; a caption cut short shows whole as a tooltip.
class KeysAndTips : public QObject {
  public:
    explicit KeysAndTips(TShellTree* tree)
        : QObject(tree), m_tree(tree), m_viewport(tree->viewport()) {
        tree->installEventFilter(this);
        m_viewport->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_tree && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Menu ||
                (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier))
                return offerAtSelection(key->modifiers());
        } else if (watched == m_tree && event->type() == QEvent::ContextMenu) {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            if (request->reason() == QContextMenuEvent::Keyboard)
                return offerAtSelection(request->modifiers());
        } else if (watched == m_viewport && event->type() == QEvent::ToolTip) {
            // Compared with the viewport kept: the tree may be in its destructor by now.
            showWholeCaption(*static_cast<QHelpEvent*>(event));
            return true;
        }
        return false;
    }

  private:
    [[nodiscard]] bool offerAtSelection(Qt::KeyboardModifiers modifiers) const {
        if (m_tree->PopupMenuMode() != TPopupMenuMode::pmm_PopupMenu || m_tree->PopupMenu())
            return false; // the tree's own menu answers
        QWidget* parent = m_tree->parentWidget();
        if (!parent)
            return true;
        QPoint client(m_tree->viewport()->width() / 4, 0);
        if (QTreeWidgetItem* node = m_tree->currentItem()) {
            m_tree->scrollToItem(node);
            const QRect row = m_tree->visualItemRect(node);
            client = QPoint(row.left() + row.width() / 4, row.top() + row.height() / 2);
        }
        const QPoint global = m_tree->viewport()->mapToGlobal(client);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, parent->mapFromGlobal(global),
                                  global, modifiers);
        QCoreApplication::sendEvent(parent, &request);
        return true;
    }

    void showWholeCaption(const QHelpEvent& help) const {
        QTreeWidgetItem* node = m_tree->itemAt(help.pos());
        if (!node) {
            QToolTip::hideText();
            return;
        }
        const QRect row = m_tree->visualItemRect(node);
        // The caption's room: the row within the view, less the icon and its margins.
        const int right = std::min(row.right(), m_tree->viewport()->width());
        const int room = right - row.left() - m_tree->iconSize().width() - 8;
        const QString caption = node->text(0);
        if (m_tree->fontMetrics().horizontalAdvance(caption) > room)
            QToolTip::showText(help.globalPos(), onScreen(caption, help.globalPos()),
                               m_tree->viewport(), row);
        else
            QToolTip::hideText();
    }

    // A caption longer than the screen is wide comes in lines that keep the tip on the screen:
    // broken at blanks where it can, inside the name where it must.
    [[nodiscard]] QString onScreen(const QString& caption, const QPoint& global) const {
        const QScreen* screen = QGuiApplication::screenAt(global);
        if (!screen)
            screen = m_tree->screen();
        const int width = screen ? screen->availableGeometry().width() * 2 / 3 : 480;
        return ui::wrappedLines(caption, QToolTip::font(), std::max(width, 120))
            .join(QLatin1Char('\n'));
    }

    TShellTree* m_tree;
    QObject* m_viewport;
};

struct ShellTreeFolderTree::State {
    QPointer<TShellTree> tree;
    std::function<void()> onChange;
};

ShellTreeFolderTree::ShellTreeFolderTree(std::shared_ptr<shell::ShellNamespace> ns, QWidget* parent,
                                         platform::MountWatcher* devices)
    : m_state(std::make_unique<State>()) {
    auto* tree = new TShellTree(std::move(ns), parent, devices);
    m_state->tree = tree;
    tree->setObjectName(QStringLiteral("ST1"));
    tree->setAccessibleName(QStringLiteral("Folders"));
    // As the form reads it: the values first, then one build.
    tree->beginLoading();
    tree->setRootUsePIDL(true);
    tree->setRootPIDL(TPidls::PIDL_DESKTOP);
    tree->setOptions(TF_FOLDERS);
    tree->setUpdAutoThread(true);
    tree->setUpdAuto(true);
    tree->setUpdAutoRec(false);
    tree->setShowIcons(true);
    tree->setFileMask("*.*");
    tree->setFileMaskUse(false);
    tree->setFileSortType(TFileSortType::so_Name);
    tree->setFileSortOrder(TFileSortOrder::so_Ascending);
    tree->setPopupMenuMode(TPopupMenuMode::pmm_PopupMenu);
    tree->setPopupMenu(nullptr);
    tree->setShowMessages(true);
    tree->setReadOnly(true);
    tree->setIndentation(19);
    new RightButton(tree);
    new KeysAndTips(tree);
    State* state = m_state.get();
    tree->OnChange = [state](TShellNode*) {
        if (state->onChange)
            state->onChange();
    };
    tree->endLoading();
}

// The control stays with its window a little longer; it calls nothing of this object then.
ShellTreeFolderTree::~ShellTreeFolderTree() {
    if (m_state->tree)
        m_state->tree->OnChange = nullptr;
}

std::string ShellTreeFolderTree::Path() const {
    return m_state->tree ? m_state->tree->Path() : std::string();
}

// The shell's parsing name of the selected item, which for a folder on a drive is its path
// without a length limit; other items (My Computer, the desktop's own items) have none.
std::string ShellTreeFolderTree::wholePath() const {
    TShellTree* tree = m_state->tree;
    const TShellNode* node = tree ? tree->Selected() : nullptr;
    if (!node || !node->Info.AbsoluteID)
        return {};
    const std::string name = ui::s8(tree->displayNameOf(
        *tree->desktopFolder(), node->Info.AbsoluteID, shell::SHGDN_FORPARSING));
    const bool onADrive = name.size() >= 3 && name[1] == ':' && name[2] == '\\';
    return onADrive ? name : std::string();
}

void ShellTreeFolderTree::setPath(const std::string& path) {
    if (m_state->tree)
        m_state->tree->setPath(path);
}

void ShellTreeFolderTree::setUpdAutoThread(bool on) {
    if (m_state->tree)
        m_state->tree->setUpdAutoThread(on);
}

void ShellTreeFolderTree::setReadOnly(bool readOnly) {
    if (m_state->tree)
        m_state->tree->setReadOnly(readOnly);
}

void ShellTreeFolderTree::RefreshTree() {
    if (m_state->tree)
        m_state->tree->RefreshTree();
}

void ShellTreeFolderTree::setOnChange(std::function<void()> handler) {
    m_state->onChange = std::move(handler);
}

QWidget* ShellTreeFolderTree::widget() {
    return m_state->tree;
}

TShellTree* ShellTreeFolderTree::control() const {
    return m_state->tree;
}

FolderTreeFactory shellTreeFolderTree(platform::MountWatcher* devices) {
    return shellTreeFolderTree(nullptr, devices);
}

FolderTreeFactory shellTreeFolderTree(std::shared_ptr<shell::ShellNamespace> ns,
                                      platform::MountWatcher* devices) {
    return [ns, devices](QWidget* parent) -> std::unique_ptr<FolderTreePort> {
        return std::make_unique<ShellTreeFolderTree>(ns ? ns : shell::hostNamespace(), parent,
                                                     devices);
    };
}

} // namespace editor
