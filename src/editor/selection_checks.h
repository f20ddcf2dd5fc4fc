#pragma once
#include "editor_view.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

namespace editor {

// The editor's three checks of its selection and Check All. Each fills one result label and
// only reports: a failed check leaves its label as it was. While the size check and the count
// walk their folders, the status text tells how many they have gone through, at most once per
// interval. The status text is cleared before each check ends.
class SelectionChecks {
  public:
    SelectionChecks(EditorView& view, platform::DialogService& dialogs)
        : m_view(view), m_dialogs(dialogs) {}

    void checkselsizeBClick();
    void CheckDirCountBClick();
    void CheckactfreesizeBClick();
    void CheckAllBClick();

    // How often the status text changes during a walk at most.
    void setStatusInterval(std::chrono::milliseconds interval) { m_statusInterval = interval; }

  private:
    // The status text of a walk: its heading and the folders gone through so far (throttled).
    void walkStatus(const char* heading, std::int64_t folders, const char* unit);

    EditorView& m_view;
    platform::DialogService& m_dialogs;
    std::chrono::milliseconds m_statusInterval{100};
    std::int64_t m_statusShownMs = INT64_MIN / 2;
};

} // namespace editor
