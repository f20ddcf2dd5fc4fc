#include "run_engine.h"

#include "dry_run.h"
#include "platform/ascii_text.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/trash.h"
#include "run_state.h"
#include "run_texts.h"
#include "stored/project_file.h"
#include "stored/run_counts.h"
#include "stored/settings.h"
#include "stored/state_folder.h"
#include "toolkit/myfiletools.h"

#include <algorithm>
#include <utility>

namespace run {

using platform::MsgKind;

std::string RunEngine::logPath() {
    return stored::runLogPath(TSettings.loglocation);
}

void RunEngine::setOptions(const RunOptions& options) {
    const RunOptions before = m_options;
    m_options = options;
    if (m_inRun) {
        m_options.dryRun = before.dryRun;
        m_options.trash = before.trash;
    }
}

namespace {

// Sets a flag for as long as it lives.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& m_flag;
};

} // namespace

RunOutcome RunEngine::run(const std::string& path, const std::vector<std::string>& sources,
                          const std::vector<std::string>& destinations) {
    const RunLog::HeldForRun logHeld(m_log);
    const FlagScope inRun(m_inRun);
    resetRunState();
    if (!checkSources(sources))
        return RunOutcome::SourceMissing;
    runwide.stoprequested = false;
    if (const auto refused = checkDestination(path, sources, destinations))
        return *refused;
    // Each item's source as it is now: one that is another folder when the run comes to it
    // (its volume unmounted, say) is left as it is.
    m_sourceIds.clear();
    for (const auto& source : sources) {
        platform::FolderHandle held;
        platform::FolderId id;
        const bool known =
            !runwide.pastemode &&
            platform::succeeded(platform::FolderHandle::openFromRoot(diskPath(source), held)) &&
            platform::succeeded(held.identity(id));
        m_sourceIds.push_back(known ? std::optional<platform::FolderId>(id) : std::nullopt);
    }

    m_start = QDateTime::currentDateTime();
    m_startClock = std::chrono::steady_clock::now();
    if (m_options.dryRun) {
        m_host.setStatusText("Previewing the run, nothing is created or removed... (Use \"ESC\" "
                             "to stop the preview)");
        report("PREVIEW: nothing is created or removed, and the run log is not written",
               ReportLevel::Always);
    } else {
        m_host.setStatusText("Working, please be patient... (Use \"ESC\" or \"CTRL+ALT+DEL\" and "
                             "\"end task\" as eventual emergency stop)");
    }
    report("Start time: " + dateTimeText(m_start), ReportLevel::Always);
    report("Project: " + path, ReportLevel::Always);

    runwide.running = true;
    m_host.runEvent(RunEvent::Started, -1);
    m_progress.expected = keptCount(path);
    tellProgress();
    if (m_progress.expected < 0)
        m_progress.expected = mirrorCount(destinations);
    if (runwide.stoprequested)
        return endEarly();

    if (!sources.empty()) {
        runwide.foldersremoved = 0;
        runwide.foldersadded = 0;
        for (std::size_t j = 0; j < sources.size(); ++j) {
            const std::string t = j < destinations.size() ? destinations[j] : std::string();
            if (!runItem(j, sources[j], t))
                return endEarly();
        }
        reportTotals();
    }
    endSummary();

    runwide.running = false;
    // The next run of this project measures its progress against this one.
    if (!m_options.dryRun && !runwide.pastemode && m_skippedItems == 0)
        (void)stored::keepRunCount(TSettings.programdir, path, m_progress.done);
    return RunOutcome::Completed;
}

void RunEngine::resetRunState() {
    m_unreadable = 0;
    m_notRemoved = 0;
    m_skippedItems = 0;
    m_itemsLeft = 0;
    m_foldersLeft = 0;
    m_logGivenUp = false;
    m_emergencyStop = false;
    m_preview.clear();
    m_previewNext.clear();
    m_previewRemoved = {};
    m_previewRemovedTops = 0;
    m_previewTrashedTops = 0;
    m_progress = RunProgress{};
    m_progress.preview = m_options.dryRun;
}

// Every source must be there; a file passes here and is refused per item below.
bool RunEngine::checkSources(const std::vector<std::string>& sources) {
    for (const auto& line : sources) {
        if (toolkit::itemkind(diskPath(line)) == 'n') {
            const std::string text = "ERROR: " + line + " does not exist! Please check.";
            report(text, ReportLevel::Always);
            toolkit::errormsg(m_host.dialogs(), text);
            return false;
        }
    }
    return true;
}

