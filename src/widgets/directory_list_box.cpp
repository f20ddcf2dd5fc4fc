/*
 * Shows a folder as a list: its drive, the folders leading down to it, itself, and its subfolders,
 * each indented by depth. Opening an entry, by mouse or by Enter, goes through openEntry() and
 * openFolder() to setDirectory(), which changes the current folder and has rebuildlist() make the
 * list again. The entries are collected first in m_entries and only then turned into list items in
 * the same order, so a row number serves as an index into both. Code that changes one without the
 * other would open the wrong folder.
 */
#include "directory_list_box.h"

#include "file_list_box.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "ui/qt_text.h"

#include <QCollator>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace widgets {

void sortFolderNames(std::vector<std::string>& names) {
    // The locale's case-insensitive order (names lower-cased, then compared by the locale),
    // ties in plain order: each name's key is made once, not at every compare of a pair.
    const QCollator collator;
    struct Keyed {
        QCollatorSortKey key;
        QString text;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        QString text = ui::q(names[i]);
        // The braces evaluate from left to right, so the key is made from text before text is
        // moved away. Swapping the two would build keys from an emptied string.
        keyed.push_back({collator.sortKey(text.toLower()), std::move(text), i});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int c = a.key.compare(b.key);
        if (c != 0)
            return c < 0;
        // Names that differ only in case have equal keys and fall back to their own text, then to
        // their old position. No two elements compare equal, so the result does not depend on
        // std::sort being unstable.
        return a.text != b.text ? a.text < b.text : a.index < b.index;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(names[k.index]));
    names = std::move(sorted);
}

} // namespace widgets

namespace {

constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentStep = 12;

// A drive root already ends in a backslash: "c:\" and "a" give "c:\a", and so do not get a doubled
// separator.
std::string join(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Draws each entry indented by its level.
class IndentDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // Only the left edge moves, so all that the base class draws shifts together: level 2
        // starts 24 pixels in.
        indented.rect.adjust(index.data(LevelRole).toInt() * IndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(LevelRole).toInt() * IndentStep;
        return size;
    }
};

} // namespace

using widgets::EntryKind;

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    // One line each, one picture size: the view need not measure thousands of entries.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openEntry(row(item)); });
}

platform::WinError TDirectoryListBox::setDirectory(const std::string& folder) {
    // A folder that cannot be entered ends the call before any member changes, so the old list
    // stays usable.
    if (const auto e = platform::setCurrentFolder(folder); !platform::succeeded(e))
        return e;
    // The name is read back after the change, so the list follows the system's form of the path,
    // not the caller's. The given folder is the last resort.
    std::string name = platform::currentFolder();
    if (name.empty())
        name = platform::fullWindowsPath(folder).value_or(folder);
    m_directory = name;
    rebuildlist();
    // The file list follows before changed() is emitted, so a listener finds both lists on the new
    // folder.
    if (m_fileList)
        m_fileList->setDirectory(m_directory);
    emit changed();
    return platform::WinError::Success;
}

// Adds the failed() signal to setDirectory(), which reports an error only through its result.
bool TDirectoryListBox::openFolder(const std::string& folder) {
    const auto e = setDirectory(folder);
    if (!platform::succeeded(e))
        emit failed(e);
    return platform::succeeded(e);
}

