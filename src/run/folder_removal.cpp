// The removal of one superfluous folder: only what the guard's count planned, to the trash when
// it may hold the user's files, and for good only where nothing is in doubt or the user said so.
#include "dry_run.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/trash.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

namespace run {

using platform::FolderHandle;
using platform::MsgKind;

namespace {

// What of a folder's contents would go for good, as a question names it.
std::string filesAtStake(const FolderContents& c) {
    // An incomplete walk with no file seen names only the unseen part, since "its 0 files" would
    // sound harmless. With 3 files seen and a folder that would not open, the text is "its 3 files
    // and whatever it holds that could not be looked at".
    const std::string files = "its " + countOf(c.files, "file", "files");
    if (c.complete)
        return files;
    return c.files == 0 ? "whatever it holds that could not be looked at"
                        : files + " and whatever it holds that could not be looked at";
}

} // namespace

// A superfluous folder: asked about when read-only, then removed (or moved to the trash) with
// everything in it. False when the run must end.
bool RunEngine::removeSuperfluous(const FolderHandle& dst, const std::string& name,
                                  const std::string& subDestination) {
    // The quiet count writes the folder into m_plan; the real run then touches only folders found
    // there. One that is not planned is passed over and the run goes on, with overflow() choosing
    // just the reason that is told.
    if (m_quiet) {
        m_plan.add(subDestination);
    } else if (!m_options.dryRun && !m_plan.planned(subDestination)) {
        leaveForNextRun(subDestination, m_plan.overflow() > 0
                                            ? "the run found more superfluous folders than it "
                                              "removes in one go"
                                            : "it was not superfluous when the run counted");
        return true;
    }
    report("trying to delete directory " + subDestination + "...", ReportLevel::Detail);
    if (dst.childAttributes(name).isReadOnly()) {
        const std::string text =
            "Fatal ERROR: " + subDestination + " not deleted as it is READONLY!";
        // During the quiet count this answers true without a dialog. On a No it has already set
        // stoprequested, so false only has to be handed up.
        if (!askPastReadOnly(text, text))
            return false;
    }
    if (dry()) {
        // Adds 0 during the quiet count, which keeps its figures in m_guardCount, so the run's own
        // total is not raised by it.
        runwide.foldersremoved += wouldRemoveFolderTree(dst, name, subDestination);
        return true;
    }
    // One walk through it before anything goes: how many folders go with it, and whether it
    // may hold the user's files.
    const FolderContents contents = contentsOf(dst, name, false);
    switch (removeFolderTree(dst, name, subDestination, contents)) {
    case Removal::Removed:
        // contents.folders leaves out the folder itself, hence the 1: a folder with 4 below it
        // counts as 5. A move to the trash also comes back as Removed and counts the same.
        runwide.foldersremoved += static_cast<std::int32_t>(contents.folders) + 1;
        return true;
    // Kept was already added to m_notRemoved where the user declined, so counting it here would
    // count it twice. Gone is neither a removal nor a failure.
    case Removal::Kept:
    case Removal::Gone:
        return true;
    case Removal::Failed:
        break;
    }
    ++m_notRemoved;
    return removalFailed(dst, name, subDestination);
}

// m_foldersLeft feeds the closing summary of the whole run, while m_passedBy serves belowPassed
// and is emptied at the start of each item.
void RunEngine::leaveForNextRun(const std::string& subDestination, const std::string& why) {
    ++m_foldersLeft;
    m_passedBy.insert(subDestination);
    report(subDestination + " left for the next run: " + why + ".", ReportLevel::Detail);
}

// Tests the folders above winPath, not winPath itself, by cutting at each backslash from the
// right: "D:\a\b\c" looks up "D:\a\b", "D:\a" and "D:". The test end > 0 keeps end - 1 from
// wrapping round.
bool RunEngine::belowPassed(const std::string& winPath) const {
    for (std::size_t end = winPath.rfind('\\'); end != std::string::npos && end > 0;
         end = winPath.rfind('\\', end - 1)) {
        if (m_passedBy.count(winPath.substr(0, end)) != 0)
            return true;
    }
    return false;
}

// Decides by the bytes still in the folder whether the run may go on. With none left a detail line
// is enough; otherwise the user is asked, and a No sets stoprequested as well as returning false,
// as other steps of the run look only at that flag.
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
    if (!m_host.dialogs().askYesNo(
            MsgKind::Error, "ERROR: " + subDestination + " (" + std::to_string(size) +
                                " bytes) not deleted for unknown reason!" + " Continue anyway??")) {
        report("User stop", ReportLevel::Always);
        runwide.stoprequested = true;
        return false;
    }
    report("User decides to continue", ReportLevel::Always);
    return true;
}

// The guard's count and the preview: what would go, counted or reported; nothing is touched.
std::int32_t RunEngine::wouldRemoveFolderTree(const FolderHandle& parent, const std::string& name,
                                              const std::string& shownPath) {
    // Sizes are looked up only for a preview, which reports bytes; the quiet count does not use
    // them.
    FolderContents contents = contentsOf(parent, name, !m_quiet);
    if (m_quiet) {
        // What could not be looked at may hold the user's files: it counts as one at least.
        if (!contents.complete && contents.files == 0)
            contents.files = 1;
        // The folder itself is in folders but not in mirrored: with 3 folders below it, the first
        // rises by 4 and the second by 3.
        m_guardCount.folders += contents.folders + 1;
        m_guardCount.files += contents.files;
        m_guardCount.mirrored += contents.folders;
        return 0; // the count keeps its own
    }
    // The same conditions as in removeFolderTree, so that the preview names the way the real run
    // would take. Keep the two in step.
    const bool toTrash = contents.mayHoldFiles() && trashOn() && !mountBelow(shownPath, contents);
    report(wouldRemoveText(shownPath, contents, toTrash), ReportLevel::Always);
    // Goes into m_previewNext, which runItem merges into m_preview only after the item's copying,
    // so it counts for later items.
    m_previewNext.removed(shownPath);
    m_previewRemoved.folders += contents.folders;
    m_previewRemoved.files += contents.files;
    m_previewRemoved.bytes += contents.bytes;
    ++m_previewRemovedTops;
    m_previewTrashedTops += toTrash ? 1 : 0;
    return static_cast<std::int32_t>(contents.folders) + 1;
}

