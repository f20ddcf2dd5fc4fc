#pragma once
#include "folder_tree_port.h"
#include "platform/win_error.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {
class DialogService;
}
class TprojecteditF;

namespace editor {

// The editor's texts that the logic reads and writes.
enum class Field { AddfnE, destdriveC, destkindC, projnameE, filterCB };
// The result labels of the three checks.
enum class CheckLabel { selsizeL, DirCountL, actfreesizeL };
// The buttons of the checks.
enum class CheckButton { checkselsizeB, CheckDirCountB, CheckactfreesizeB, CheckAllB };

// What the editor's logic needs from its window.
class EditorView {
  public:
    virtual ~EditorView() = default;

    [[nodiscard]] virtual std::string text(Field field) const = 0;
    virtual void setText(Field field, const std::string& text) = 0;

    // The item list (fdlistLB), in its order.
    [[nodiscard]] virtual int itemCount() const = 0;
    [[nodiscard]] virtual std::string itemAt(int index) const = 0;
    virtual void appendItem(const std::string& text) = 0;
    virtual void deleteItem(int index) = 0;
    // -1 when no entry is selected.
    [[nodiscard]] virtual int selectedItem() const = 0;

    [[nodiscard]] virtual std::string checkText(CheckLabel label) const = 0;
    virtual void setCheckText(CheckLabel label, const std::string& text) = 0;
    // An empty text clears the status bar.
    virtual void setStatus(const std::string& text) = 0;
    // While a check runs, its button reads Stop and the other check buttons cannot be pressed;
    // none: every check button as it was.
    virtual void showCheckRunning(std::optional<CheckButton> running) = 0;
    virtual void setCaption(const std::string& text) = 0;
    // Gives the field the keyboard focus (the item list's field: AddfnE).
    virtual void focusField(Field field) = 0;
    // Closes the window with OK or Cancel.
    virtual void closeEditor(bool ok) = 0;
    [[nodiscard]] virtual bool isMinimised() const = 0;

    // The hidden directory list (dlb1) and the file list it feeds.
    [[nodiscard]] virtual std::string dlbDirectory() const = 0;
    [[nodiscard]] virtual platform::WinError setDlbDirectory(const std::string& folder) = 0;
    // Whether the hidden list listed the folders of its folder to the end, or why not.
    [[nodiscard]] virtual platform::WinError dlbListingError() const = 0;
    // The invisible filter box's Filter ("description|mask").
    virtual void setFileFilter(const std::string& filter) = 0;
    // The full path of the file selected in the file list; empty when none.
    [[nodiscard]] virtual std::string selectedFile() const = 0;
};

// What the editor is handed by the main window.
struct EditorDeps {
    platform::DialogService* dialogs = nullptr;
    // additem on the edit history, then on the run history.
    std::function<void(const std::string& path)> addToHistories;
    // The run loader: loads the project into a run window, shows it, returns when it closed.
    std::function<void(const std::string& path)> openrunform;
    std::function<void()> helpContents; // Help > Contents of the main window
    std::function<void()> showMain;
    std::function<void()> hideMain;
    FolderTreeFactory folderTree;
    // Called with the filled window right before it is shown (tests drive it here).
    std::function<void(TprojecteditF&)> beforeShow;
};

} // namespace editor
