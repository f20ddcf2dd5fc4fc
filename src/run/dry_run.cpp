/*
 * Measures what removing a folder would take away, and tracks the paths a preview counts as
 * removed or made. contentsOf opens one child folder and addContents walks it recursively, summing
 * into a single FolderContents that wouldRemoveText puts into words. PreviewOverlay works apart
 * from that: it looks paths up in two sets by a normalised key, and a made path outranks a removed
 * one.
 */
#include "dry_run.h"

#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "run_texts.h"
#include "toolkit/myfiletools.h"

namespace run {

namespace {

// Keeps the first reason only; later failures find complete already false. The sums gathered so
// far stay, as a lower bound.
void notComplete(FolderContents& into, platform::WinError why) {
    if (into.complete)
        into.why = why;
    into.complete = false;
}

void addContents(const platform::FolderHandle& folder, FolderContents& into, bool withBytes) {
    // Every name counts, those a Windows path cannot hold included: they would go as well.
    platform::FolderListing listing(
        folder, withBytes ? platform::ListDetail::Full : platform::ListDetail::NamesAndKinds, true);
    if (!listing.isOpen()) {
        notComplete(into, listing.error());
        return;
    }
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (!entry.isDirectory) {
            ++into.files;
            // A link counts as a file but adds no bytes, since its target would stay.
            if (!entry.isLink)
                into.bytes += entry.size;
            continue;
        }
        // Counted before the look, so a mount or a folder that cannot be opened is still in this
        // total.
        ++into.folders;
        const platform::ChildLook look = folder.lookAtChild(entry.name);
        if (!look.attr.exists()) {
            notComplete(into, look.attr.error);
            continue;
        }
        if (look.mountPoint) {
            ++into.mounts; // another mount is never removed, so nothing in it would go
            continue;
        }
        platform::FolderHandle sub;
        if (const auto e = folder.openChild(entry.name, sub); !platform::succeeded(e))
            notComplete(into, e);
        else
            addContents(sub, into, withBytes);
    }
    // next() ends the loop on a failure as well as at the end; only the error tells them apart.
    if (listing.error() != platform::WinError::Success)
        notComplete(into, listing.error());
}

} // namespace

FolderContents contentsOf(const platform::FolderHandle& parent, const std::string& name,
                          bool withBytes) {
    FolderContents contents;
    platform::FolderHandle folder;
    const platform::WinError opened = parent.openChild(name, folder);
    if (opened == platform::ChildIsLink)
        return contents;
    if (!platform::succeeded(opened))
        notComplete(contents, opened);
    else
        addContents(folder, contents, withBytes);
    return contents;
}

std::string wouldRemoveText(const std::string& winFolder, const FolderContents& c, bool toTrash) {
    return winFolder +
           (toTrash ? " would be moved to the trash, with " : " would be removed, with ") +
           countOf(c.folders, "folder", "folders") + " and " + countOf(c.files, "file", "files") +
           " of " + countOf(c.bytes, "byte", "bytes") + " in it";
}

// Climbs until a parent is a folder: with only C:\a there, C:\a\b\c fails on C:\a\b, then succeeds
// on C:\a. A file in the way or an absent drive ends it with false.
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
    // Exact path only: with c:\a removed and made again, an old c:\a\b still counts as gone.
    if (m_made.count(k) != 0)
        return false; // made again: there, as the item that made it left it
    // The path itself, or any folder above it, at each "\".
    for (std::size_t end = k.size(); end != std::string::npos && end > 0;
         end = k.rfind('\\', end - 1)) {
        // For c:\a\b this tries c:\a\b, c:\a, then c:. Cutting at backslashes keeps a removed c:\a
        // from covering c:\ab.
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
