// deletesupr: removes from a destination folder every folder that the source no longer has.
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/read_ahead.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "toolkit/myfiletools.h"

#include <unordered_map>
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

// The source child to clean against: opened inside the source folder, or by its path when it
// is a link (or the source folder could not be held). An unopened handle makes the cleaning
// below look at the source by paths.
void openCounterpart(const FolderHandle& src, const std::string& name, const std::string& subSource,
                     FolderHandle& out) {
    if (src.isOpen() && platform::succeeded(src.openChild(name, out)))
        return;
    (void)FolderHandle::open(subSource, out, platform::LinkRule::Follow);
}

} // namespace

// The source folder a destination folder is cleaned against, opened the first time the
// cleaning looks into it: a destination folder that holds no folder (most of them) never
// needs it. Unopened, it makes the cleaning look at the source by paths.
class CleaningSource {
  public:
    // What the source folder's listing shows under a name.
    enum class Listed { Folder, Other, Absent, Unknown };

    CleaningSource(FolderHandle opened, std::string path)
        : m_handle(std::move(opened)), m_path(std::move(path)) {}
    // The child name of parent, at subSource; parent outlives it (it is the caller's).
    CleaningSource(CleaningSource& parent, const std::string& name, const std::string& subSource)
        : m_parent(&parent), m_name(name), m_path(subSource) {}

    const FolderHandle& handle() {
        if (m_parent != nullptr) {
            openCounterpart(m_parent->handle(), m_name, m_path, m_handle);
            m_parent = nullptr;
        }
        return m_handle;
    }

    // The evidence a removal needs: the source folder's listing, read in full once (Unknown,
    // with why, when it could not be read to its end).
    Listed listed(const std::string& name, platform::WinError& why) {
        if (!m_read)
            readListing();
        why = m_error;
        if (m_error != platform::WinError::Success)
            return Listed::Unknown;
        const auto found = m_names.find(name);
        if (found == m_names.end())
            return Listed::Absent;
        return found->second ? Listed::Folder : Listed::Other;
    }
    // Whether the failed listing was reported already (it is reported once).
    bool takeReport() { return !std::exchange(m_reported, true); }

  private:
    template <typename Listing> void readFrom(Listing& listing) {
        platform::DirEntry entry;
        while (listing.next(entry))
            m_names[entry.name] = entry.isDirectory;
        m_error = listing.error();
    }
    void readListing() {
        m_read = true;
        const FolderHandle& folder = handle();
        if (folder.isOpen()) {
            platform::FolderListing listing(folder, platform::ListDetail::NamesAndKinds, true);
            if (!listing.isOpen())
                m_error = listing.error();
            else
                readFrom(listing);
        } else {
            platform::DirListing listing(diskPath(m_path), platform::ListDetail::NamesAndKinds,
                                         true);
            if (!listing.isOpen())
                m_error = listing.error();
            else
                readFrom(listing);
        }
        if (m_error != platform::WinError::Success)
            m_names.clear();
    }

    FolderHandle m_handle;
    CleaningSource* m_parent = nullptr; // set until the folder was opened
    std::string m_name;
    std::string m_path;
    bool m_read = false;
    bool m_reported = false;
    platform::WinError m_error = platform::WinError::Success;
    std::unordered_map<std::string, bool> m_names; // name to "is a folder"
};

