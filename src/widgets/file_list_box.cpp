/*
 * Lists the files of a folder that match a mask, and turns a filter text into a choice of masks. A
 * new folder or mask reads the folder again through relist. The filter box sends the mask of its
 * chosen entry to the attached file list, which then lists anew.
 */
#include "file_list_box.h"

#include "directory_list_box.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "ui/qt_text.h"

namespace {

// Compares the whole name with the pattern. "*" tries the rest of the pattern on each tail of the
// name, "?" takes exactly one character. With "*.txt" and "a.TXT" the star first tries "a.TXT",
// where "." fails against "a", then ".TXT", which matches to the end.
bool wildcard(const char* pattern, const char* name) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                // Tried before the test for the end of the name, so that "*" can also stand for
                // nothing.
                if (wildcard(pattern + 1, rest))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*name || (*pattern != '?' && platform::lowerAZ(*pattern) != platform::lowerAZ(*name)))
            return false;
    }
    // The pattern is used up; the name must be too, or "a" would match "ab".
    return !*name;
}

// With "*.*" and "README" the first try fails for want of a dot; the second drops the last two
// characters and matches with "*".
bool matchesOne(const std::string& name, std::string pattern) {
    if (wildcard(pattern.c_str(), name.c_str()))
        return true;
    // As on Windows, "x.*" also takes a name without any extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return wildcard(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

} // namespace

bool TFileListBox::matchesMask(const std::string& name, const std::string& mask) {
    std::size_t start = 0;
    // An empty pattern is skipped, so "*.txt;" takes the same names as "*.txt" and an empty mask
    // takes none. After the last pattern start is mask.size() + 1, which ends the loop.
    while (start <= mask.size()) {
        std::size_t end = mask.find(';', start);
        if (end == std::string::npos)
            end = mask.size();
        const std::string pattern = mask.substr(start, end - start);
        if (!pattern.empty() && matchesOne(name, pattern))
            return true;
        start = end + 1;
    }
    return false;
}

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {}

void TFileListBox::setDirectory(const std::string& folder) {
    m_directory = folder;
    relist();
}

void TFileListBox::setMask(const std::string& mask) {
    m_mask = mask;
    relist();
}

std::string TFileListBox::FileName() const {
    const QListWidgetItem* item = currentItem();
    // An item can be the current one without being selected, so both are asked.
    if (!item || !item->isSelected() || m_directory.empty())
        return {};
    const std::string name = ui::s8(item->text());
    return m_directory.back() == '\\' ? m_directory + name : m_directory + "\\" + name;
}

std::vector<std::string> TFileListBox::names() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i)
        out.push_back(ui::s8(item(i)->text()));
    return out;
}

void TFileListBox::relist() {
    // Cleared before the test, so that an empty folder name leaves no old names behind.
    clear();
    if (m_directory.empty())
        return;
    std::vector<std::string> files;
    platform::DirListing listing(m_directory, platform::ListDetail::Full);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (!entry.isDirectory && !(entry.attributes & platform::attr::Directory) &&
            matchesMask(entry.name, m_mask))
            files.push_back(entry.name);
    }
    // Sorted by the same function as the folder names, so both lists share one order.
    widgets::sortFolderNames(files);
    for (const auto& name : files)
        addItem(ui::q(name));
}

TFilterComboBox::TFilterComboBox(QWidget* parent) : ui::NamedComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { changed(); });
}

void TFilterComboBox::setFilter(const std::string& filter) {
    m_filter = filter;
    {
        // Filling the box would raise currentIndexChanged on the way and list the folder for each
        // step. The single changed() after the block sends the mask once.
        const QSignalBlocker block(this);
        clear();
        std::size_t start = 0;
        while (start < filter.size()) {
            const std::size_t bar = filter.find('|', start);
            const std::string description = filter.substr(start, bar - start);
            // Without a bar the rest of the text is the description, as substr cuts an overlong
            // count to what is there. The entry gets an empty mask, which matches no file.
            if (bar == std::string::npos) {
                addItem(ui::q(description), QString());
                break;
            }
            std::size_t end = filter.find('|', bar + 1);
            if (end == std::string::npos)
                end = filter.size();
            // In "Text|*.txt|All|*.*" bar is 4 and end is 10, so the mask is the 5 characters from
            // 5, "*.txt", and the next pair starts at 11.
            addItem(ui::q(description), ui::q(filter.substr(bar + 1, end - bar - 1)));
            start = end + 1;
        }
        setCurrentIndex(count() > 0 ? 0 : -1);
    }
    changed();
}

std::string TFilterComboBox::Mask() const {
    // With no entry chosen the mask lets every name through.
    return currentIndex() < 0 ? std::string("*.*") : ui::s8(currentData().toString());
}

void TFilterComboBox::changed() {
    if (m_fileList)
        m_fileList->setMask(Mask());
}
