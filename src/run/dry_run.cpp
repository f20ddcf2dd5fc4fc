#include "dry_run.h"

#include "platform/file_system.h"
#include "run_engine.h"
#include "run_state.h"
#include "toolkit/myfiletools.h"

namespace run {

namespace {

void addContents(const std::string& folder, FolderContents& into) {
    platform::DirListing listing(folder, platform::ListDetail::Full, true);
    platform::DirEntry entry;
    while (listing.isOpen() && listing.next(entry)) {
        if (entry.name == "." || entry.name == "..")
            continue;
        if (!entry.isDirectory) {
            ++into.files;
            if (!entry.isLink)
                into.bytes += entry.size;
            continue;
        }
        ++into.folders;
        // A name a Windows path cannot hold cannot be walked into by path either.
        if (!entry.unnameable)
            addContents(folder + "\\" + entry.name, into);
    }
}

} // namespace

FolderContents contentsOf(const std::string& winFolder) {
    FolderContents contents;
    addContents(winFolder, contents);
    return contents;
}

std::string wouldRemoveText(const std::string& winFolder) {
    const FolderContents c = contentsOf(winFolder);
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

bool RunEngine::makeItemFolder(const std::string& destination) {
    m_freshItemDestination = false;
    if (!m_dryRun)
        return toolkit::makefolderpath(destination);
    if (toolkit::isfolder(destination))
        return true;
    if (!couldMakeFolderPath(destination))
        return false;
    report("Directory " + destination + " would be created", 1);
    m_freshItemDestination = true;
    return true;
}

} // namespace run