// A project run reads its destination again and checks the allowed drive; every run refuses
// folders nested in each other and (a project run) links on the way to a destination. Answers
// the outcome of a run that must not start, nothing when it may.
std::optional<RunOutcome>
RunEngine::checkDestination(const std::string& path, const std::vector<std::string>& sources,
                            const std::vector<std::string>& destinations) {
    m_destkind.clear();
    if (!runwide.pastemode) {
        stored::ProjectFile project;
        const auto error = stored::ProjectFile::read(path, project);
        if (!platform::succeeded(error)) {
            toolkit::errormsg(m_host.dialogs(), projectReadErrorText(path, error));
            return RunOutcome::ProjectUnreadable;
        }
        const std::string d = effectiveDestdrive(project.destdrive(), TSettings.defaultdest);
        // An empty destination would make every destination path relative to the current
        // drive's root; such a project is refused before anything is made.
        const char first = d.empty() ? '\0' : platform::lowerAZ(d.substr(0, 1))[0];
        if (d.size() < 2 || first < 'a' || first > 'z' || d[1] != ':') {
            const std::string text = "FATAL ERROR: No usable destination drive in project " + path +
                                     "! Please check the project and the default destination.";
            report(text, ReportLevel::Always);
            toolkit::errormsg(m_host.dialogs(), text);
            runwide.running = false;
            return RunOutcome::Refused;
        }
        const std::string allowed = platform::lowerAZ(TSettings.alloweddrive);
        if (std::string(1, first) != allowed && allowed != "all") {
            toolkit::errormsg(m_host.dialogs(), "Forbidden to write to drive " +
                                                    std::string(1, d[0]) +
                                                    " ! Please check options.");
            return RunOutcome::Forbidden;
        }
        // An unmapped drive (a volume that is not mounted) is refused before anything is made,
        // not met later as a folder that cannot be created.
        if (toolkit::itemkind(d.substr(0, 2)) != 'd') {
            const std::string text = "FATAL ERROR: The destination drive " +
                                     std::string(1, static_cast<char>(first - 'a' + 'A')) +
                                     ": does not exist! Please check the project and the drives.";
            report(text, ReportLevel::Always);
            toolkit::errormsg(m_host.dialogs(), text);
            runwide.running = false;
            return RunOutcome::Refused;
        }
        m_destkind = project.destkind();
    }

    // A destination inside its own source would be copied into itself without end; a source
    // inside its own destination would be cleaned away. Both are refused before anything is made.
    if (refuseNesting(sources, destinations))
        return RunOutcome::Refused;
    // The cleaning must never work through a link: a project whose destination goes through
    // one is refused before anything is made.
    if (!runwide.pastemode && refuseLinksOnTheWay(sources, destinations))
        return RunOutcome::Refused;
    return std::nullopt;
}

bool RunEngine::runItem(std::size_t j, const std::string& s, const std::string& t) {
    if (runwide.stoprequested)
        return false;
    if (runwide.pastemode)
        report("FROM: " + s + " TO: " + t, ReportLevel::Always);
    else
        report("WORKING ON ITEM " + s + " FROM VEK-PROJECT...", ReportLevel::Always);
    m_host.runEvent(RunEvent::ItemStarted, static_cast<int>(j));

    if (toolkit::itemkind(diskPath(s)) != 'd') {
        const std::string text = "FATAL ERROR: " + s + " does not exist! Re-edit project file";
        report(text, ReportLevel::Always);
        toolkit::errormsg(m_host.dialogs(), text);
        return false;
    }
    if (!makeDestinationPath(t)) {
        report("FATAL ERROR: Unable to create directory " + t, ReportLevel::Always);
        return false;
    }
    m_itemSourceId = j < m_sourceIds.size() ? m_sourceIds[j] : std::nullopt;
    m_itemLeft.clear();
    m_passedBy.clear();
    m_sourceHeldFolders = false;
    if (!runwide.pastemode) {
        if (m_destkind != "CDR") {
            // A preview asks nothing: it shows what would go.
            const Guard guard = m_options.dryRun ? Guard::Go : guardItem(s, t);
            if (guard == Guard::Stop)
                return false;
            if (guard == Guard::Skip)
                return true;
            if (guard != Guard::Left) {
                report("Start removing old folders in destination...", ReportLevel::Detail);
                if (guard == Guard::Recorded)
                    cleanRecorded(s, t);
                else
                    deletesupr(s, t);
            }
            m_plan = CleaningPlan();
            if (!m_itemLeft.empty()) {
                leaveItem(s);
                return !runwide.stoprequested;
            }
        } else {
            report("No cleaning on CDR", ReportLevel::Detail);
        }
        report("Status folders removed: " + std::to_string(runwide.foldersremoved),
               ReportLevel::Detail);
    }
    if (runwide.stoprequested)
        return false;
    if (!sourceAsAtStart(s)) {
        leaveItem(s);
        return true;
    }
    report("Start copying folders to destination...", ReportLevel::Detail);
    copyltor(s, t);
    report("Status folders added: " + std::to_string(runwide.foldersadded), ReportLevel::Detail);
    // The next item of a preview sees the destination as this one would have left it.
    m_preview.add(m_previewNext);
    m_previewNext.clear();
    return !runwide.stoprequested;
}

