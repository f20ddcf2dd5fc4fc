// copyltor: re-creates below a destination folder every folder below a source folder.
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "toolkit/myfiletools.h"

namespace run {

namespace {
bool isNotThere(platform::WinError e) {
    return e == platform::WinError::FileNotFound || e == platform::WinError::PathNotFound;
}
} // namespace

void RunEngine::copyltor(std::string source, const std::string& destination) {
    std::vector<platform::FolderId> chain;
    bool exact = false;
    m_destinationId.reset();
    if (platform::succeeded(platform::folderAncestry(destination, chain, exact)) && exact)
        m_destinationId = chain.front();
    copyFolder(std::move(source), destination, nullptr, m_freshItemDestination);
    m_destinationId.reset();
}

// One folder of the walk. knownDestination is null for the item itself; below it, the caller
// has just listed the source folder and looked at (or made) the destination folder, so their
// kinds are not asked again: a source folder gone since shows when it cannot be listed.
// freshDestination: this walk has just made the destination folder, so it is empty.
void RunEngine::copyFolder(std::string source, const std::string& destination,
                           const platform::AttrResult* knownDestination, bool freshDestination) {
    processnoodstop();
    if (runwide.stoprequested)
        return;
    if (!knownDestination) {
        if (toolkit::itemkind(diskPath(source)) == 'n') {
            fatal("Fatal error: Item " + source + " does not exist!",
                  "FATAL ERROR: Item " + source + " does not exist!");
            return;
        }
        toolkit::stripbackslash(source);
    }

    // A destination whose attributes cannot be read counts as read-only.
    const platform::AttrResult destAttr =
        knownDestination ? *knownDestination
        : freshDestination
            ? platform::AttrResult{platform::attr::Directory, platform::WinError::Success}
            : platform::getFileAttributes(destination);
    if (!destAttr.exists() || destAttr.isReadOnly()) {
        askPastReadOnly("ERROR: Nothing changed in directory " + destination +
                            " as it is READONLY!",
                        "Fatal ERROR: No folders overwritten in directory " + destination +
                            " as it is READONLY!");
        return;
    }

    // A bare drive lists its root, never the current folder on that drive. Entries a Windows
    // path cannot name are listed too, only to be reported as left out.
    platform::DirListing listing(diskPath(source), platform::ListDetail::NamesAndKinds, true);
    if (!listing.isOpen()) {
        const auto e = listing.error();
        if (isNotThere(e))
            fatal("Fatal error: Item " + source + " does not exist!",
                  "FATAL ERROR: Item " + source + " does not exist!");
        else
            reportUnreadable(source, e, "Its folders are not mirrored.");
        return;
    }
    platform::DirEntry entry;
    bool yieldedAny = false;
    while (listing.next(entry)) {
        m_host.handleWaitingInput();
        if (runwide.stoprequested)
            return;
        if (entry.name == "." || entry.name == "..")
            continue;
        yieldedAny = true;
        if (entry.unnameable) {
            if (entry.isDirectory)
                report("Not mirrored: " + source + "\\" + shownName(entry.name) +
                           " (its name cannot be part of a Windows path)",
                       1);
            continue;
        }
        if (entry.isLink) {
            if (platform::getFileAttributes(source + "\\" + entry.name).isDirectory())
                report("Not mirrored: " + source + "\\" + entry.name + " (a link to a folder)", 1);
            continue;
        }
        if (!entry.isDirectory)
            continue;
        if (m_destinationId && entry.inode == m_destinationId->inode &&
            listing.device() == m_destinationId->device) {
            // The source reaches its own destination (a bind mount that no path shows): going
            // in would copy the mirror into itself without end.
            report("Not mirrored: " + source + "\\" + entry.name +
                       " (it is this item's destination folder)",
                   1);
            continue;
        }
        const std::string& name = entry.name;
        const std::string subSource = source + "\\" + name;
        const std::string subDestination = destination + "\\" + name;

        // In a folder this walk has just made, nothing can be in the way: no need to look.
        platform::AttrResult subAttr;
        if (!freshDestination)
            subAttr = platform::getFileAttributes(subDestination);
        bool created = false;
        if (freshDestination || !subAttr.isDirectory()) {
            const platform::WinError made = !m_dryRun ? platform::createFolder(subDestination)
                                            : subAttr.exists() ? platform::WinError::AlreadyExists
                                                               : platform::WinError::Success;
            created = platform::succeeded(made);
            if (!created && freshDestination) {
                // Someone else made it meanwhile: take it as it is now.
                subAttr = platform::getFileAttributes(subDestination);
            }
            if (!created && !subAttr.isDirectory()) {
                report("ERROR: dir creation" + name + " in " + destination + " failed!", 1);
                toolkit::beeps(2);
                toolkit::errormsg(m_host.dialogs(), "FATAL ERROR: directory creation" + name +
                                                        " in " + destination + " failed!");
                report("Abnormal termination!", 1);
                runwide.stoprequested = true;
                return;
            }
        }
        if (created) {
            report("dir " + name + (m_dryRun ? " would be created in " : " created in ") +
                       destination,
                   1);
            ++runwide.foldersadded;
            subAttr = platform::AttrResult{platform::attr::Directory, platform::WinError::Success};
        } else if (subAttr.attributes & platform::attr::ReparsePoint) {
            // A link in the destination leads out of the item's destination folder: nothing is
            // created through it.
            report("ERROR: Nothing changed in directory " + subDestination + " as it is a link!",
                   1);
            continue;
        }
        report("getting into dir " + name + " from " + destination, 0);
        copyFolder(subSource, subDestination, &subAttr, created);
    }
    if (runwide.stoprequested)
        return;
    if (listing.error() != platform::WinError::Success) {
        reportUnreadable(source, listing.error(), "Some of its folders may not be mirrored.");
        return;
    }
    // A folder removed once its listing had opened yields nothing: that is no empty folder.
    // (Only a listing that yielded nothing is looked at again; one that yielded entries saw
    // the folder, and whatever went from it after that is gone from the source as well.)
    if (yieldedAny)
        return;
    const platform::AttrResult after = platform::getFileAttributes(diskPath(source));
    if (!after.isDirectory() && (after.exists() || isNotThere(after.error)))
        fatal("Fatal error: Item " + source + " does not exist!",
              "FATAL ERROR: Item " + source + " does not exist!");
}

} // namespace run
