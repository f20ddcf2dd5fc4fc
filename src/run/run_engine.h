#pragma once
#include "cleaning_plan.h"
#include "dry_run.h"
#include "platform/file_system.h"
#include "run_host.h"
#include "run_log.h"

namespace platform {
class FolderHandle;
class ReadAhead;
} // namespace platform

#include <QDateTime>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The run of a project or a paste: checks, per item the destination folder, the cleaning
// (deletesupr) and the tree copy (copyltor), the report and the run log. It works on the
// run-wide state (runwide) and TSettings and shows itself only through its host.
namespace run {

class CleaningSource;
class CopyDestination;

// The report volume chosen by the user.
enum class Volume { None, Normal, Extended };

// Which volume shows a report line: a detail only the Extended one, every other line the
// Normal one as well.
enum class ReportLevel { Detail, Always };

// How a run reports and what it may do; the window changes volume and log while a run goes on,
// taking effect from the next line.
struct RunOptions {
    Volume volume = Volume::Normal;
    bool log = true; // report lines also go to the run log
    // A dry run (the preview) does everything a run does but create or remove a folder: it
    // reports each folder it would create, and each it would remove with what would go with
    // it, asks no guard question and writes no run log.
    bool dryRun = false;
    // Superfluous folders with a file in them go to the trash when TSettings.movetotrash is
    // set too; false turns the trash off for this run.
    bool trash = true;
};

// How a run ended. The caller shows it: the window's buttons, whether the window closes
// (Forbidden) and Auto close (a Completed paste run) follow from it.
enum class RunOutcome {
    SourceMissing,     // a source item is missing; nothing started, Run stays enabled
    ProjectUnreadable, // the project file could not be read again; nothing started
    Forbidden,         // the destination drive is not the allowed one; the window closes
    Refused,           // no usable destination, or an item nested in its own destination
    Completed,
    EndedEarly, // a fatal error, a "No" or "User stop" answer
    Stopped,    // the emergency stop (Escape answered Yes, or a signal to the console runner)
};

class RunEngine {
  public:
    explicit RunEngine(RunHost& host) : m_host(host) {}

    // The run. path is the project file (the text of vekfnL); sources and destinations are
    // the lines of the two lists, line j of one belonging to line j of the other.
    RunOutcome run(const std::string& path, const std::vector<std::string>& sources,
                   const std::vector<std::string>& destinations);

    void report(const std::string& text, ReportLevel level);
    // Whether a detail line (ReportLevel::Detail) would be shown now: the walks build the ones they
    // write for every folder only then.
    [[nodiscard]] bool reportsDetail() const;
    // Whether a walk that is not the guard's quiet one shows its detail lines.
    [[nodiscard]] bool detailTold() const;
    void addlnlog(const std::string& text, const std::string& logPath);
    void processnoodstop();
    void copyltor(std::string source, const std::string& destination);
    // Up to how many superfluous folders the cleaning goes straight to the ones the guard's
    // count found (past that many it walks the whole mirror again, removing only what the count
    // found); 0: always the whole walk. planLimit: how many the count's plan holds at all; the
    // folders past it are left for the next run.
    void setRecordLimit(std::size_t limit) { m_recordLimit = limit; }
    void setPlanLimit(std::size_t limit) { m_planLimit = limit; }
    void deletesupr(const std::string& source, std::string destination);

    // While a run goes on only the volume and the log change: whether it is a dry run and
    // whether it uses the trash stay as the run began.
    void setOptions(const RunOptions& options);
    [[nodiscard]] const RunOptions& options() const { return m_options; }

    // The log file path as it is now: TSettings.loglocation + "\Veklogtmp.txt".
    static std::string logPath();

    // Folders of the last run that could not be read (listed, or told apart from nothing):
    // each was reported, and the run went on without them.
    // Mount points the cleaning left alone count here too.
    [[nodiscard]] std::int32_t unreadableFolders() const { return m_unreadable; }
    // Superfluous folders of the last run whose removal failed, or that were kept when the
    // trash could not take them (each was reported).
    [[nodiscard]] std::int32_t notRemovedFolders() const { return m_notRemoved; }
    // Items of the last run that the guard skipped (the user kept their mirrors).
    [[nodiscard]] std::int32_t skippedItems() const { return m_skippedItems; }
    // Items of the last run left as they were because their source changed while the run was
    // at them (it became empty, or is no longer the folder it was when the run started).
    [[nodiscard]] std::int32_t itemsLeft() const { return m_itemsLeft; }
    // Superfluous folders of the last run that the cleaning left for the next run: they were
    // not found superfluous by the guard's count, or the way to them changed since.
    [[nodiscard]] std::int32_t foldersLeft() const { return m_foldersLeft; }
    // Whether the last run gave up its log (the log failed and the user went on without it);
    // options().log is then false.
    [[nodiscard]] bool logGivenUp() const { return m_logGivenUp; }

