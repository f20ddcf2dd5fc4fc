#pragma once
#include "platform/dialog_service.h"

#include <memory>
#include <string>

class QMessageBox;
class QString;
class QWidget;

namespace ui {

// The dialog service of the windows: QMessageBox, QInputDialog and QFileDialog, each shown
// modally over the active window. File dialog answers are Windows paths; a host path that no
// drive holds is answered as a cancel.
class QtDialogService : public platform::DialogService {
  public:
    void message(platform::MsgKind kind, const std::string& text) override;
    bool askYesNo(platform::MsgKind kind, const std::string& text) override;
    bool askYesNoDefaultNo(platform::MsgKind kind, const std::string& text) override;
    std::optional<std::string> inputBox(const std::string& title, const std::string& prompt,
                                        const std::string& initial) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& initialFolder) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& initialFolder) override;
};

// The box that message (OK) and askYesNo (Yes and No) show, made but not yet shown: the kind's
// icon and title, and the whole text, never cut off: a long path wraps where it must on the
// screen (label "textL"), while the text itself holds no break the caller did not put there.
std::unique_ptr<QMessageBox> messageBoxOf(platform::MsgKind kind, const std::string& text,
                                          bool yesNo);

// "Projects|*.vek|All|*.*" in Qt's form: "Projects (*.vek);;All (*)". Patterns in one entry
// may be joined by ";"; "*.*" matches every name, as it does on Windows. A description that
// already ends with its patterns in brackets ("Projects (*.vek)") shows them once.
std::string qtFileFilter(const std::string& windowsFilter);

} // namespace ui
