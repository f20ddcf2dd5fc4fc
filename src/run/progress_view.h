#pragma once
#include "run_host.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;

namespace run {

// The line under the progress bar: folders done (out of those expected, when known; none when
// done is -1), folders added and removed, and the elapsed time as h:mm:ss.
std::string progressText(const RunProgress& progress);

// The progress under the report: a bar of the source folders done out of those expected,
// indeterminate while no count is known, and the line of progressText. A run reports per
// folder; the widgets change at most once per interval, and a run's last report at once. The
// bar never runs past its end: a tree that grew since the count raises the maximum.
class ProgressView {
  public:
    ProgressView(QProgressBar* bar, QLabel* label);

    // A run (or a preview) begins: no count known yet, nothing done, no time gone.
    void start(bool preview);
    void update(const RunProgress& progress);
    // The elapsed time from the clock, between reports (the cleaning reports none).
    void tick();
    // The run has returned with its counts of folders added and removed: what was last
    // reported stays, as the final state, when no report with finished set came. A run that
    // did not complete without a known count leaves the bar empty rather than full.
    void finish(std::int32_t added, std::int32_t removed, bool completed);
    [[nodiscard]] bool running() const { return m_running; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

  private:
    void show(const RunProgress& progress);
    [[nodiscard]] std::int64_t elapsedMs() const;

    QProgressBar* m_bar;
    QLabel* m_label;
    RunProgress m_last;
    bool m_running = false;
    bool m_reported = false; // the run in progress has told its progress at least once
    std::int64_t m_startMs = 0;
    std::int64_t m_shownMs = INT64_MIN / 2; // the first report shows at once
    std::chrono::milliseconds m_interval{100};
};

} // namespace run
