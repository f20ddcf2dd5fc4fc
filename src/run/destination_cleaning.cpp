// deletesupr: removes from a destination folder every folder that the source no longer has.
#include "cleaning_source.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/read_ahead.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "toolkit/myfiletools.h"

#include <utility>

namespace run {

using platform::FolderHandle;
using platform::isNotThere;

namespace {

// What the source has under a name: looked at inside the source folder held; a link there is
// followed by its path, as the source side of a project always was.
platform::AttrResult counterpartOf(const FolderHandle& src, const std::string& name,
                                   const std::string& subSource) {
    if (!src.isOpen())
        return platform::getFileAttributes(subSource);
    const platform::AttrResult own = src.childAttributes(name);
    if (own.exists() && (own.attributes & platform::attr::ReparsePoint))
        return platform::getFileAttributes(subSource);
    return own;
}

} // namespace

void RunEngine::deletesupr(const std::string& source, std::string destination) {
    FolderHandle dst;
    FolderHandle top;
    if (!openCleaningEnds(source, destination, dst, top))
        return;
    // The destination is walked; each folder's source counterpart is read ahead with it.
    platform::ReadAhead readAhead(dst.hostPath(), {top.hostPath()});
    CleaningSource src(std::move(top), source);
    m_readAhead = &readAhead;
    cleanFolder(source, destination, src, dst);
    m_readAhead = nullptr;
    if (dry() || runwide.stoprequested)
        return;
    // Planned folders the walk did not come by: the way to them changed since the count, or
    // another program removed them. Gone to one by one, as when there is no walk.
    const std::vector<std::string> unmet = m_plan.unmet();
    if (!unmet.empty())
        cleanPlanned(source, destination, unmet);
}

// The item's two folders opened for its cleaning; destination loses its closing backslash on
// the way. False when there is nothing to clean or the cleaning cannot go on (each case told).
bool RunEngine::openCleaningEnds(const std::string& source, std::string& destination,
                                 FolderHandle& dst, FolderHandle& top) {
    if (m_freshItemDestination)
        return false; // a dry run's destination that would be made just now: empty
    if (toolkit::itemkind(diskPath(source)) == 'n') {
        sourceGone(source);
        return false;
    }
    // One look at the destination tells both whether it is there and whether it is read-only.
    const platform::AttrResult destAttr = platform::getFileAttributes(destination);
    if (!destAttr.exists()) {
        fatal("Fatal error: Item " + destination + " does not exist!",
              "FATAL ERROR: Item " + destination + " does not exist!");
        return false;
    }
    toolkit::stripbackslash(destination);
    if (destAttr.isReadOnly()) {
        askPastReadOnly(
            "ERROR: Nothing deleted in directory " + destination + " as it is READONLY!",
            "Fatal ERROR: No files deleted in directory " + destination + " as it is READONLY!");
        return false;
    }
    const platform::WinError opened = openItemFolder(destination, dst);
    if (opened == platform::ChildIsLink)
        return false; // told, and the run stops
    if (!platform::succeeded(opened)) {
        // Nothing is removed on the strength of a listing that failed.
        reportUnreadable(destination, opened, "Nothing removed from it.");
        return false;
    }
    const platform::WinError sourceOpened = openItemFolder(source, top);
    if (sourceOpened == platform::ChildIsLink)
        return false;
    if (!platform::succeeded(sourceOpened)) {
        if (isNotThere(sourceOpened))
            sourceGone(source);
        else
            reportUnreadable(source, sourceOpened, "Nothing removed from " + destination + ".");
        return false;
    }
    return sourceAsCounted(top);
}

namespace {

enum class SourceFolders { Some, None, Unreadable };

// Whether a source folder holds a folder (a link counts as one: the cleaning follows it).
SourceFolders foldersIn(const FolderHandle& folder, platform::WinError& why) {
    platform::FolderListing listing(folder, platform::ListDetail::NamesAndKinds, true);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (entry.isDirectory || entry.isLink)
            return SourceFolders::Some;
    }
    why = listing.error();
    return platform::succeeded(why) ? SourceFolders::None : SourceFolders::Unreadable;
}

} // namespace