void RunEngine::reportTotals() {
    const std::int32_t added = runwide.foldersadded;
    const std::int32_t removed = runwide.foldersremoved;
    if (runwide.pastemode)
        report("Folders copied: " + std::to_string(added), ReportLevel::Always);
    else
        report("Folders copied minus folders removed is: " + std::to_string(added) + " - " +
                   std::to_string(removed) + " = " +
                   std::to_string(static_cast<std::int64_t>(added) - removed),
               ReportLevel::Always);
}

bool RunEngine::makeDestinationPath(const std::string& destination) {
    m_freshItemDestination = false;
    if (!m_options.dryRun && runwide.pastemode)
        return toolkit::makefolderpath(destination);
    if (!m_options.dryRun) {
        // Made from the drive's root down, each level opened as it is made: a link swapped in
        // on the way is met, never gone through.
        platform::FolderHandle made;
        std::string link;
        const auto e = platform::FolderHandle::makeFromRoot(diskPath(destination), made, &link);
        if (e == platform::ChildIsLink)
            report("FATAL ERROR: " + link + " on the way to " + destination + " is a link!",
                   ReportLevel::Always);
        return platform::succeeded(e);
    }
    // A folder an earlier item would have made is there, holding what that item made in it.
    const Sight sight = previewSight(destination);
    if (sight == Sight::Made) {
        m_freshItemDestination = true;
        return true;
    }
    if (sight == Sight::AsOnDisk && toolkit::isfolder(destination))
        return true;
    if (!couldMakeFolderPath(destination))
        return false;
    report("Directory " + destination + " would be created", ReportLevel::Always);
    // The folder and each missing folder above it, for the items after this one.
    for (std::string p = destination; p.size() > 3;) {
        m_previewNext.made(p);
        const auto slash = p.rfind('\\');
        if (slash == std::string::npos || slash < 2)
            break;
        p.resize(slash);
        const Sight above = previewSight(p);
        if (above == Sight::Made || (above == Sight::AsOnDisk && toolkit::isfolder(p)))
            break;
    }
    m_freshItemDestination = true;
    return true;
}

RunEngine::Sight RunEngine::previewSight(const std::string& winPath) const {
    if (!m_options.dryRun || m_preview.empty())
        return Sight::AsOnDisk;
    if (m_preview.isMade(winPath))
        return Sight::Made;
    return m_preview.isGone(winPath) ? Sight::Gone : Sight::AsOnDisk;
}

platform::WinError RunEngine::makeFolder(const platform::FolderHandle& parent,
                                         const std::string& name) {
    if (!m_options.dryRun)
        return parent.createChild(name);
    // A folder that would be made just now is empty: nothing can be in the way in it.
    if (!parent.isOpen())
        return platform::WinError::Success;
    return parent.childAttributes(name).exists() ? platform::WinError::AlreadyExists
                                                 : platform::WinError::Success;
}

// Every source against every destination of the project: a destination inside a source would
// be copied into itself without end, or change another item's source; a source inside a
// destination would be cleaned away. Judged on the host folders, by device and inode.
bool RunEngine::refuseNesting(const std::vector<std::string>& sources,
                              const std::vector<std::string>& destinations) {
    const std::size_t n = std::min(sources.size(), destinations.size());
    std::vector<FolderPlace> sourcePlaces;
    std::vector<FolderPlace> destinationPlaces;
    for (std::size_t j = 0; j < n; ++j) {
        sourcePlaces.push_back(placeOf(sources[j]));
        destinationPlaces.push_back(placeOf(destinations[j]));
    }
    // An item's own folders first, with their own texts; then every other pair.
    std::string text;
    for (std::size_t j = 0; j < n && text.empty(); ++j) {
        const std::string& s = sources[j];
        const std::string& t = destinations[j];
        if (liesAtOrBelow(destinationPlaces[j], sourcePlaces[j]))
            text = "FATAL ERROR: Destination " + t + " lies inside its source " + s +
                   "! Nothing done.";
        else if (liesAtOrBelow(sourcePlaces[j], destinationPlaces[j]))
            text = "FATAL ERROR: Source " + s + " lies inside its destination " + t +
                   "! Nothing done.";
    }
    for (std::size_t i = 0; i < n && text.empty(); ++i) {
        for (std::size_t j = 0; j < n && text.empty(); ++j) {
            if (i == j)
                continue;
            if (liesAtOrBelow(sourcePlaces[i], destinationPlaces[j]))
                text = "FATAL ERROR: Source " + sources[i] + " lies inside the destination " +
                       destinations[j] + " of item " + sources[j] + "! Nothing done.";
            else if (liesAtOrBelow(destinationPlaces[j], sourcePlaces[i]))
                text = "FATAL ERROR: Destination " + destinations[j] + " of item " + sources[j] +
                       " lies inside the source " + sources[i] + "! Nothing done.";
        }
    }
    if (text.empty())
        return false;
    refuse(text);
    return true;
}

