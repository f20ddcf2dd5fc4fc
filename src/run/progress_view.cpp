#include "progress_view.h"

#include "toolkit/myfiletools.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace run {

namespace {

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string grouped(std::int64_t n) {
    return toolkit::groupdigits(std::to_string(n));
}

std::string clockText(std::int64_t ms) {
    const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

int barValue(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

} // namespace

std::string progressText(const RunProgress& p) {
    std::string text;
    if (p.done >= 0) {
        text = "Folders: " + grouped(p.done);
        if (p.expected >= p.done) // a count the tree has outgrown tells nothing
            text += " of " + grouped(p.expected);
        text += "   ";
    }
    const char* would = p.preview ? "would be " : "";
    text +=
        grouped(p.added) + " " + would + "added, " + grouped(p.removed) + " " + would + "removed";
    text += "   Elapsed: " + clockText(p.elapsedMs);
    return text;
}

ProgressView::ProgressView(QProgressBar* bar, QLabel* label) : m_bar(bar), m_label(label) {
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setTextVisible(false); // no run yet: no share to tell
}

void ProgressView::start(bool preview) {
    m_last = RunProgress{};
    m_last.preview = preview;
    m_running = true;
    m_reported = false;
    m_startMs = steadyMs();
    m_shownMs = m_startMs;
    m_bar->setTextVisible(true);
    show(m_last);
}

void ProgressView::update(const RunProgress& progress) {
    m_last = progress;
    m_reported = true;
    const std::int64_t now = steadyMs();
    if (!progress.finished && now - m_shownMs < m_interval.count())
        return;
    m_shownMs = now;
    show(progress);
}

void ProgressView::tick() {
    if (!m_running)
        return;
    const std::int64_t now = steadyMs();
    if (now - m_shownMs < m_interval.count())
        return;
    m_shownMs = now;
    RunProgress progress = m_last;
    progress.elapsedMs = std::max(progress.elapsedMs, now - m_startMs);
    show(progress);
}

void ProgressView::finish(std::int32_t added, std::int32_t removed, bool completed) {
    if (m_running) { // the run's own last report did not come: the window's figures close it
        RunProgress last = m_last;
        if (!m_reported)
            last.done = -1; // the walk told nothing: no count of folders to show
        last.added = std::max(last.added, added);
        last.removed = std::max(last.removed, removed);
        last.elapsedMs = std::max(last.elapsedMs, elapsedMs());
        last.finished = true;
        m_last = last;
        show(last);
    }
    // An early end with no count known shows no share of anything done.
    if (!completed && m_last.expected < 0) {
        m_bar->setRange(0, 1);
        m_bar->setValue(0);
    }
}

std::int64_t ProgressView::elapsedMs() const {
    return steadyMs() - m_startMs;
}

void ProgressView::show(const RunProgress& p) {
    if (p.finished)
        m_running = false;
    // No count known, or a tree grown past the count it had: busy, rather than a full bar
    // that tells the run is nearly done.
    if (!p.finished && (p.expected < 0 || p.done > p.expected)) {
        m_bar->setRange(0, 0);
    } else {
        // A finished walk is its own count.
        const std::int64_t maximum = p.expected < 0 ? p.done : std::max(p.expected, p.done);
        if (maximum <= 0) {
            m_bar->setRange(0, 1);
            m_bar->setValue(p.finished ? 1 : 0);
        } else {
            m_bar->setRange(0, barValue(maximum));
            m_bar->setValue(barValue(p.done));
        }
    }
    // A screen reader hears the line itself: it is the label's name as well as its text.
    const QString text = ui::q(progressText(p));
    m_label->setText(text);
    m_label->setAccessibleName(text);
}

} // namespace run
