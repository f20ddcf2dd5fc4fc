#pragma once
#include "check_walk.h"
#include "editor_view.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace editor {

// The editor's three checks of its selection and Check All. Each fills one result label and
// only reports: a failed or stopped check leaves its label as it was.
//
// The size check and the count walk their folders off the window's thread, one listed entry at
// a time (CheckWalk), so that the window answers throughout; the boxes they show come between
// two walks, on the window's thread. While they walk, the status text tells how many folders
// they have gone through, at most once per interval, and the button of the running check reads
// Stop: pressing it again, or stop() (Esc), ends the check and any check Check All would still
// run. The status text is cleared before each check ends. One check runs at a time.
class SelectionChecks {
  public:
    SelectionChecks(EditorView& view, platform::DialogService& dialogs);
    // A running walk is stopped and waited for.
    ~SelectionChecks();
    SelectionChecks(const SelectionChecks&) = delete;
    SelectionChecks& operator=(const SelectionChecks&) = delete;

    // Each starts its check, or stops it when it is the one running.
    void checkselsizeBClick();
    void CheckDirCountBClick();
    void CheckactfreesizeBClick();
    void CheckAllBClick();

    [[nodiscard]] bool running() const { return m_button.has_value(); }
    // Asks the running check to stop; it ends as soon as its walk has seen the request.
    void stop();
    // Stops the running check and waits for its walk (the editor is closing): nothing more is
    // shown, and the check buttons are as they were.
    void cancel();

    // How often the status text changes during a walk at most.
    void setStatusInterval(std::chrono::milliseconds interval);

  private:
    enum class Check { Size, Count, Free };

    void press(CheckButton button, std::deque<Check> plan);
    void nextCheck();
    void beginWalks(Check check);
    void nextEntry();
    void walkEnded(std::uint64_t number);
    // The walking check handles what its walk found; false when the check ends here.
    bool sizeFindings(const std::string& entry, const EntryFindings& found);
    bool countFindings(const std::string& entry, const EntryFindings& found);
    // The current check has ended (done, failed or stopped): the status text is cleared.
    void checkEnded();
    void freeSize();
    void showProgress();

    EditorView& m_view;
    platform::DialogService& m_dialogs;
    std::optional<CheckButton> m_button; // the button of the running check (reading Stop)
    std::deque<Check> m_plan;            // the checks still to run after the current one
    Check m_check = Check::Size;         // the current one, while running
    bool m_stopping = false;

    // The walking check's state: the entries as they were when it began, the next one to walk,
    // its sum or count so far and the folders entered by the walks of earlier entries.
    std::vector<std::string> m_entries;
    std::size_t m_next = 0;
    std::int64_t m_total = 0;
    std::int64_t m_walked = 0;
    std::unique_ptr<CheckWalk> m_walk;
    std::uint64_t m_walkNumber = 0;
    std::string m_shownProgress;

    // The window's thread hears of a walk's end through this object's event queue; a walk that
    // ended after the check was cancelled is not heard of.
    QObject m_context;
    QTimer m_progress;
};

} // namespace editor