// Without files or doubt the tree is removed at once. Otherwise the trash is tried if it is on and
// no mount lies below; a mount or an incomplete walk leads to a question; with the trash off and
// everything seen, removal goes ahead unasked.
RunEngine::Removal RunEngine::removeFolderTree(const FolderHandle& parent, const std::string& name,
                                               const std::string& shownPath,
                                               const FolderContents& contents) {
    // Both tests are needed: the walk may have failed on a vanished subfolder while the folder
    // itself is still there.
    if (!contents.complete && isNotThere(contents.why) &&
        isNotThere(parent.childAttributes(name).error))
        return Removal::Gone; // another program removed it meanwhile: nothing left to clean
    const bool mounted = contents.mayHoldFiles() && mountBelow(shownPath, contents);
    if (contents.mayHoldFiles()) {
        // Left empty, it means go on and remove for good; a value is the final result.
        std::optional<Removal> decided;
        if (trashOn() && !mounted)
            decided = moveToTrash(parent, name, shownPath);
        else if (mounted || !contents.complete)
            decided = askForGood(shownPath, contents, mounted);
        if (decided)
            return *decided;
    }
    if (!toolkit::removetreeIn(parent, name,
                               [this](const std::string& at) { reportMountPoint(at); })) {
        // mounted is true here only after the user said Yes in askForGood. The result is still
        // Failed, so the caller counts the folder and goes on to removalFailed.
        if (mounted)
            report(shownPath + " emptied for good around the mount below it: " +
                       countOf(contents.files, "file", "files") + " deleted.",
                   ReportLevel::Always);
        return Removal::Failed;
    }
    report(shownPath + " removed", ReportLevel::Always);
    return Removal::Removed;
}

bool RunEngine::trashOn() const {
    return TSettings.movetotrash && m_options.trash;
}

// A list of mounts that cannot be had counts as a mount, so doubt leads to a question and not to
// the trash. The walk's own count is tried first and spares the lookup.
bool RunEngine::mountBelow(const std::string& shownPath, const FolderContents& contents) {
    if (contents.mounts > 0)
        return true;
    std::vector<platform::FolderId> mounted;
    return !platform::succeeded(platform::mountsBelow(shownPath, mounted)) || !mounted.empty();
}

// Nothing returned means the move failed and the user agreed to removal for good, which
// removeFolderTree then carries out.
std::optional<RunEngine::Removal> RunEngine::moveToTrash(const FolderHandle& parent,
                                                         const std::string& name,
                                                         const std::string& shownPath) {
    const platform::WinError e = platform::moveChildToTrash(parent, name);
    if (platform::succeeded(e)) {
        report(shownPath + " moved to the trash", ReportLevel::Always);
        return Removal::Removed;
    }
    if (isNotThere(e) && isNotThere(parent.childAttributes(name).error))
        return Removal::Gone;
    const std::string why = reasonOf(e);
    report("ERROR: " + shownPath + " cannot be moved to the trash (" + why + ")!",
           ReportLevel::Always);
    if (m_host.dialogs().askYesNo(MsgKind::Warning, shownPath + " cannot be moved to the trash (" +
                                                        why + "). Remove it for good?"))
        return std::nullopt;
    report(shownPath + " kept: it could not be moved to the trash.", ReportLevel::Always);
    // Counted here because removeSuperfluous adds nothing for Kept.
    ++m_notRemoved;
    return Removal::Kept;
}

// Returns nothing on a Yes, so that removeFolderTree goes on, and Kept on a No. A mount takes
// precedence over an incomplete walk in the wording, but filesAtStake still mentions what could
// not be seen.
std::optional<RunEngine::Removal>
RunEngine::askForGood(const std::string& shownPath, const FolderContents& contents, bool mounted) {
    std::string question;
    std::string kept;
    if (mounted) {
        question = trashOn() ? shownPath +
                                   " cannot be moved to the trash (another mount lies below it). "
                                   "Remove it for good, with " +
                                   filesAtStake(contents) + "?"
                             : shownPath +
                                   " has another mount below it, which stays. Remove the "
                                   "rest of it for good, with " +
                                   filesAtStake(contents) + "?";
        kept = shownPath + " kept: another mount lies below it.";
    } else {
        question = shownPath + " could not be looked into fully (" + reasonOf(contents.why) +
                   "). Remove it for good, with " + filesAtStake(contents) + "?";
        kept = shownPath + " kept: it could not be looked into fully.";
    }
    // The question is reported before it is asked, so the report shows what the answer below it
    // refers to.
    report("WARNING: " + question, ReportLevel::Always);
    if (m_host.dialogs().askYesNoDefaultNo(MsgKind::Warning, question)) {
        report("User decides to remove it for good", ReportLevel::Always);
        return std::nullopt;
    }
    report(kept, ReportLevel::Always);
    ++m_notRemoved;
    return Removal::Kept;
}

} // namespace run