void TDirectoryListBox::openEntry(int row) {
    // Row -1 arrives here when Enter is pressed with no current entry.
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return;
    // The path must be a copy: openFolder() rebuilds m_entries, and a reference into it would
    // dangle.
    const std::string path = m_entries[static_cast<std::size_t>(row)].path;
    emit doubleClicked();
    openFolder(path);
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openEntry(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The chain path and length must be reset along with the entries, or the next drive would be
// indented and joined below the previous folder.
void TDirectoryListBox::clearEntries() {
    m_entries.clear();
    m_chainPath.clear();
    m_chainLength = 0;
    m_selected = -1;
}

void TDirectoryListBox::addEntry(const std::string& text, EntryKind kind) {
    // An entry's level: the opened and current entries before it (kept as a count, so that
    // thousands of subfolders cost no count each).
    const int level = m_chainLength;
    if (kind != EntryKind::Closed)
        ++m_chainLength;
    std::string path;
    if (kind == EntryKind::Closed) {
        path = join(m_directory, text);
    } else {
        // Chain entries grow the path step by step, while subfolders hang directly below
        // m_directory. For "c:\a\b" the levels are 0 for "c:\", 1 for "a" and 2 for "b"; every
        // subfolder then gets level 3, because closed entries do not lengthen the chain.
        m_chainPath = m_chainPath.empty() ? text : join(m_chainPath, text);
        path = m_chainPath;
    }
    m_entries.push_back({text, kind, level, path});
}

void TDirectoryListBox::endEntries(int selected) {
    m_selected = selected;
    // Painting is held back until the items are in place, so that a long list is not redrawn at
    // each step.
    setUpdatesEnabled(false);
    clear();
    const QIcon opened = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon current = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (const auto& entry : m_entries) {
        // A volume that neither keeps nor tells case shows its names in lower case.
        const QString text = m_casePreserved ? ui::q(entry.text) : ui::q(entry.text).toLower();
        const QIcon& picture = entry.kind == EntryKind::Opened    ? opened
                               : entry.kind == EntryKind::Current ? current
                                                                  : closed;
        // Filled before it joins the list: no change to report for each of thousands.
        auto* item = new QListWidgetItem(picture, text);
        item->setData(LevelRole, entry.level);
        addItem(item);
    }
    setUpdatesEnabled(true);
    // The selection comes last, since the row must exist before it can become current; -1 selects
    // nothing.
    if (selected >= 0 && selected < count())
        setCurrentRow(selected);
}

void TDirectoryListBox::setCaseFlags(bool preserved, bool sensitive) {
    m_casePreserved = preserved;
    m_caseSensitive = sensitive;
}

void TDirectoryListBox::rebuildlist() {
    clearEntries();
    const std::string& d = m_directory;
    // Only paths that begin with a drive, such as "c:\", can be shown as a chain; others, a
    // network path among them, give an empty list.
    if (d.size() < 3 || d[1] != ':') {
        endEntries(-1);
        return;
    }
    const auto volume = platform::volumeInformation(d.substr(0, 3));
    // The flags must be set before endEntries(), which reads them to choose the case of the shown
    // names. A volume that tells case apart counts as keeping it.
    setCaseFlags(volume.casePreserving || volume.caseSensitive, volume.caseSensitive);
    addEntry(d.substr(0, 3), d.size() == 3 ? EntryKind::Current : EntryKind::Opened);
    std::size_t start = 3;
    // Cuts the rest of the path at its backslashes. In "c:\a\b" the first one found is at 4,
    // giving "a" as an opened folder; the next search finds none, so "b" is the current one and
    // the loop ends.
    while (start < d.size()) {
        std::size_t end = d.find('\\', start);
        const bool last = end == std::string::npos;
        addEntry(d.substr(start, (last ? d.size() : end) - start),
                 last ? EntryKind::Current : EntryKind::Opened);
        start = last ? d.size() : end + 1;
    }
    // Taken before the subfolders are added, so it points at the current folder: row 2 for
    // "c:\a\b".
    const int selected = static_cast<int>(m_entries.size()) - 1;
    // The base lists plain folders only: hidden and system ones stay out.
    std::vector<std::string> names;
    platform::DirListing listing(d, platform::ListDetail::Full);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (entry.isDirectory && entry.name != "." && entry.name != ".." &&
            !(entry.attributes & (platform::attr::Hidden | platform::attr::System)))
            names.push_back(entry.name);
    }
    // Names read before an error are still listed, with the error kept beside them.
    setListingError(listing.error());
    widgets::sortFolderNames(names);
    for (const auto& name : names)
        addEntry(name, EntryKind::Closed);
    endEntries(selected);
}
