// copyltor: re-creates below a destination folder every folder below a source folder.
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

// The destination folder of one level of the copy, opened inside its parent (never through a
// link) when the first source folder needs it: most folders hold no folders, and their mirror
// then need not be opened at all.
class CopyDestination {
  public:
    // Opened already, or (unopened) a folder a dry run would make: nothing there to open.
    explicit CopyDestination(FolderHandle opened) : m_handle(std::move(opened)) {}
    // The child name of parent (which outlives it).
    CopyDestination(const FolderHandle& parent, std::string name)
        : m_parent(&parent), m_name(std::move(name)) {}

    // Opens the folder the first time; the open's outcome (Success once open).
    platform::WinError open() {
        if (m_parent != nullptr) {
            m_opened = m_parent->openChild(m_name, m_handle);
            m_parent = nullptr;
        }
        return m_opened;
    }
    const FolderHandle& handle() const { return m_handle; }

  private:
    FolderHandle m_handle;
    const FolderHandle* m_parent = nullptr; // set until the folder was opened
    std::string m_name;
    platform::WinError m_opened = platform::WinError::Success;
};

void RunEngine::copyltor(std::string source, const std::string& destination) {
    m_destinationId.reset();
    copyItem(std::move(source), destination);
    m_destinationId.reset();
}

void RunEngine::sourceGone(const std::string& source) {
    fatal("Fatal error: Item " + source + " does not exist!",
          "FATAL ERROR: Item " + source + " does not exist!");
}

// The item's own folders: looked at by path, opened following a link at the path itself (the
// project names them so); everything below goes by the handles.
void RunEngine::copyItem(std::string source, const std::string& destination) {
    processnoodstop();
    if (runwide.stoprequested)
        return;
    if (toolkit::itemkind(diskPath(source)) == 'n') {
        sourceGone(source);
        return;
    }
    toolkit::stripbackslash(source);

    // A destination whose attributes cannot be read counts as read-only. A dry run's
    // destination that would be made just now is looked at no more than it is opened.
    const platform::AttrResult destAttr =
        m_freshItemDestination
            ? platform::AttrResult{platform::attr::Directory, platform::WinError::Success}
            : platform::getFileAttributes(destination);
    if (!destAttr.exists() || destAttr.isReadOnly()) {
        askPastReadOnly("ERROR: Nothing changed in directory " + destination +
                            " as it is READONLY!",
                        "Fatal ERROR: No folders overwritten in directory " + destination +
                            " as it is READONLY!");
        return;
    }
    // A bare drive lists its root, never the current folder on that drive.
    FolderHandle src;
    FolderHandle dst;
    if (!openCopyEnds(source, destination, src, dst))
        return;
    // The source is walked; each folder's mirror is read ahead with it.
    platform::ReadAhead readAhead(src.hostPath(), {dst.isOpen() ? dst.hostPath() : std::string()});
    CopyDestination top(std::move(dst));
    m_readAhead = &readAhead;
    const bool yieldedNothing = copyFolder(source, destination, src, top, m_freshItemDestination);
    m_readAhead = nullptr;
    if (yieldedNothing) {
        // A folder removed once its listing had opened yields nothing: that is no empty folder.
        const platform::AttrResult after = platform::getFileAttributes(diskPath(source));
        if (!after.isDirectory() && (after.exists() || isNotThere(after.error)))
            sourceGone(source);
    }
}

// The item's two folders opened for its copy: the source, and the destination unless a dry run
// would make it just now. Answers false when the copy cannot go on (each case told).
bool RunEngine::openCopyEnds(const std::string& source, const std::string& destination,
                             FolderHandle& src, FolderHandle& dst) {
    const platform::WinError srcOpened = openItemFolder(source, src);
    if (srcOpened == platform::ChildIsLink)
        return false; // told, and the run stops
    if (!platform::succeeded(srcOpened)) {
        if (isNotThere(srcOpened))
            sourceGone(source);
        else
            reportUnreadable(source, srcOpened, "Its folders are not mirrored.");
        return false;
    }
    if (!m_freshItemDestination) {
        const platform::WinError dstOpened = openItemFolder(destination, dst);
        if (dstOpened == platform::ChildIsLink)
            return false;
        if (!platform::succeeded(dstOpened)) {
            reportUnreadable(destination, dstOpened, "Its folders are not mirrored.");
            return false;
        }
        // The destination as the host knows it: a source folder that is this very folder (a
        // bind mount below the source) is never entered.
        platform::FolderId id;
        if (platform::succeeded(dst.identity(id)))
            m_destinationId = id;
    }
    return true;
}

