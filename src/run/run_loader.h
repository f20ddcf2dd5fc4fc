#pragma once
#include <functional>
#include <string>

namespace platform {
class DialogService;
}
namespace ui {
class EscapeKeyState;
}
class TRunF;

// How the main window hands a run to the run window, and what the run window needs back from
// the main window. The main window fills the callbacks; tests fill them with recorders.
namespace run {

struct MainWindowLink {
    platform::DialogService* dialogs = nullptr;
    std::function<void()> showMain;  // show the main window
    std::function<void()> hideMain;  // hide the main window
    std::function<void()> closeMain; // close the main window (its close sequence ends the program)
    std::function<void()> helpContents; // Help > Contents
    std::function<void()> viewLog;      // Log file > View
    // The application's Escape key state; when empty the run window installs its own.
    ui::EscapeKeyState* escapeKeys = nullptr;
    // Called with the run window once it is filled, before it is shown (tests drive it here).
    std::function<void(TRunF&)> beforeShow;
};

// Loads a project file into a new run window and shows it modally; returns when it has closed.
// Refusals (missing file, no project, an item without a usable destination) are error boxes.
void openrunform(MainWindowLink& link, const std::string& projectPath);

// Shows the paste run window: caption "Running from Explorer...", one source and one target,
// "pasting from explorer" as its project label. Answers whether a run completed.
bool openpasterun(MainWindowLink& link, const std::string& source, const std::string& target);

} // namespace run