  private:
    // The steps of run().
    void resetRunState();
    bool checkSources(const std::vector<std::string>& sources);
    std::optional<RunOutcome> checkDestination(const std::string& path,
                                               const std::vector<std::string>& sources,
                                               const std::vector<std::string>& destinations);
    // One item: its destination folder made, cleaned, copied to; false when the run ends.
    bool runItem(std::size_t j, const std::string& source, const std::string& destination);
    void reportTotals();

    // Every folder a run makes and every folder tree it removes goes through these three: an
    // item's destination folder with its missing parents, one child folder of a held folder,
    // one superfluous child folder with everything in it (shownPath: its path as reported).
    // A dry run makes and removes nothing here: it answers whether it could, and reports.
    // In a dry run a parent that is not open is a folder that would have been made just now.
    [[nodiscard]] bool makeDestinationPath(const std::string& destination);
    [[nodiscard]] platform::WinError makeFolder(const platform::FolderHandle& parent,
                                                const std::string& name);
    // contents: what a walk through the folder just found in it (nothing for a dry run, which
    // looks for itself). Gone: another program removed it meanwhile (nothing is said).
    enum class Removal { Removed, Failed, Kept, Gone };
    [[nodiscard]] Removal removeFolderTree(const platform::FolderHandle& parent,
                                           const std::string& name, const std::string& shownPath,
                                           const FolderContents& contents);
    // A dry run's: counted or reported, nothing touched; the folders that would go.
    std::int32_t wouldRemoveFolderTree(const platform::FolderHandle& parent,
                                       const std::string& name, const std::string& shownPath);
    // The trash's part of removeFolderTree: Removed when the folder went to the trash, Kept
    // when it could not and the user keeps it, Gone when it is gone; nothing when it is to be
    // removed for good.
    std::optional<Removal> moveToTrash(const platform::FolderHandle& parent,
                                       const std::string& name, const std::string& shownPath);
    // A folder that may hold the user's files and is not to go to the trash (another mount
    // below it, or the trash is off and not all of it could be looked at): asked about first.
    // Nothing when the user says it goes for good, else Kept.
    std::optional<Removal> askForGood(const std::string& shownPath, const FolderContents& contents,
                                      bool mounted);
    [[nodiscard]] bool trashOn() const;
    // Whether another mount lies below a folder: the walk through it met one, or the mount
    // table names one (a table that cannot be read counts as naming one).
    [[nodiscard]] static bool mountBelow(const std::string& shownPath,
                                         const FolderContents& contents);
    [[nodiscard]] bool dry() const { return m_options.dryRun || m_quiet; }

