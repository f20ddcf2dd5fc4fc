// How far a run is: the progress told to the host, the count it is measured against, and the
// preview's summary.
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/read_ahead.h"
#include "run_engine.h"
#include "run_state.h"
#include "run_texts.h"
#include "stored/run_counts.h"
#include "stored/settings.h"

namespace run {

void RunEngine::tellProgress(bool finished) {
    // The guard's count changes the counters only for a while: the last true ones are told.
    if (!m_quiet) {
        m_progress.added = runwide.foldersadded;
        m_progress.removed = runwide.foldersremoved;
    }
    m_progress.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - m_startClock)
                               .count();
    m_progress.finished = finished;
    m_host.progress(m_progress);
}

std::int64_t RunEngine::keptCount(const std::string& path) const {
    if (runwide.pastemode)
        return -1;
    return stored::lastRunCount(TSettings.programdir, path).value_or(-1);
}

std::int64_t RunEngine::mirrorCount(const std::vector<std::string>& destinations) {
    // A paste makes a new folder: nothing to measure against.
    if (runwide.pastemode)
        return -1;
    std::int64_t n = 0;
    for (const auto& t : destinations) {
        n += countMirror(t);
        if (runwide.stoprequested)
            return -1;
    }
    return n > 0 ? n : -1;
}

namespace {

// The folders at and below a held folder, another mount and links never entered; stop tells
// at each folder whether to give up.
template <typename Stop>
std::int64_t foldersAt(const platform::FolderHandle& folder, platform::ReadAhead& readAhead,
                       Stop& stop) {
    if (stop())
        return 0;
    readAhead.entering(folder.hostPath());
    std::int64_t n = 1;
    platform::FolderListing listing(folder);
    platform::DirEntry entry;
    while (listing.next(entry)) {
        if (!entry.isDirectory)
            continue;
        bool mountPoint = false;
        if (!platform::succeeded(folder.childIsMountPoint(entry.name, mountPoint)) || mountPoint)
            continue;
        platform::FolderHandle sub;
        if (platform::succeeded(folder.openChild(entry.name, sub)))
            n += foldersAt(sub, readAhead, stop);
    }
    return n;
}

} // namespace

// The mirror as the copy will go through it: one per folder of the source it mirrors.
std::int64_t RunEngine::countMirror(const std::string& destination) {
    platform::FolderHandle folder;
    if (!platform::succeeded(platform::FolderHandle::open(diskPath(destination), folder,
                                                          platform::LinkRule::Refuse)))
        return 0;
    auto stop = [this] {
        processnoodstop();
        tellProgress();
        return runwide.stoprequested;
    };
    platform::ReadAhead readAhead(folder.hostPath(), {});
    return foldersAt(folder, readAhead, stop);
}

void RunEngine::reportPreviewTotals() {
    report("Preview: " + countOf(runwide.foldersadded, "folder", "folders") +
               " would be created; " + countOf(m_previewRemovedTops, "folder", "folders") +
               " would be removed (" + withThousands(m_previewTrashedTops) +
               " of them moved to the trash), with " +
               countOf(m_previewRemoved.folders, "folder", "folders") + " and " +
               countOf(m_previewRemoved.files, "file", "files") + " of " +
               countOf(m_previewRemoved.bytes, "byte", "bytes") + " in them.",
           ReportLevel::Always);
}

} // namespace run
