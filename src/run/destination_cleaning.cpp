// deletesupr: removes from a destination folder every folder that the source no longer has.
#include "dry_run.h"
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

void RunEngine::deletesupr(const std::string& source, std::string destination) {
    if (m_freshItemDestination)
        return; // a dry run's destination that would be made just now: empty
    cleanFolder(source, std::move(destination), nullptr);
}

// One folder of the cleaning. Below the item's folder the caller has just found the source to
// be a folder and read the destination's attributes from its listing (knownDestination).
void RunEngine::cleanFolder(const std::string& source, std::string destination,
                            const platform::AttrResult* knownDestination) {
    using platform::MsgKind;
    if (!knownDestination && toolkit::itemkind(diskPath(source)) == 'n') {
        fatal("Fatal error: Item " + source + " does not exist!",
              "FATAL ERROR: Item " + source + " does not exist!");
        return;
    }
    // One look at the destination tells both whether it is there and whether it is read-only.
    const platform::AttrResult destAttr =
        knownDestination ? *knownDestination : platform::getFileAttributes(destination);
    if (!destAttr.exists()) {
        fatal("Fatal error: Item " + destination + " does not exist!",
              "FATAL ERROR: Item " + destination + " does not exist!");
        return;
    }
    toolkit::stripbackslash(destination);

    if (destAttr.isReadOnly()) {
        askPastReadOnly(
            "ERROR: Nothing deleted in directory " + destination + " as it is READONLY!",
            "Fatal ERROR: No files deleted in directory " + destination + " as it is READONLY!");
        return;
    }

    // Kinds come with the listing; attributes are looked up for folders only, so the files a
    // user keeps in the mirror cost nothing.
    platform::DirListing listing(destination);
    if (!listing.isOpen()) {
        // Nothing is removed on the strength of a listing that failed.
        reportUnreadable(destination, listing.error(), "Nothing removed from it.");
        return;
    }
    platform::DirEntry entry;
    while (listing.next(entry)) {
        processnoodstop();
        if (runwide.stoprequested)
            return;
        // Files, links included, are left alone; only real folders are looked at.
        if (!entry.isDirectory || entry.name == "." || entry.name == "..")
            continue;
        const std::string& name = entry.name;
        const std::string subSource = source + "\\" + name;
        const std::string subDestination = destination + "\\" + name;

        const auto counterpart = platform::getFileAttributes(subSource);
        if (counterpart.isDirectory()) {
            report("getting into dir " + name + " from " + destination, 0);
            const platform::AttrResult subAttr = platform::getFileAttributes(subDestination);
            cleanFolder(subSource, subDestination, &subAttr);
            continue;
        }
        if (!counterpart.exists()) {
            if (!isNotThere(counterpart.error)) {
                // Whether the source still has this folder cannot be told (no access, an I/O
                // error): the mirror keeps it rather than lose it to a flaky source.
                ++m_unreadable;
                report("ERROR: " + subSource + " cannot be read (" +
                           platform::winErrorText(counterpart.error) + ") " + subDestination +
                           " kept.",
                       1);
                continue;
            }
            // "Not there" only means superfluous while the source folder itself is still there;
            // a source that vanished in the middle of the walk must not empty its mirror.
            if (!platform::getFileAttributes(diskPath(source)).isDirectory()) {
                fatal("Fatal error: Item " + source + " does not exist!",
                      "FATAL ERROR: Item " + source + " does not exist!");
                return;
            }
        }

        report("trying to delete directory " + subDestination + "...", 0);
        if (platform::getFileAttributes(subDestination).isReadOnly()) {
            const std::string text =
                "Fatal ERROR: " + subDestination + " not deleted as it is READONLY!";
            if (!askPastReadOnly(text, text))
                return;
        }
        const std::int32_t below = toolkit::countfolders(subDestination);
        if (m_dryRun) {
            report(wouldRemoveText(subDestination), 1);
            runwide.foldersremoved += below + 1;
            continue;
        }
        if (toolkit::removetree(subDestination)) {
            report(subDestination + " removed", 1);
            runwide.foldersremoved += below + 1;
            continue;
        }
        const std::int64_t size = toolkit::foldersize(subDestination);
        if (size != 0) {
            report("ERROR: unable to delete superfluous dir " + subDestination + "!!", 1);
            if (!m_host.dialogs().askYesNo(
                    MsgKind::Error, "ERROR: " + subDestination + " (" + std::to_string(size) +
                                        " bytes) not deleted for unknown reason!" +
                                        " Continue anyway??")) {
                report("User stop", 1);
                runwide.stoprequested = true;
                return;
            }
            report("User decides to continue", 1);
        } else {
            report("Folder: " + subDestination +
                       " could not be removed! Please remove it manually if you should want it "
                       "completely removed.",
                   0);
        }
    }
    if (!runwide.stoprequested && listing.error() != platform::WinError::Success)
        reportUnreadable(destination, listing.error(), "Some of its folders may not be looked at.");
}

} // namespace run
