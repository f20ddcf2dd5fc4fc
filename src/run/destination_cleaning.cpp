// deletesupr: removes from a destination folder every folder that the source no longer has.
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/read_ahead.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "toolkit/myfiletools.h"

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
    explicit CleaningSource(FolderHandle opened) : m_handle(std::move(opened)) {}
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

  private:
    FolderHandle m_handle;
    CleaningSource* m_parent = nullptr; // set until the folder was opened
    std::string m_name;
    std::string m_path;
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
    const platform::WinError opened =
        FolderHandle::open(destination, dst, platform::LinkRule::Follow);
    if (!platform::succeeded(opened)) {
        // Nothing is removed on the strength of a listing that failed.
        reportUnreadable(destination, opened, "Nothing removed from it.");
        return;
    }
    FolderHandle top;
    (void)FolderHandle::open(diskPath(source), top, platform::LinkRule::Follow);
    // The destination is walked; each folder's source counterpart is read ahead with it.
    platform::ReadAhead readAhead(dst.hostPath(), {top.isOpen() ? top.hostPath() : std::string()});
    CleaningSource src(std::move(top));
    m_readAhead = &readAhead;
    cleanFolder(source, destination, src, dst);
    m_readAhead = nullptr;
}

// One folder of the cleaning, its destination folder held (and its source folder, when it
// could be opened). A superfluous folder is removed inside the folder whose listing showed it:
// one that has turned into a link since goes as the link, nothing behind it touched.
void RunEngine::cleanFolder(const std::string& source, const std::string& destination,
                            CleaningSource& src, const FolderHandle& dst) {
    using platform::MsgKind;
    if (m_readAhead)
        m_readAhead->entering(dst.hostPath());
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
        if (!entry.isDirectory)
            continue;
        const std::string& name = entry.name;
        const std::string subSource = source + "\\" + name;
        const std::string subDestination = destination + "\\" + name;

        const auto counterpart = counterpartOf(src.handle(), name, subSource);
        if (counterpart.isDirectory()) {
            if (reportsDetail())
                report("getting into dir " + name + " from " + destination, 0);
            cleanChild(src, dst, name, subSource, subDestination);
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
                sourceGone(source);
                return;
            }
        }

        report("trying to delete directory " + subDestination + "...", 0);
        if (dst.childAttributes(name).isReadOnly()) {
            const std::string text =
                "Fatal ERROR: " + subDestination + " not deleted as it is READONLY!";
            if (!askPastReadOnly(text, text))
                return;
        }
        const std::int32_t below = toolkit::countfoldersIn(dst, name);
        if (removeFolderTree(dst, name, subDestination)) {
            runwide.foldersremoved += below + 1;
            continue;
        }
        const std::int64_t size = toolkit::foldersizeIn(dst, name);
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