bool RunEngine::sourceAsCounted(const FolderHandle& top) {
    if (m_options.dryRun && !m_quiet)
        return true; // a preview changes nothing, so the source may change under it
    platform::FolderId id;
    const platform::WinError known = top.identity(id);
    if (m_itemSourceId && (!platform::succeeded(known) || !(id == *m_itemSourceId))) {
        m_itemLeft = "is no longer the folder it was when the run started";
        return false;
    }
    platform::WinError why = platform::WinError::Success;
    const SourceFolders folders = foldersIn(top, why);
    if (m_quiet) {
        m_sourceHeldFolders = folders == SourceFolders::Some;
        return true;
    }
    if (folders == SourceFolders::Unreadable) {
        m_itemLeft = "cannot be read (" + reasonOf(why) + ")";
        return false;
    }
    if (folders == SourceFolders::None && m_sourceHeldFolders) {
        m_itemLeft = "became empty during the run";
        return false;
    }
    return true;
}

bool RunEngine::sourceAsAtStart(const std::string& source) {
    if (!m_itemSourceId || m_options.dryRun)
        return true;
    FolderHandle held;
    platform::FolderId id;
    if (platform::succeeded(FolderHandle::openFromRoot(diskPath(source), held)) &&
        platform::succeeded(held.identity(id)) && id == *m_itemSourceId)
        return true;
    // One that is not there at all is the copy's to tell (the run stops on it).
    if (!held.isOpen())
        return true;
    m_itemLeft = "is no longer the folder it was when the run started";
    return false;
}

// One folder of the cleaning, its destination folder held (and its source folder, when it
// could be opened). A superfluous folder is removed inside the folder whose listing showed it:
// one that has turned into a link since goes as the link, nothing behind it touched.
void RunEngine::cleanFolder(const std::string& source, const std::string& destination,
                            CleaningSource& src, const FolderHandle& dst) {
    if (m_readAhead)
        m_readAhead->entering(dst.hostPath());
    if (!m_quiet)
        tellProgress();
    // Kinds come with the listing; attributes are looked up for folders only, so the files a
    // user keeps in the mirror cost nothing.
    platform::FolderListing listing(dst);
    if (!listing.isOpen()) {
        reportUnreadable(destination, listing.error(), "Nothing removed from it.");
        return;
    }
    platform::DirEntry entry;
    while (listing.next(entry)) {
        processnoodstop();
        if (runwide.stoprequested)
            return;
        // Files, links included, are left alone; only real folders are looked at, and a link
        // where the count found a superfluous folder, which goes as the link (as when the
        // cleaning goes straight to it).
        const bool planned =
            entry.isLink && !dry() && m_plan.planned(destination + "\\" + entry.name);
        if ((entry.isDirectory || planned) &&
            !cleanEntry(source, destination, src, dst, entry.name))
            return;
    }
    if (!runwide.stoprequested && listing.error() != platform::WinError::Success)
        reportUnreadable(destination, listing.error(), "Some of its folders may not be looked at.");
}

