#pragma once
#include <optional>
#include <string>

namespace platform {

// The icon kind of a message box.
enum class MsgKind { None, Error, Warning, Confirmation, Information };

// Every message box, input box and file dialog of the program goes through this interface:
// the windows use the Qt implementation, tests a scripted one that records what was shown.
class DialogService {
  public:
    virtual ~DialogService() = default;

    // A box with one OK button. MsgKind::None is the plain message.
    virtual void message(MsgKind kind, const std::string& text) = 0;
    // A box with Yes and No; closing it without a button counts as No.
    [[nodiscard]] virtual bool askYesNo(MsgKind kind, const std::string& text) = 0;
    // A box with Yes and No whose default is No: Enter, Escape and closing the box all answer
    // No, so that only a deliberate Yes goes on (a question before something is lost for good).
    [[nodiscard]] virtual bool askYesNoDefaultNo(MsgKind kind, const std::string& text) {
        return askYesNo(kind, text);
    }
    // The text-input box; nothing when cancelled.
    [[nodiscard]] virtual std::optional<std::string>
    inputBox(const std::string& title, const std::string& prompt, const std::string& initial) = 0;
    // The file-open dialog. filter: "Description|*.ext|All|*.*" pairs. The folder and the answer
    // are Windows paths; nothing when cancelled.
    [[nodiscard]] virtual std::optional<std::string> openFile(const std::string& title,
                                                              const std::string& filter,
                                                              const std::string& initialFolder) = 0;

    // The folder dialog, for host folders (a drive letter's folder is one): initialFolder and
    // the answer are absolute host paths; nothing when cancelled.
    [[nodiscard]] virtual std::optional<std::string>
    chooseFolder(const std::string& title, const std::string& initialFolder) = 0;

    void plain(const std::string& text) { message(MsgKind::None, text); }
};

} // namespace platform
