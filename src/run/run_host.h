#pragma once
#include <cstdint>
#include <string>

namespace platform {
class DialogService;
}

namespace run {

// What a run tells its host as it goes, for a window that shows it at once. Everything else
// the window shows of a run (the buttons at its end, Auto close, closing the window) it decides
// from the run's outcome.
enum class RunEvent {
    Started,     // the checks passed and the items begin (Run disabled, Cancel hidden)
    ItemStarted, // item j begins (its line selected in both lists)
    Stopped,     // the emergency stop was answered Yes (Cancel shown, while the run winds down)
    LogGivenUp,  // the run log failed and the user goes on without it (Log File unticked)
};

// How far a run is, told to its host as the copy walk goes through the source folders.
struct RunProgress {
    std::int64_t done = 0;      // source folders the copy has gone through, all items so far
    std::int64_t expected = -1; // the same count at the previous run; -1 while none is known
    std::int32_t added = 0;     // folders created (would be created, in a preview)
    std::int32_t removed = 0;   // folders removed or moved to the trash (would be, in a preview)
    std::int64_t elapsedMs = 0; // since the run started
    bool preview = false;       // a dry run: nothing is created or removed
    bool finished = false;      // the run's last report: the walk is over
};

// Whoever shows a run: the run window, the console runner or a test. The engine asks nothing
// else of its surroundings; every box goes through dialogs().
class RunHost {
  public:
    virtual ~RunHost() = default;

    virtual platform::DialogService& dialogs() = 0;
    // Adds one line at the end of the report window (the window keeps its last rows).
    virtual void addReportLine(const std::string& text) = 0;
    virtual void setStatusText(const std::string&) {}
    // Lets the window handle waiting input (repaints, clicks, keys). Called per listed entry,
    // so it must be cheap when nothing waits.
    virtual void handleWaitingInput() = 0;
    // Called at every polling point of a run: whether the user stops it now. While a run is in
    // progress (runwide.running), the stop key being down (Escape held, a stop signal) asks
    // question in a warning box, Yes and No, and the answer is returned; a key still held
    // must then be pressed afresh. Outside a run (after an emergency stop) the host answers
    // false and does what the key does there: the run window closes once the run returns.
    [[nodiscard]] virtual bool stopAsked(const std::string& question) = 0;
    // j is the item's index for ItemStarted, else -1.
    virtual void runEvent(RunEvent, int /*j*/) {}
    // Progress of the run; told often (per folder), so it must be cheap: a host shows it at
    // its own pace. The last report of a run has finished set.
    virtual void progress(const RunProgress&) {}
};

} // namespace run