// Whether a listed source entry is a folder the copy mirrors; a folder it leaves out (a name a
// Windows path cannot hold, a link to a folder) is reported.
bool RunEngine::isFolderToMirror(const std::string& source, const platform::DirEntry& entry) {
    if (entry.unnameable) {
        if (entry.isDirectory)
            report("Not mirrored: " + source + "\\" + shownName(entry.name) +
                       " (its name cannot be part of a Windows path)",
                   ReportLevel::Always);
        return false;
    }
    if (entry.isLink) {
        if (platform::getFileAttributes(source + "\\" + entry.name).isDirectory())
            report("Not mirrored: " + source + "\\" + entry.name + " (a link to a folder)",
                   ReportLevel::Always);
        return false;
    }
    return entry.isDirectory;
}

// Whether an opened source folder is the item's own destination folder (a bind mount that no
// path shows): going in would copy the mirror into itself without end. Reported when it is.
bool RunEngine::isOwnDestination(const FolderHandle& subSrc, const std::string& subSource) {
    platform::FolderId id;
    if (!m_destinationId || !platform::succeeded(subSrc.identity(id)) || id != *m_destinationId)
        return false;
    report("Not mirrored: " + subSource + " (it is this item's destination folder)",
           ReportLevel::Always);
    return true;
}

// The destination folder of a level, opened when the first source folder needs it; false
// (reported) when it cannot be.
bool RunEngine::openMirrorFolder(CopyDestination& dstSide, const std::string& destination) {
    const platform::WinError dstOpened = dstSide.open();
    if (dstOpened == platform::ChildIsLink) {
        reportDestinationLink(destination);
        return false;
    }
    if (!platform::succeeded(dstOpened)) {
        reportUnreadable(destination, dstOpened, "Its folders are not mirrored.");
        return false;
    }
    return true;
}

// One folder of the walk, both folders held. Answers true when the source listing yielded
// nothing and ended cleanly: then the caller looks whether the source folder is still there.
// (Only a listing that yielded nothing is looked at again; one that yielded entries saw the
// folder, and whatever went from it after that is gone from the source as well.)
// freshDestination: this walk has just made the destination folder, so it is empty (in a dry
// run: would have made it, and dst is not open).
bool RunEngine::copyFolder(const std::string& source, const std::string& destination,
                           const FolderHandle& src, CopyDestination& dstSide,
                           bool freshDestination) {
    if (m_readAhead)
        m_readAhead->entering(src.hostPath());
    ++m_progress.done;
    tellProgress();
    // Entries a Windows path cannot name are listed too, only to be reported as left out.
    platform::FolderListing listing(src, platform::ListDetail::NamesAndKinds, true);
    if (!listing.isOpen()) {
        const auto e = listing.error();
        if (isNotThere(e))
            sourceGone(source);
        else
            reportUnreadable(source, e, "Its folders are not mirrored.");
        return false;
    }
    platform::DirEntry entry;
    bool yieldedAny = false;
    // Input is handled before each entry is read, so that a stop never waits for the host.
    for (;;) {
        m_host.handleWaitingInput();
        if (runwide.stoprequested)
            return false;
        if (!listing.next(entry))
            break;
        yieldedAny = true;
        if (!isFolderToMirror(source, entry))
            continue;
        const std::string& name = entry.name;
        const std::string subSource = source + "\\" + name;
        // The source child is opened first and judged by what was opened: a mount point's
        // listing entry shows the folder it covers, never the one mounted there.
        // The destination turns up in the source only across a mount (a bind mount), or moved
        // in under the inode the listing shows: only then is the opened folder's identity read.
        FolderHandle subSrc;
        bool otherMount = true;
        const platform::WinError srcOpened = src.openChild(name, subSrc, &otherMount);
        const bool mayBeDestination =
            otherMount || (m_destinationId && entry.inode == m_destinationId->inode);
        if (platform::succeeded(srcOpened) && mayBeDestination &&
            isOwnDestination(subSrc, subSource))
            continue;
        // The first folder to mirror here: the destination folder is opened now.
        if (!openMirrorFolder(dstSide, destination))
            return false;
        const FolderHandle& dst = dstSide.handle();
        const std::string subDestination = destination + "\\" + name;
        platform::AttrResult subAttr;
        const Mirror mirror =
            mirrorChild(dst, name, destination, subDestination, freshDestination, subAttr);
        if (mirror == Mirror::Failed)
            return false;
        if (mirror == Mirror::Link)
            continue;
        if (reportsDetail())
            report("getting into dir " + name + " from " + destination, ReportLevel::Detail);
        copyChild(src, subSrc, srcOpened, dst, name, subSource, subDestination, subAttr,
                  mirror == Mirror::Created || mirror == Mirror::Made);
    }
    if (runwide.stoprequested)
        return false;
    if (listing.error() != platform::WinError::Success) {
        reportUnreadable(source, listing.error(), "Some of its folders may not be mirrored.");
        return false;
    }
    return !yieldedAny;
}