    void copyItem(std::string source, const std::string& destination);
    bool copyFolder(const std::string& source, const std::string& destination,
                    const platform::FolderHandle& src, CopyDestination& dst, bool freshDestination);
    void copyChild(const platform::FolderHandle& src, const platform::FolderHandle& subSrc,
                   platform::WinError srcOpened, const platform::FolderHandle& dst,
                   const std::string& name, const std::string& subSource,
                   const std::string& subDestination, const platform::AttrResult& subAttr,
                   bool fresh);
    // The mirror of one source folder in the destination folder held: there already, created
    // now, made by an earlier item of a preview, a link (told), or failed (the run stops).
    enum class Mirror { Existing, Created, Made, Link, Failed };
    bool openCopyEnds(const std::string& source, const std::string& destination,
                      platform::FolderHandle& src, platform::FolderHandle& dst);
    bool isFolderToMirror(const std::string& source, const platform::DirEntry& entry);
    bool isOwnDestination(const platform::FolderHandle& subSrc, const std::string& subSource);
    bool openMirrorFolder(CopyDestination& dstSide, const std::string& destination);
    Mirror mirrorChild(const platform::FolderHandle& dst, const std::string& name,
                       const std::string& destination, const std::string& subDestination,
                       bool freshDestination, platform::AttrResult& subAttr);
    platform::AttrResult destinationChild(const platform::FolderHandle& dst,
                                          const std::string& name,
                                          const std::string& subDestination);
    void reportDestinationLink(const std::string& subDestination);
    bool openCleaningEnds(const std::string& source, std::string& destination,
                          platform::FolderHandle& dst, platform::FolderHandle& top);
    void cleanFolder(const std::string& source, const std::string& destination, CleaningSource& src,
                     const platform::FolderHandle& dst);
    // The cleaning of the folders the guard's count found superfluous, each reached from the
    // item's folders one name at a time and judged anew as the walk judges it; the whole walk
    // takes over where the way to one is not as the count saw it.
    void cleanRecorded(const std::string& source, std::string destination);
    // The planned folders in paths, gone to one by one; one whose way has changed is left.
    void cleanPlanned(const std::string& source, const std::string& destination,
                      const std::vector<std::string>& paths);
    struct RecordedLevel;
    enum class Level { Entered, Passed, Changed };
    Level enterRecordedLevel(std::vector<std::unique_ptr<RecordedLevel>>& levels,
                             const std::string& name);
    // A destination folder the source has too that is read-only: asked about, and nothing in
    // it is cleaned.
    void passReadOnly(const std::string& subDestination);
    // A superfluous folder that the plan does not hold (or no longer reaches): left as it is,
    // for the next run to count.
    void leaveForNextRun(const std::string& subDestination, const std::string& why);
    // Whether a folder lies below one the cleaning of this item left for the next run or
    // passed by (read-only, another mount): nothing below those is cleaned.
    [[nodiscard]] bool belowPassed(const std::string& winPath) const;
    void cleanChild(CleaningSource& src, const platform::FolderHandle& dst, const std::string& name,
                    const std::string& subSource, const std::string& subDestination,
                    const platform::AttrResult& subAttr);
    // One folder listed in a destination folder: kept and cleaned further, or removed when the
    // evidence says it is superfluous. False when the walk must end.
    bool cleanEntry(const std::string& source, const std::string& destination, CleaningSource& src,
                    const platform::FolderHandle& dst, const std::string& name);
    // Whether the source's own listing shows that it has no folder name (reported when that
    // cannot be told).
    bool superfluousOnEvidence(const std::string& source, const std::string& destination,
                               CleaningSource& src, const std::string& name,
                               const platform::AttrResult& counterpart);
    bool removeSuperfluous(const platform::FolderHandle& dst, const std::string& name,
                           const std::string& subDestination);
    // A superfluous folder that could not be removed: told, asked about when something is left.
    bool removalFailed(const platform::FolderHandle& dst, const std::string& name,
                       const std::string& subDestination);

    // The guard before an item's cleaning: what the cleaning would remove, counted by a quiet
    // dry walk; a question (default No) when that is much. Go, Skip (the item is left as it
    // is), Stop (the run ends), or Clean: the count's walk found nothing to remove and nothing
    // to tell, so the cleaning need only go to the folders it recorded (cleanRecorded).
    // Left: the item's source changed (m_itemLeft tells how); nothing of it is to be done.
    enum class Guard { Go, Skip, Stop, Recorded, Left };
    Guard guardItem(const std::string& source, const std::string& destination);
    struct GuardCount {
        std::int64_t folders = 0;  // folders that would go, with all below them
        std::int64_t files = 0;    // files in them
        std::int64_t mirrored = 0; // folders in the item's destination
        std::int64_t untold = 0;   // lines, questions and fatal ends the walk kept to itself
        // Source folders that the source's listing showed and that were gone when the count
        // came to them: the source changed while it was counted.
        std::int64_t vanished = 0;
    };
    GuardCount countCleaning(const std::string& source, const std::string& destination);
    [[nodiscard]] std::string guardQuestion(const std::string& source,
                                            const std::string& destination,
                                            const GuardCount& count) const;

