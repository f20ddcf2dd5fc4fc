/*
 * Shows the mapped drives as top-level items of a plain QTreeWidget and reads folders from disk
 * only when they are needed. Each item carries its full Windows path and a flag telling that its
 * children have been listed. Expanding a node and walking to a path both go through listChildren,
 * which the flag limits to one reading per item. A new current item, whether clicked or set by
 * setPath, reaches the change handler. RefreshTree discards the items with their flags, so folders
 * are then read afresh.
 */
#include "stand_in_folder_tree.h"

#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "widgets/directory_list_box.h"
#include "widgets/qt_text.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <cctype>

namespace editor {

namespace {

constexpr int PathRole = Qt::UserRole + 1;
constexpr int ListedRole = Qt::UserRole + 2;

// For comparison only. The cast matters because toupper is undefined for the negative values a
// plain char can hold.
std::string sameCase(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class StandInTree : public FolderTreePort {
  public:
    explicit StandInTree(QWidget* parent) : m_tree(new QTreeWidget(parent)) {
        m_tree->setHeaderHidden(true);
        m_tree->setColumnCount(1);
        QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree,
                         [this](QTreeWidgetItem* item) { listChildren(item); });
        // The connection is kept because its lambda uses this object, which goes before the widget
        // does.
        m_changed = QObject::connect(m_tree, &QTreeWidget::currentItemChanged, m_tree, [this] {
            if (m_onChange)
                m_onChange();
        });
        RefreshTree();
    }
    // The widget belongs to the window and outlives this object by a little.
    ~StandInTree() override { QObject::disconnect(m_changed); }

    std::string Path() const override {
        const QTreeWidgetItem* item = m_tree->currentItem();
        return item ? widgets::s8(item->data(0, PathRole).toString()) : std::string();
    }

    // Walks down one name at a time: for "C:\Work\Src" the drive matches "C:\", then WORK is
    // looked up from index 3 and SRC from index 8. When a name is not found, the deepest folder
    // reached is selected. An unresolved path or an unmapped drive leaves the selection alone.
    void setPath(const std::string& path) override {
        const auto full = platform::fullWindowsPath(path);
        if (!full)
            return;
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < m_tree->topLevelItemCount() && !item; ++i) {
            QTreeWidgetItem* drive = m_tree->topLevelItem(i);
            if (sameCase(widgets::s8(drive->data(0, PathRole).toString())) ==
                sameCase(full->substr(0, 3)))
                item = drive;
        }
        std::size_t start = 3;
        while (item && start < full->size()) {
            std::size_t end = full->find('\\', start);
            if (end == std::string::npos)
                end = full->size();
            const std::string name = sameCase(full->substr(start, end - start));
            // The children must exist before the search; the later setExpanded then finds them
            // already listed.
            listChildren(item);
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < item->childCount() && !found; ++i)
                if (sameCase(widgets::s8(item->child(i)->text(0))) == name)
                    found = item->child(i);
            if (!found)
                break;
            item->setExpanded(true);
            item = found;
            start = end + 1;
        }
        if (item) {
            m_tree->setCurrentItem(item);
            m_tree->scrollToItem(item);
        }
    }

    void setUpdAutoThread(bool) override {}
    // Items have no editable flag by default, and none is given one here.
    void setReadOnly(bool) override {}

    void RefreshTree() override {
        // Taken before clear() deletes the item that holds it.
        const std::string selected = Path();
        m_tree->clear();
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (!platform::drives().isMapped(c))
                continue;
            const std::string root = std::string(1, c) + ":\\";
            auto* item = new QTreeWidgetItem(m_tree, {widgets::q(root)});
            item->setData(0, PathRole, widgets::q(root));
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        if (!selected.empty())
            setPath(selected);
    }

    void setOnChange(std::function<void()> handler) override { m_onChange = std::move(handler); }
    QWidget* widget() override { return m_tree; }

  private:
    void listChildren(QTreeWidgetItem* item) {
        if (item->data(0, ListedRole).toBool())
            return;
        // Set before reading, so even a folder that yields no names is not read again until
        // RefreshTree.
        item->setData(0, ListedRole, true);
        const std::string folder = widgets::s8(item->data(0, PathRole).toString());
        std::vector<std::string> names;
        platform::DirListing listing(folder);
        platform::DirEntry entry;
        while (listing.next(entry))
            if (entry.isDirectory && entry.name != "." && entry.name != "..")
                names.push_back(entry.name);
        widgets::sortFolderNames(names);
        for (const auto& name : names) {
            auto* child = new QTreeWidgetItem(item, {widgets::q(name)});
            // A drive's path already ends in a backslash: "C:\" gives "C:\Work", which in turn
            // gives "C:\Work\Src".
            const std::string path = folder.back() == '\\' ? folder + name : folder + "\\" + name;
            child->setData(0, PathRole, widgets::q(path));
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        // Nodes start with an expander on trust; it goes once the listing proves empty.
        if (names.empty())
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }

    QTreeWidget* m_tree;
    std::function<void()> m_onChange;
    QMetaObject::Connection m_changed;
};

} // namespace

FolderTreeFactory standInFolderTree() {
    return [](QWidget* parent) { return std::make_unique<StandInTree>(parent); };
}

} // namespace editor
