#pragma once
#include <string>

namespace platform {
class DialogService;
}

namespace run {

// The report volume chosen by the user.
enum class Volume { None, Normal, Extended };

// What the run window's buttons show: Running (Run disabled, Cancel hidden), Completed (Run
// disabled, "Close" shown, enabled and focused), Stopped (Run disabled, "Cancel" shown).
enum class ButtonState { Running, Completed, Stopped };

enum class WindowResult { Ok, Cancel };

// Whoever shows a run: the run window, the console runner or a test. The engine asks nothing
// else of its surroundings; every box goes through dialogs().
class RunHost {
  public:
    virtual ~RunHost() = default;

    virtual platform::DialogService& dialogs() = 0;
    // Adds one line at the end of the report window (the window keeps its last rows).
    virtual void addReportLine(const std::string& text) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    // Lets the window handle waiting input (repaints, clicks, keys). Called per listed entry,
    // so it must be cheap when nothing waits.
    virtual void handleWaitingInput() = 0;
    // Whether Escape is held down at this moment (the emergency stop).
    [[nodiscard]] virtual bool escapeHeld() = 0;
    // The emergency-stop question; the default asks with a warning box.
    [[nodiscard]] virtual bool confirmEmergencyStop(const std::string& question);
    // The emergency-stop question was answered: a key still held must be pressed afresh.
    virtual void escapeConsumed() {}

    [[nodiscard]] virtual Volume volume() const = 0;
    [[nodiscard]] virtual bool logTicked() const = 0;
    virtual void untickLog() = 0;

    virtual void setButtons(ButtonState state) = 0;
    // Selects line j (0-based) of the source and destination lists.
    virtual void selectLine(int j) = 0;
    // Ends the modal window with a result; takes effect when control returns to the window.
    virtual void endWindow(WindowResult result) = 0;
    // Closes the main window, whose close sequence ends the program.
    virtual void closeMainWindow() = 0;
};

} // namespace run