namespace {

// The first folder from the drive's root down to path (the root left out, path included) that
// is a link; empty when there is none. What does not exist yet is no link.
std::string firstLinkOnTheWay(const std::string& path) {
    if (path.size() < 2 || path[1] != ':')
        return {};
    std::string prefix = path.substr(0, 2);
    std::size_t pos = 2;
    while (pos < path.size()) {
        std::size_t end = path.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = path.size();
        if (end > pos) {
            prefix += '\\';
            prefix.append(path, pos, end - pos);
            const platform::AttrResult a = platform::getFileAttributes(prefix);
            if (a.link)
                return prefix; // a link whose target cannot be told is a link all the same
            if (!a.exists())
                return {};
        }
        pos = end + 1;
    }
    return {};
}

} // namespace

bool RunEngine::refuseLinksOnTheWay(const std::vector<std::string>& sources,
                                    const std::vector<std::string>& destinations) {
    for (const auto& s : sources) {
        const std::string link = firstLinkOnTheWay(s);
        if (link.empty())
            continue;
        refuse("FATAL ERROR: " + link + " on the way to source " + s + " is a link! Nothing done.");
        return true;
    }
    for (const auto& t : destinations) {
        const std::string link = firstLinkOnTheWay(t);
        if (link.empty())
            continue;
        refuse("FATAL ERROR: " + link + " on the way to destination " + t +
               " is a link! Nothing done.");
        return true;
    }
    return false;
}

platform::WinError RunEngine::openItemFolder(const std::string& path, platform::FolderHandle& out) {
    if (runwide.pastemode)
        return platform::FolderHandle::open(diskPath(path), out, platform::LinkRule::Follow);
    std::string link;
    const auto e = platform::FolderHandle::openFromRoot(diskPath(path), out, &link);
    if (e == platform::ChildIsLink) {
        const std::string text = "FATAL ERROR: " + link + " on the way to " + path +
                                 " is a link! Nothing changed through it.";
        fatal(text, text);
    }
    return e;
}

void RunEngine::leaveItem(const std::string& source) {
    ++m_itemsLeft;
    report("Item " + source + " left as it is: its source " + m_itemLeft +
               ". Nothing more is removed from its mirror or made in it; the next run counts "
               "again.",
           ReportLevel::Always);
    m_itemLeft.clear();
}

void RunEngine::reportMountPoint(const std::string& winPath) {
    ++m_unreadable;
    report("Not cleaned: " + winPath + " is a mount point", ReportLevel::Always);
}

void RunEngine::refuse(const std::string& text) {
    report(text, ReportLevel::Always);
    toolkit::errormsg(m_host.dialogs(), text);
    runwide.running = false;
}

void RunEngine::reportUnreadable(const std::string& folder, platform::WinError error,
                                 const std::string& consequence) {
    ++m_unreadable;
    report("ERROR: Unable to read folder " + folder + " (" + platform::winErrorText(error) + ")! " +
               consequence,
           ReportLevel::Always);
}

void RunEngine::endSummary() {
    if (m_options.dryRun)
        reportPreviewTotals();
    if (m_skippedItems > 0)
        report("Items skipped, their mirrors kept as they were: " + std::to_string(m_skippedItems),
               ReportLevel::Always);
    if (m_itemsLeft > 0)
        report("Items left as they were, as their source changed during the run: " +
                   std::to_string(m_itemsLeft),
               ReportLevel::Always);
    if (m_foldersLeft > 0)
        report("Superfluous folders left for the next run: " + std::to_string(m_foldersLeft),
               ReportLevel::Always);
    if (m_unreadable > 0)
        report("Folders that could not be read: " + std::to_string(m_unreadable),
               ReportLevel::Always);
    if (m_notRemoved > 0)
        report("Superfluous folders that could not be removed: " + std::to_string(m_notRemoved),
               ReportLevel::Always);
    const QDateTime end = QDateTime::currentDateTime();
    report("End time: " + dateTimeText(end), ReportLevel::Always);
    report(elapsedText(m_start.msecsTo(end)), ReportLevel::Always);
    report("", ReportLevel::Always);
    tellProgress(true);
    m_host.setStatusText(m_options.dryRun    ? "Preview end"
                         : runwide.pastemode ? "End pasting from Explorer"
                                             : "Project run end");
}