    // The preview's own lines and the progress told to the host.
    void reportPreviewTotals();
    void tellProgress(bool finished = false);
    // The count the progress is measured against: the last completed run's (keptCount), else
    // the folders in the items' destinations, counted before the walk (mirrorCount); -1 when
    // neither is known.
    [[nodiscard]] std::int64_t keptCount(const std::string& path) const;
    std::int64_t mirrorCount(const std::vector<std::string>& destinations);
    std::int64_t countMirror(const std::string& destination);
    // What an earlier item of a preview left at a destination child: on disk as it is, made
    // (there, not on disk), or gone (not there whatever the disk has).
    enum class Sight { AsOnDisk, Made, Gone };
    [[nodiscard]] Sight previewSight(const std::string& winPath) const;
    // A source item or folder that is not there: the box, the report line, the run stops.
    void sourceGone(const std::string& source);
    // Whether the item's source folder, as held for its cleaning, is still the folder it was
    // when the run started and (for the cleaning after a count) not emptied since the count;
    // when not, m_itemLeft says why.
    bool sourceAsCounted(const platform::FolderHandle& top);
    // The same for the copy, by the item's path.
    bool sourceAsAtStart(const std::string& source);
    // The item's source changed: its report line, and nothing more is done to it.
    void leaveItem(const std::string& source);
    void endSummary();
    // The end summary of a run that ends before its last item: EndedEarly, or Stopped after an
    // emergency stop.
    RunOutcome endEarly();
    bool refuseNesting(const std::vector<std::string>& sources,
                       const std::vector<std::string>& destinations);
    bool refuseLinksOnTheWay(const std::vector<std::string>& sources,
                             const std::vector<std::string>& destinations);
    // An item's own source or destination folder: a project run opens it from the drive's
    // root down, never through a link (a link met there stops the run); a paste run follows
    // links as the user's folders have them. Answers the open's outcome.
    platform::WinError openItemFolder(const std::string& path, platform::FolderHandle& out);
    // A mount point below a destination: reported, counted with the unreadable folders.
    void reportMountPoint(const std::string& winPath);
    // The refusal of a run before anything is made: report line, box, window stopped.
    void refuse(const std::string& text);
    // The log failed and the user goes on without it: from now on no line goes to the log.
    void giveUpLog();
    void fatal(const std::string& boxText, const std::string& reportText);
    // A folder left alone because it is read-only: its report line, the plea to make the
    // destination writable, and the question; a No reports "User stop" and stops the run.
    // Answers whether the run goes on.
    bool askPastReadOnly(const std::string& reportText, const std::string& question);
    // A folder whose listing failed: reported, counted; the walk goes on without it.
    void reportUnreadable(const std::string& folder, platform::WinError error,
                          const std::string& consequence);

    RunHost& m_host;
    RunLog m_log;
    QDateTime m_start;
    std::string m_destkind;
    std::int32_t m_unreadable = 0;
    std::int32_t m_notRemoved = 0;
    std::int32_t m_skippedItems = 0;
    std::int32_t m_itemsLeft = 0;
    std::int32_t m_foldersLeft = 0;
    RunOptions m_options;
    bool m_inRun = false;
    // The guard's count: a dry walk that reports nothing, asks nothing and only counts.
    bool m_quiet = false;
    GuardCount m_guardCount;
    // What the count found superfluous: all the cleaning may remove.
    std::size_t m_recordLimit = 100000;
    std::size_t m_planLimit = 1000000;
    CleaningPlan m_plan;
    // The items' source folders as the run found them when it started (a project run), and
    // the one of the item in hand; whether its source held a folder when the count began.
    std::vector<std::optional<platform::FolderId>> m_sourceIds;
    std::optional<platform::FolderId> m_itemSourceId;
    bool m_sourceHeldFolders = false;
    // Why the item in hand is left as it is (its source changed); empty while it is not.
    std::string m_itemLeft;
    // The folders of the item in hand that the cleaning left for the next run or passed by.
    std::set<std::string> m_passedBy;
    // A preview: what the earlier items would have left (m_preview), what this one would
    // (m_previewNext, taken in when it ends), and the totals of the summary.
    PreviewOverlay m_preview;
    PreviewOverlay m_previewNext;
    FolderContents m_previewRemoved;
    std::int64_t m_previewRemovedTops = 0;
    std::int64_t m_previewTrashedTops = 0;
    // Progress: source folders the copy went through, the count expected, the clock.
    RunProgress m_progress;
    std::chrono::steady_clock::time_point m_startClock;
    bool m_logGivenUp = false;
    bool m_emergencyStop = false; // the user stopped this run
    // A dry run's item destination that does not exist yet: nothing in it to clean or look at,
    // and no folder below it to open.
    bool m_freshItemDestination = false;
    // The item's destination folder as the host knows it, while its tree is copied: a source
    // folder that is this very folder (a bind mount below the source) is never entered.
    std::optional<platform::FolderId> m_destinationId;
    // The read-ahead of the walk in progress (cleaning or copy), told each folder it enters.
    platform::ReadAhead* m_readAhead = nullptr;
};

} // namespace run
