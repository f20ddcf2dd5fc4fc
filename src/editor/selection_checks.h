#pragma once
#include "editor_view.h"

namespace editor {

// The editor's three checks of its selection and Check All. Each fills one result label and
// only reports: a failed check leaves its label as it was. The status text is cleared before
// each check ends.
class SelectionChecks {
  public:
    SelectionChecks(EditorView& view, platform::DialogService& dialogs)
        : m_view(view), m_dialogs(dialogs) {}

    void checkselsizeBClick();
    void CheckDirCountBClick();
    void CheckactfreesizeBClick();
    void CheckAllBClick();

  private:
    EditorView& m_view;
    platform::DialogService& m_dialogs;
};

} // namespace editor