bool RunEngine::cleanEntry(const std::string& source, const std::string& destination,
                           CleaningSource& src, const FolderHandle& dst, const std::string& name) {
    const std::string subSource = source + "\\" + name;
    const std::string subDestination = destination + "\\" + name;
    // A preview's earlier item would have removed it: nothing of it is left to clean.
    if (previewSight(subDestination) == Sight::Gone)
        return true;
    // One look tells its attributes and whether it is another mount, which is never entered
    // nor removed: what lies there is not this item's.
    const platform::ChildLook look = dst.lookAtChild(name);
    if (!look.attr.exists()) {
        // Gone since the listing (another program removed it): nothing left to clean; the
        // copy makes it again if the source has it.
        if (!isNotThere(look.attr.error))
            reportUnreadable(subDestination, look.attr.error, "Nothing removed from it.");
        return true;
    }
    if (look.mountPoint) {
        if (!dry())
            m_passedBy.insert(subDestination);
        reportMountPoint(subDestination);
        return true;
    }
    if (m_quiet)
        ++m_guardCount.mirrored;
    else if (!m_options.dryRun)
        (void)m_plan.planned(subDestination); // come by: no need to go to it after the walk
    // A folder the source listing shows is gone into without another look (going in removes
    // nothing); any other name is looked at now, and removed only on the listing's word too.
    platform::WinError why = platform::WinError::Success;
    platform::AttrResult counterpart{platform::attr::Directory, platform::WinError::Success};
    if (src.listed(name, why) != CleaningSource::Listed::Folder)
        counterpart = counterpartOf(src.handle(), name, subSource);
    if (counterpart.isDirectory()) {
        if (reportsDetail())
            report("getting into dir " + name + " from " + destination, ReportLevel::Detail);
        cleanChild(src, dst, name, subSource, subDestination, look.attr);
        return true;
    }
    if (!superfluousOnEvidence(source, destination, src, name, counterpart))
        return true;
    return removeSuperfluous(dst, name, subDestination);
}

// Removed only on evidence: the source folder's listing, read in full, has no folder of that
// name. A look that says "not there" (or "a file") for a name the listing shows is a source
// that cannot be read right now, not a superfluous folder; so is a look that fails.
bool RunEngine::superfluousOnEvidence(const std::string& source, const std::string& destination,
                                      CleaningSource& src, const std::string& name,
                                      const platform::AttrResult& counterpart) {
    const std::string subSource = source + "\\" + name;
    const std::string subDestination = destination + "\\" + name;
    auto kept = [&](platform::WinError why) {
        // The mirror keeps it rather than lose it to a flaky source.
        ++m_unreadable;
        report("ERROR: " + subSource + " cannot be read (" + platform::winErrorText(why) + ") " +
                   subDestination + " kept.",
               ReportLevel::Always);
        return false;
    };
    if (!counterpart.exists() && !isNotThere(counterpart.error))
        return kept(counterpart.error);
    platform::WinError why = platform::WinError::Success;
    const auto listed = src.listed(name, why);
    if (listed == CleaningSource::Listed::Unknown) {
        if (src.takeReport()) {
            // A folder the source's listing showed a moment ago and that is gone now: the
            // source is changing under the run.
            if (m_quiet && isNotThere(why))
                ++m_guardCount.vanished;
            reportUnreadable(source, why, "Nothing removed from " + destination + ".");
        }
        return false;
    }
    if (listed == CleaningSource::Listed::Folder ||
        (listed == CleaningSource::Listed::Other && !counterpart.exists()))
        return kept(counterpart.exists() ? platform::WinError::DirectoryInvalid
                                         : counterpart.error);
    return true;
}

void RunEngine::passReadOnly(const std::string& subDestination) {
    if (!dry())
        m_passedBy.insert(subDestination);
    askPastReadOnly("ERROR: Nothing deleted in directory " + subDestination + " as it is READONLY!",
                    "Fatal ERROR: No files deleted in directory " + subDestination +
                        " as it is READONLY!");
}

// Goes down into a destination folder the source has too: opened inside the folder held,
// never through a link. subAttr: the destination folder's attributes as just looked at.
void RunEngine::cleanChild(CleaningSource& src, const FolderHandle& dst, const std::string& name,
                           const std::string& subSource, const std::string& subDestination,
                           const platform::AttrResult& subAttr) {
    if (subAttr.isReadOnly()) {
        passReadOnly(subDestination);
        return;
    }
    FolderHandle subDst;
    const platform::WinError opened = dst.openChild(name, subDst);
    if (opened == platform::ChildIsLink) {
        reportDestinationLink(subDestination);
        return;
    }
    if (!platform::succeeded(opened)) {
        if (!isNotThere(opened))
            reportUnreadable(subDestination, opened, "Nothing removed from it.");
        return;
    }
    CleaningSource subSrc(src, name, subSource);
    cleanFolder(subSource, subDestination, subSrc, subDst);
}

} // namespace run