void RunEngine::deletesupr(const std::string& source, std::string destination) {
    if (m_freshItemDestination)
        return; // a dry run's destination that would be made just now: empty
    if (toolkit::itemkind(diskPath(source)) == 'n') {
        sourceGone(source);
        return;
    }
    // One look at the destination tells both whether it is there and whether it is read-only.
    const platform::AttrResult destAttr = platform::getFileAttributes(destination);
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
    FolderHandle dst;
    const platform::WinError opened = openItemFolder(destination, dst);
    if (opened == platform::ChildIsLink)
        return; // told, and the run stops
    if (!platform::succeeded(opened)) {
        // Nothing is removed on the strength of a listing that failed.
        reportUnreadable(destination, opened, "Nothing removed from it.");
        return;
    }
    FolderHandle top;
    const platform::WinError sourceOpened = openItemFolder(source, top);
    if (sourceOpened == platform::ChildIsLink)
        return;
    if (!platform::succeeded(sourceOpened)) {
        if (isNotThere(sourceOpened))
            sourceGone(source);
        else
            reportUnreadable(source, sourceOpened, "Nothing removed from " + destination + ".");
        return;
    }
    // The destination is walked; each folder's source counterpart is read ahead with it.
    platform::ReadAhead readAhead(dst.hostPath(), {top.hostPath()});
    CleaningSource src(std::move(top), source);
    m_readAhead = &readAhead;
    cleanFolder(source, destination, src, dst);
    m_readAhead = nullptr;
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
        // Files, links included, are left alone; only real folders are looked at.
        if (entry.isDirectory && !cleanEntry(source, destination, src, dst, entry.name))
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
    // Another mount is never entered nor removed: what lies there is not this item's.
    bool mountPoint = false;
    if (const auto e = dst.childIsMountPoint(name, mountPoint); !platform::succeeded(e)) {
        reportUnreadable(subDestination, e, "Nothing removed from it.");
        return true;
    }
    if (mountPoint) {
        reportMountPoint(subDestination);
        return true;
    }
    if (m_quiet)
        ++m_guardCount.mirrored;
    const auto counterpart = counterpartOf(src.handle(), name, subSource);
    if (counterpart.isDirectory()) {
        if (reportsDetail())
            report("getting into dir " + name + " from " + destination, ReportLevel::Detail);
        cleanChild(src, dst, name, subSource, subDestination);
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
        if (src.takeReport())
            reportUnreadable(source, why, "Nothing removed from " + destination + ".");
        return false;
    }
    if (listed == CleaningSource::Listed::Folder ||
        (listed == CleaningSource::Listed::Other && !counterpart.exists()))
        return kept(counterpart.exists() ? platform::WinError::DirectoryInvalid
                                         : counterpart.error);
    return true;
}

// A superfluous folder: asked about when read-only, then removed (or moved to the trash) with
// everything in it. False when the run must end.
bool RunEngine::removeSuperfluous(const FolderHandle& dst, const std::string& name,
                                  const std::string& subDestination) {
    report("trying to delete directory " + subDestination + "...", ReportLevel::Detail);
    if (dst.childAttributes(name).isReadOnly()) {
        const std::string text =
            "Fatal ERROR: " + subDestination + " not deleted as it is READONLY!";
        if (!askPastReadOnly(text, text))
            return false;
    }
    // Counted before anything goes (the guard's count has its own).
    const std::int32_t below = m_quiet ? 0 : toolkit::countfoldersIn(dst, name);
    switch (removeFolderTree(dst, name, subDestination)) {
    case Removal::Removed:
        runwide.foldersremoved += below + 1;
        return true;
    case Removal::Kept:
        return true;
    case Removal::Failed:
        break;
    }
    ++m_notRemoved;
    return removalFailed(dst, name, subDestination);
}

bool RunEngine::removalFailed(const FolderHandle& dst, const std::string& name,
                              const std::string& subDestination) {
    const std::int64_t size = toolkit::foldersizeIn(dst, name);
    if (size == 0) {
        report("Folder: " + subDestination +
                   " could not be removed! Please remove it manually if you should want it "
                   "completely removed.",
               ReportLevel::Detail);
        return true;
    }
    report("ERROR: unable to delete superfluous dir " + subDestination + "!!", ReportLevel::Always);
    if (!m_host.dialogs().askYesNo(platform::MsgKind::Error,
                                   "ERROR: " + subDestination + " (" + std::to_string(size) +
                                       " bytes) not deleted for unknown reason!" +
                                       " Continue anyway??")) {
        report("User stop", ReportLevel::Always);
        runwide.stoprequested = true;
        return false;
    }
    report("User decides to continue", ReportLevel::Always);
    return true;
}

// Goes down into a destination folder the source has too: opened inside the folder held,
// never through a link.
void RunEngine::cleanChild(CleaningSource& src, const FolderHandle& dst, const std::string& name,
                           const std::string& subSource, const std::string& subDestination) {
    const platform::AttrResult subAttr = dst.childAttributes(name);
    if (!subAttr.exists()) {
        fatal("Fatal error: Item " + subDestination + " does not exist!",
              "FATAL ERROR: Item " + subDestination + " does not exist!");
        return;
    }
    if (subAttr.isReadOnly()) {
        askPastReadOnly(
            "ERROR: Nothing deleted in directory " + subDestination + " as it is READONLY!",
            "Fatal ERROR: No files deleted in directory " + subDestination + " as it is READONLY!");
        return;
    }
    FolderHandle subDst;
    const platform::WinError opened = dst.openChild(name, subDst);
    if (opened == platform::ChildIsLink) {
        reportDestinationLink(subDestination);
        return;
    }
    if (!platform::succeeded(opened)) {
        reportUnreadable(subDestination, opened, "Nothing removed from it.");
        return;
    }
    CleaningSource subSrc(src, name, subSource);
    cleanFolder(subSource, subDestination, subSrc, subDst);
}

} // namespace run
