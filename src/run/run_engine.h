#pragma once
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
    // How many superfluous folders the guard's count keeps for the cleaning to go straight to
    // (past that many the cleaning walks the whole mirror again); 0: always the whole walk.
    void setRecordLimit(std::size_t limit) { m_recordLimit = limit; }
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
    enum class Removal { Removed, Failed, Kept };
    [[nodiscard]] Removal removeFolderTree(const platform::FolderHandle& parent,
                                           const std::string& name, const std::string& shownPath);
    // The trash's part of removeFolderTree: Removed when the folder went to the trash, Kept
    // when it could not and the user keeps it; nothing when it is to be removed for good.
    std::optional<Removal> moveToTrash(const platform::FolderHandle& parent,
                                       const std::string& name, const std::string& shownPath);
    // Whether a superfluous folder that holds a file goes to the trash rather than for good:
    // the trash is on, and no other mount lies below the folder (a mount never moves).
    [[nodiscard]] bool trashTakes(const std::string& shownPath) const;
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
    struct RecordedLevel;
    bool enterRecordedLevel(std::vector<std::unique_ptr<RecordedLevel>>& levels,
                            const std::string& name);
    void recordCandidate(const std::string& subDestination);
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
    enum class Guard { Go, Skip, Stop, Recorded };
    Guard guardItem(const std::string& source, const std::string& destination);
    struct GuardCount {
        std::int64_t folders = 0;  // folders that would go, with all below them
        std::int64_t files = 0;    // files in them
        std::int64_t mirrored = 0; // folders in the item's destination
        std::int64_t untold = 0;   // lines, questions and fatal ends the walk kept to itself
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
    RunOptions m_options;
    bool m_inRun = false;
    // The guard's count: a dry walk that reports nothing, asks nothing and only counts.
    bool m_quiet = false;
    GuardCount m_guardCount;
    // What the count found superfluous, in the walk's order (Windows paths); past
    // m_recordLimit it keeps no more and the cleaning walks the whole mirror.
    std::size_t m_recordLimit = 100000;
    std::vector<std::string> m_recorded;
    bool m_recordedWhole = true;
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
