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

} // namespace

FolderContents contentsOf(const platform::FolderHandle& parent, const std::string& name) {
    FolderContents contents;
    platform::FolderHandle folder;
    if (platform::succeeded(parent.openChild(name, folder)))
        addContents(folder, contents);
    return contents;
}

std::string wouldRemoveText(const std::string& winFolder, const FolderContents& c) {
    return winFolder + " would be removed, with " + std::to_string(c.folders) + " folders and " +
           std::to_string(c.files) + " files of " + std::to_string(c.bytes) + " bytes in it";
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

} // namespace run