RunEngine::Mirror RunEngine::mirrorChild(const FolderHandle& dst, const std::string& name,
                                         const std::string& destination,
                                         const std::string& subDestination, bool freshDestination,
                                         platform::AttrResult& subAttr) {
    const platform::AttrResult made{platform::attr::Directory, platform::WinError::Success};
    // A preview's earlier item would have made it (it is there), or removed it (it is not).
    const Sight sight = previewSight(subDestination);
    if (sight == Sight::Made) {
        subAttr = made;
        return Mirror::Made;
    }
    bool created = sight == Sight::Gone;
    // In a folder this walk has just made, nothing can be in the way: no need to look.
    if (!created && !freshDestination)
        subAttr = destinationChild(dst, name, subDestination);
    if (!created && (freshDestination || !subAttr.isDirectory())) {
        const platform::WinError result =
            subAttr.link ? platform::WinError::AlreadyExists : makeFolder(dst, name);
        created = platform::succeeded(result);
        if (!created && freshDestination) {
            // Someone else made it meanwhile: take it as it is now.
            subAttr = destinationChild(dst, name, subDestination);
        }
        if (!created && !subAttr.isDirectory()) {
            report("ERROR: dir creation" + name + " in " + destination + " failed!",
                   ReportLevel::Always);
            toolkit::beeps(2);
            toolkit::errormsg(m_host.dialogs(), "FATAL ERROR: directory creation" + name + " in " +
                                                    destination + " failed!");
            report("Abnormal termination!", ReportLevel::Always);
            runwide.stoprequested = true;
            return Mirror::Failed;
        }
    }
    if (created) {
        report("dir " + name + (m_options.dryRun ? " would be created in " : " created in ") +
                   destination,
               ReportLevel::Always);
        ++runwide.foldersadded;
        if (m_options.dryRun)
            m_previewNext.made(subDestination);
        subAttr = made;
        return Mirror::Created;
    }
    if (subAttr.attributes & platform::attr::ReparsePoint) {
        // A link in the destination leads out of the item's destination folder: nothing is
        // created through it.
        reportDestinationLink(subDestination);
        return Mirror::Link;
    }
    return Mirror::Existing;
}

// The destination child as the copy sees it: its own attributes, and for a link what it leads
// to as well (a link to a folder is told apart from one to a file), with link set. A link is
// never made a folder through nor entered.
platform::AttrResult RunEngine::destinationChild(const FolderHandle& dst, const std::string& name,
                                                 const std::string& subDestination) {
    const platform::AttrResult own = dst.childAttributes(name);
    if (!own.exists() || !(own.attributes & platform::attr::ReparsePoint))
        return own;
    platform::AttrResult followed = platform::getFileAttributes(subDestination);
    followed.attributes =
        followed.exists() ? followed.attributes | platform::attr::ReparsePoint : own.attributes;
    followed.link = true;
    return followed;
}

void RunEngine::reportDestinationLink(const std::string& subDestination) {
    report("ERROR: Nothing changed in directory " + subDestination + " as it is a link!",
           ReportLevel::Always);
}

// Goes down into one child folder on both sides: each opened inside the folder held, never
// through a link. subAttr: the destination child as just looked at (or made).
void RunEngine::copyChild(const FolderHandle& src, const FolderHandle& subSrc,
                          platform::WinError srcOpened, const FolderHandle& dst,
                          const std::string& name, const std::string& subSource,
                          const std::string& subDestination, const platform::AttrResult& subAttr,
                          bool fresh) {
    processnoodstop();
    if (runwide.stoprequested)
        return;
    if (!subAttr.exists() || subAttr.isReadOnly()) {
        askPastReadOnly("ERROR: Nothing changed in directory " + subDestination +
                            " as it is READONLY!",
                        "Fatal ERROR: No folders overwritten in directory " + subDestination +
                            " as it is READONLY!");
        return;
    }
    if (!platform::succeeded(srcOpened)) {
        if (isNotThere(srcOpened))
            sourceGone(subSource);
        else if (srcOpened == platform::ChildIsLink)
            report("Not mirrored: " + subSource + " (a link to a folder)", ReportLevel::Always);
        else
            reportUnreadable(subSource, srcOpened, "Its folders are not mirrored.");
        return;
    }
    // A folder a dry run would make (or an earlier item of it would have made) is not there to
    // open: its tree is walked as a fresh one, with no handle on the destination side. Any
    // other is opened when it is first needed.
    CopyDestination subDst =
        fresh && m_options.dryRun ? CopyDestination(FolderHandle()) : CopyDestination(dst, name);
    if (!copyFolder(subSource, subDestination, subSrc, subDst, fresh))
        return;
    // An empty listing: the folder may have gone since it was opened.
    const platform::AttrResult after = src.childAttributes(name);
    if (!after.isDirectory() && (after.exists() || isNotThere(after.error)))
        sourceGone(subSource);
}

} // namespace run
