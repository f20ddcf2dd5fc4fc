#pragma once
#include "platform/file_system.h"
#include "run_host.h"
#include "run_log.h"

namespace platform {
class FolderHandle;
class ReadAhead;
} // namespace platform

#include <QDateTime>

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

// How a run reports and what it may do; the window changes volume and log while a run goes on,
// taking effect from the next line.
struct RunOptions {
    Volume volume = Volume::Normal;
    bool log = true; // report lines also go to the run log
    // A dry run does everything a run does but create or remove a folder: it reports each
    // folder it would create, and each it would remove with what would go with it.
    bool dryRun = false;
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

    void report(const std::string& text, int level);
    // Whether a detail line (level 0) would be shown now: the walks build the ones they write
    // for every folder only then.
    [[nodiscard]] bool reportsDetail() const;
    void addlnlog(const std::string& text, const std::string& logPath);
    void processnoodstop();
    void copyltor(std::string source, const std::string& destination);
    void deletesupr(const std::string& source, std::string destination);

    void setOptions(const RunOptions& options) { m_options = options; }
    [[nodiscard]] const RunOptions& options() const { return m_options; }

    // The log file path as it is now: TSettings.loglocation + "\Veklogtmp.txt".
    static std::string logPath();

    // Folders of the last run that could not be read (listed, or told apart from nothing):
    // each was reported, and the run went on without them.
    [[nodiscard]] std::int32_t unreadableFolders() const { return m_unreadable; }
    // Whether the last run gave up its log (the log failed and the user went on without it);
    // options().log is then false.
    [[nodiscard]] bool logGivenUp() const { return m_logGivenUp; }

  private:
    // The steps of run().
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
    [[nodiscard]] bool removeFolderTree(const platform::FolderHandle& parent,
                                        const std::string& name, const std::string& shownPath);

    void copyItem(std::string source, const std::string& destination);
    bool copyFolder(const std::string& source, const std::string& destination,
                    const platform::FolderHandle& src, CopyDestination& dst, bool freshDestination);
    void copyChild(const platform::FolderHandle& src, const platform::FolderHandle& dst,
                   const std::string& name, const std::string& subSource,
                   const std::string& subDestination, const platform::AttrResult& subAttr,
                   bool created);
    platform::AttrResult destinationChild(const platform::FolderHandle& dst,
                                          const std::string& name,
                                          const std::string& subDestination);
    void reportDestinationLink(const std::string& subDestination);
    void cleanFolder(const std::string& source, const std::string& destination, CleaningSource& src,
                     const platform::FolderHandle& dst);
    void cleanChild(CleaningSource& src, const platform::FolderHandle& dst, const std::string& name,
                    const std::string& subSource, const std::string& subDestination);
    // A source item or folder that is not there: the box, the report line, the run stops.
    void sourceGone(const std::string& source);
    void endSummary();
    // The end summary of a run that ends before its last item: EndedEarly, or Stopped after an
    // emergency stop.
    RunOutcome endEarly();
    bool refuseNesting(const std::vector<std::string>& sources,
                       const std::vector<std::string>& destinations);
    bool refuseLinksOnTheWay(const std::vector<std::string>& destinations);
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
    RunOptions m_options;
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
