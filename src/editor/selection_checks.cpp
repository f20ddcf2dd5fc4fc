#include "selection_checks.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

#include <QMetaObject>

#include <algorithm>

namespace editor {

namespace {

bool isLetterAZ(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The folder a walk could not read and why, told after the box's own text.
std::string unreadableDetail(const toolkit::WalkReport& walk) {
    return "\n\nCannot read " + walk.unreadable + ": " + platform::winErrorText(walk.error);
}

} // namespace

SelectionChecks::SelectionChecks(EditorView& view, platform::DialogService& dialogs)
    : m_view(view), m_dialogs(dialogs) {
    m_progress.setInterval(std::chrono::milliseconds(100));
    QObject::connect(&m_progress, &QTimer::timeout, &m_context, [this] { showProgress(); });
}

SelectionChecks::~SelectionChecks() {
    m_plan.clear();
    m_walk.reset(); // stops and joins
}

void SelectionChecks::setStatusInterval(std::chrono::milliseconds interval) {
    m_progress.setInterval(interval);
}

// ---- starting and stopping ------------------------------------------------------------------

void SelectionChecks::checkselsizeBClick() {
    press(CheckButton::checkselsizeB, {Check::Size});
}

void SelectionChecks::CheckDirCountBClick() {
    press(CheckButton::CheckDirCountB, {Check::Count});
}

void SelectionChecks::CheckactfreesizeBClick() {
    press(CheckButton::CheckactfreesizeB, {Check::Free});
}

// Runs the selected-size check, then the directory count, then the free-size check, each to its
// own end: a failure of one does not keep the next from running; a stop ends them all.
void SelectionChecks::CheckAllBClick() {
    press(CheckButton::CheckAllB, {Check::Size, Check::Count, Check::Free});
}

void SelectionChecks::press(CheckButton button, std::deque<Check> plan) {
    if (m_button) {
        // One check at a time: its own button stops it, the others wait (they are disabled).
        if (*m_button == button)
            stop();
        return;
    }
    m_button = button;
    m_stopping = false;
    m_plan = std::move(plan);
    m_view.showCheckRunning(button);
    nextCheck();
}

void SelectionChecks::stop() {
    if (!m_button)
        return;
    m_stopping = true;
    m_plan.clear();
    if (m_walk)
        m_walk->stop(); // the check ends when the walk has seen it (walkEnded)
}

void SelectionChecks::cancel() {
    if (!m_button)
        return;
    m_plan.clear();
    ++m_walkNumber; // a walk that ends from now on is not heard of
    m_walk.reset();
    m_progress.stop();
    m_view.setStatus({});
    m_button.reset();
    m_view.showCheckRunning(std::nullopt);
}

void SelectionChecks::nextCheck() {
    if (m_plan.empty()) {
        m_button.reset();
        m_view.showCheckRunning(std::nullopt);
        return;
    }
    m_check = m_plan.front();
    m_plan.pop_front();
    if (m_check == Check::Free)
        freeSize();
    else
        beginWalks(m_check);
}

void SelectionChecks::checkEnded() {
    m_progress.stop();
    m_walk.reset();
    m_view.setStatus({});
    if (m_stopping)
        m_plan.clear();
    nextCheck();
}

// ---- the walking checks ---------------------------------------------------------------------

void SelectionChecks::beginWalks(Check check) {
    m_view.setStatus(check == Check::Size ? "Checking selected size... please wait!"
                                          : "Counting folders... please wait!");
    m_shownProgress.clear();
    m_entries.clear();
    for (int i = 0; i < m_view.itemCount(); ++i)
        m_entries.push_back(m_view.itemAt(i));
    m_next = 0;
    m_total = 0;
    m_walked = 0;
    m_progress.start(); // the first text stays for one interval
    nextEntry();
}

void SelectionChecks::nextEntry() {
    if (!m_button)
        return; // cancelled while a box of this check was open
    if (m_stopping) {
        checkEnded();
        return;
    }
    if (m_next >= m_entries.size()) {
        if (m_check == Check::Size)
            m_view.setCheckText(CheckLabel::selsizeL,
                                toolkit::groupdigits(std::to_string(m_total)) + " bytes");
        else
            m_view.setCheckText(CheckLabel::DirCountL,
                                std::to_string(static_cast<std::int32_t>(m_total)));
        checkEnded();
        return;
    }
    const std::uint64_t number = ++m_walkNumber;
    QObject* context = &m_context;
    m_walk = std::make_unique<CheckWalk>(m_check == Check::Size ? WalkKind::Size : WalkKind::Count,
                                         m_entries[m_next], [this, context, number] {
                                             // On the walk's thread: only a call handed to the
                                             // window's thread.
                                             QMetaObject::invokeMethod(
                                                 context, [this, number] { walkEnded(number); },
                                                 Qt::QueuedConnection);
                                         });
}

void SelectionChecks::walkEnded(std::uint64_t number) {
    if (!m_walk || number != m_walkNumber)
        return;
    m_walk->join();
    const EntryFindings found = m_walk->findings();
    m_walked += m_walk->entered();
    m_walk.reset();
    const std::string entry = m_entries[m_next++];
    if (m_stopping || found.walk.stopped) {
        m_stopping = true;
        checkEnded();
        return;
    }
    const bool goOn =
        m_check == Check::Size ? sizeFindings(entry, found) : countFindings(entry, found);
    if (goOn)
        nextEntry();
    else
        checkEnded();
}

bool SelectionChecks::sizeFindings(const std::string& entry, const EntryFindings& found) {
    if (!found.exists) {
        toolkit::errormsg(m_dialogs, "Item " + entry + " does not exist! Please check.");
        return true;
    }
    if (found.kind == 'd') {
        if (!found.walk.unreadable.empty()) {
            toolkit::errormsg(m_dialogs, "Unable to detect size of item " + entry +
                                             ". Use explorer!" + unreadableDetail(found.walk));
            return false;
        }
        m_total += found.value;
    } else if (found.kind == 'f') {
        if (found.value < 0) {
            toolkit::errormsg(m_dialogs, "FATAL ERROR: Unable to detect size of item " + entry +
                                             ". Use explorer!");
            return false;
        }
        m_total += found.value;
    }
    return true;
}

bool SelectionChecks::countFindings(const std::string& entry, const EntryFindings& found) {
    if (found.kind != 'd') {
        toolkit::errormsg(m_dialogs,
                          "FATAL ERROR: item " + entry + " is not a valid folder! Please correct.");
        return false;
    }
    if (!found.walk.unreadable.empty()) {
        toolkit::errormsg(m_dialogs, "Unable to count the folders of item " + entry +
                                         ". Use explorer!" + unreadableDetail(found.walk));
        return false;
    }
    m_total += found.value;
    return true;
}

// The status text of a walk: its heading and the folders gone through so far. The count's
// listed folders are entered but not counted.
void SelectionChecks::showProgress() {
    if (!m_walk)
        return;
    const std::int64_t entered = m_walk->entered();
    std::string text;
    if (m_check == Check::Size) {
        const std::int64_t folders = m_walked + entered;
        text = "Checking selected size... " + toolkit::groupdigits(std::to_string(folders)) +
               (folders == 1 ? " folder" : " folders");
    } else {
        const std::int64_t counted = m_total + std::max<std::int64_t>(entered - 1, 0);
        text = "Counting folders... " + toolkit::groupdigits(std::to_string(counted));
    }
    if (text == m_shownProgress)
        return;
    m_shownProgress = text;
    m_view.setStatus(text);
}

// ---- the free size --------------------------------------------------------------------------

void SelectionChecks::freeSize() {
    m_view.setStatus("Checking free size... please wait!");
    const std::string text = m_view.text(Field::destdriveC);
    const std::string chosen = text == stored::DefaultDestination ? TSettings.defaultdest : text;
    if (text.empty()) {
        m_dialogs.plain("Select destination drive first and make it ready!");
        checkEnded();
        return;
    }
    // No letter to take (an empty default destination, or a text that starts otherwise) is
    // reported as a drive that is not ready, without reading past the text.
    std::int64_t free = -1;
    if (!chosen.empty() && isLetterAZ(chosen[0]))
        free = platform::freeBytes(std::string(1, chosen[0]) + ":\\");
    if (free == -1) {
        toolkit::errormsg(m_dialogs, "Chosen destination drive invalid or not ready!");
        checkEnded();
        return;
    }
    m_view.setCheckText(CheckLabel::actfreesizeL,
                        toolkit::groupdigits(std::to_string(free)) + " bytes");
    checkEnded();
}

} // namespace editor
