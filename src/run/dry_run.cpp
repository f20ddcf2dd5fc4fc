#include "dry_run.h"

#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "toolkit/myfiletools.h"

namespace run {

namespace {

void addContents(const platform::FolderHandle& folder, FolderContents& into) {
    // Every name counts, those a Windows path cannot hold included: they would go as well.
    platform::FolderListing listing(folder, platform::ListDetail::Full, true);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (!entry.isDirectory) {
            ++into.files;
            if (!entry.isLink)
                into.bytes += entry.size;
            continue;
        }
        ++into.folders;
        bool mountPoint = false;
        if (!platform::succeeded(folder.childIsMountPoint(entry.name, mountPoint)) || mountPoint)
            continue; // another mount is never removed, so nothing in it would go
        platform::FolderHandle sub;
        if (platform::succeeded(folder.openChild(entry.name, sub)))
            addContents(sub, into);
    }
}

bool holdsAFileIn(const platform::FolderHandle& folder) {
    platform::FolderListing listing(folder, platform::ListDetail::NamesAndKinds, true);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (!entry.isDirectory)
            return true;
        bool mountPoint = false;
        if (!platform::succeeded(folder.childIsMountPoint(entry.name, mountPoint)) || mountPoint)
            continue;
        platform::FolderHandle sub;
        if (platform::succeeded(folder.openChild(entry.name, sub)) && holdsAFileIn(sub))
            return true;
    }
    return false;
}

} // namespace

bool holdsAFile(const platform::FolderHandle& parent, const std::string& name) {
    platform::FolderHandle folder;
    return platform::succeeded(parent.openChild(name, folder)) && holdsAFileIn(folder);
}

FolderContents contentsOf(const platform::FolderHandle& parent, const std::string& name) {
    FolderContents contents;
    platform::FolderHandle folder;
    if (platform::succeeded(parent.openChild(name, folder)))
        addContents(folder, contents);
    return contents;
}

std::string wouldRemoveText(const std::string& winFolder, const FolderContents& c, bool toTrash) {
    return winFolder +
           (toTrash ? " would be moved to the trash, with " : " would be removed, with ") +
           std::to_string(c.folders) + " folders and " + std::to_string(c.files) + " files of " +
           std::to_string(c.bytes) + " bytes in it";
}

bool couldMakeFolderPath(std::string path) {
    toolkit::stripbackslash(path);
    const platform::AttrResult a = platform::getFileAttributes(path);
    if (a.isDirectory())
        return true;
    if (a.exists() || path.size() < 2 || !toolkit::isfolder(path.substr(0, 2)))
        return false;
    const auto slash = path.rfind('\\');
    if (slash == std::string::npos)
        return false;
    const std::string parent = path.substr(0, slash);
    return toolkit::isfolder(parent) || couldMakeFolderPath(parent);
}

std::string PreviewOverlay::key(const std::string& winPath) {
    std::string k = winPath;
    while (k.size() > 3 && k.back() == '\\')
        k.pop_back();
    if (k.size() >= 2 && k[1] == ':' && k[0] >= 'A' && k[0] <= 'Z')
        k[0] = static_cast<char>(k[0] - 'A' + 'a');
    return k;
}

bool PreviewOverlay::isMade(const std::string& winPath) const {
    return !m_made.empty() && m_made.count(key(winPath)) != 0;
}

bool PreviewOverlay::isGone(const std::string& winPath) const {
    if (m_removed.empty())
        return false;
    const std::string k = key(winPath);
    if (m_made.count(k) != 0)
        return false; // made again: there, as the item that made it left it
    // The path itself, or any folder above it, at each "\".
    for (std::size_t end = k.size(); end != std::string::npos && end > 0;
         end = k.rfind('\\', end - 1)) {
        if (m_removed.count(k.substr(0, end)) != 0)
            return true;
    }
    return false;
}

void PreviewOverlay::add(const PreviewOverlay& later) {
    m_removed.insert(later.m_removed.begin(), later.m_removed.end());
    m_made.insert(later.m_made.begin(), later.m_made.end());
}

} // namespace run
