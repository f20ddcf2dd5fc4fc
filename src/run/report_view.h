#pragma once
#include <cstddef>
#include <deque>
#include <string>

class QPlainTextEdit;

namespace run {

// The report window's rows: the memo shows the last 100 rows of all lines reported, a wrapped
// line counting with each of its rows, so the oldest row goes first. Lines are kept here and
// put into the memo in one go when it is brought up to date; the memo's own layout decides
// where a line wraps.
class ReportView {
  public:
    static constexpr int MaxRows = 100;

    explicit ReportView(QPlainTextEdit* memo) : m_memo(memo) {}

    void add(const std::string& line);
    // Brings the memo up to date when lines were added since the last time.
    void sync();
    void markDirty() { m_dirty = true; }
    [[nodiscard]] bool dirty() const { return m_dirty; }
    // The rows the memo shows now (after sync).
    [[nodiscard]] int rowCount() const;

  private:
    QPlainTextEdit* m_memo;
    std::deque<std::string> m_lines; // never more than MaxRows: each line is at least one row
    bool m_dirty = false;
};

} // namespace run