// After an early end running is cleared, as after an emergency stop, so that Escape closes the
// window (which shows Cancel).
RunOutcome RunEngine::endEarly() {
    endSummary();
    runwide.running = false;
    return m_emergencyStop ? RunOutcome::Stopped : RunOutcome::EndedEarly;
}

bool RunEngine::reportsDetail() const {
    return !m_quiet && detailTold();
}

bool RunEngine::detailTold() const {
    return !runwide.editoropen && m_options.volume == Volume::Extended;
}

void RunEngine::report(const std::string& rawText, ReportLevel level) {
    if (m_quiet && level == ReportLevel::Always)
        ++m_guardCount.untold;
    if (runwide.editoropen || m_quiet)
        return;
    const Volume volume = m_options.volume;
    if (volume == Volume::None)
        return;
    if (level == ReportLevel::Detail && volume != Volume::Extended)
        return;
    // A line break inside a line (from a name) would write a second, false line to the log.
    std::string text;
    for (const char c : rawText) {
        if (c == '\r' || c == '\n')
            text += shownName(std::string(1, c));
        else
            text += c;
    }
    // The log holds runs: a preview never writes to it.
    if (m_options.log && !m_options.dryRun)
        addlnlog(text, logPath());
    m_host.addReportLine(text);
}

void RunEngine::addlnlog(const std::string& text, const std::string& logPath) {
    // The append creates a missing file; only when it fails is it worth telling a file that
    // could not be created from one that could not be written.
    if (platform::succeeded(m_log.addLine(logPath, text)))
        return;
    if (!platform::fileExists(logPath)) {
        if (m_host.dialogs().askYesNo(MsgKind::Error, "Unable to create log-file " + logPath +
                                                          "!!! Continue without log?"))
            giveUpLog();
        else
            runwide.stoprequested = true;
        return;
    }
    if (m_host.dialogs().askYesNo(MsgKind::Error,
                                  "Unable to write to log-file " + logPath +
                                      ". Probably disk full. Continue without log?")) {
        giveUpLog();
        report("Unable to write to log-file. Continue without log.", ReportLevel::Always);
    } else {
        m_host.addReportLine("Unable to write to log-file. User decides to halt");
        runwide.stoprequested = true;
    }
}

void RunEngine::giveUpLog() {
    m_options.log = false;
    m_logGivenUp = true;
    m_host.runEvent(RunEvent::LogGivenUp, -1);
}

void RunEngine::processnoodstop() {
    m_host.handleWaitingInput();
    // A preview is stopped as a run is, with the same question.
    if (!m_host.stopAsked("You really want to stop the execution of the project"))
        return;
    m_emergencyStop = true;
    runwide.stoprequested = true;
    runwide.running = false;
    // Told also in the middle of the guard's quiet count.
    const bool quiet = std::exchange(m_quiet, false);
    report("Emergency stop executed by user... project not completely finished!!",
           ReportLevel::Always);
    m_quiet = quiet;
    m_host.runEvent(RunEvent::Stopped, -1);
}

void RunEngine::fatal(const std::string& boxText, const std::string& reportText) {
    if (m_quiet) {
        // The guard's count ends here; the cleaning then meets the same and tells it.
        ++m_guardCount.untold;
        runwide.stoprequested = true;
        return;
    }
    toolkit::errormsg(m_host.dialogs(), boxText);
    report(reportText, ReportLevel::Always);
    runwide.stoprequested = true;
}

bool RunEngine::askPastReadOnly(const std::string& reportText, const std::string& question) {
    if (m_quiet) {
        ++m_guardCount.untold;
        return true; // the guard counts as if the answer were Yes; the cleaning asks
    }
    report(reportText, ReportLevel::Always);
    report("Please make every item on destination writable!!", ReportLevel::Always);
    if (m_host.dialogs().askYesNo(MsgKind::Error,
                                  question + " Please make every item on destination writable!!" +
                                      " Continue??"))
        return true;
    report("User stop", ReportLevel::Always);
    runwide.stoprequested = true;
    return false;
}

} // namespace run
