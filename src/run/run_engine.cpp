#include "run_engine.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "run_state.h"
#include "run_texts.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "toolkit/myfiletools.h"

#include <cctype>

namespace run {

using platform::MsgKind;

bool RunHost::confirmEmergencyStop(const std::string& question) {
    return dialogs().askYesNo(MsgKind::Warning, question);
}

std::string RunEngine::logPath() {
    return TSettings.loglocation + "\\" + "Veklogtmp.txt";
}

RunOutcome RunEngine::run(const std::string& path, const std::vector<std::string>& sources,
                          const std::vector<std::string>& destinations) {
    // 1. Every source must be there; a file passes here and is refused per item below.
    for (const auto& line : sources) {
        if (toolkit::itemkind(line) == 'n') {
            const std::string text = "ERROR: " + line + " does not exist! Please check.";
            report(text, 1);
            toolkit::errormsg(m_host.dialogs(), text);
            return RunOutcome::SourceMissing;
        }
    }
    runwide.stoprequested = false;

    // 3. A project run reads its destination again and checks the allowed drive.
    m_destkind.clear();
    if (!runwide.pastemode) {
        stored::ProjectFile project;
        const auto error = stored::ProjectFile::read(path, project);
        if (!platform::succeeded(error)) {
            toolkit::errormsg(m_host.dialogs(), platform::winErrorText(error));
            return RunOutcome::ProjectUnreadable;
        }
        const std::string d = effectiveDestdrive(project.destdrive(), TSettings.defaultdest);
        // An empty destination would make every destination path relative to the current
        // drive's root; such a project is refused before anything is made.
        if (d.size() < 2 || !std::isalpha(static_cast<unsigned char>(d[0])) || d[1] != ':') {
            const std::string text = "FATAL ERROR: No usable destination drive in project " + path +
                                     "! Please check the project and the default destination.";
            report(text, 1);
            toolkit::errormsg(m_host.dialogs(), text);
            runwide.running = false;
            m_host.setButtons(ButtonState::Stopped);
            return RunOutcome::Refused;
        }
        std::string allowed = TSettings.alloweddrive;
        for (auto& ch : allowed)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const char c = d[0];
        const std::string lowered(1,
                                  static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (lowered != allowed && allowed != "all") {
            toolkit::errormsg(m_host.dialogs(), "Forbidden to write to drive " + std::string(1, c) +
                                                    " ! Please check options.");
            m_host.setButtons(ButtonState::Stopped);
            m_host.endWindow(WindowResult::Cancel);
            return RunOutcome::Forbidden;
        }
        m_destkind = project.destkind();
    }

    // A destination inside its own source would be copied into itself without end; a source
    // inside its own destination would be cleaned away. Both are refused before anything is made.
    if (refuseNesting(sources, destinations))
        return RunOutcome::Refused;

    m_start = QDateTime::currentDateTime();
    m_host.setStatusText(
        "Working, please be patient... (Use \"ESC\" or \"CTRL+ALT+DEL\" and \"end task\" as "
        "eventual emergency stop)");
    report("Start time: " + dateTimeText(m_start), 1);
    report("Project: " + path, 1);

    runwide.running = true;
    m_host.setButtons(ButtonState::Running);

    if (!sources.empty()) {
        runwide.foldersremoved = 0;
        runwide.foldersadded = 0;
        for (std::size_t j = 0; j < sources.size(); ++j) {
            if (runwide.stoprequested)
                return endEarly(), RunOutcome::EndedEarly;
            const std::string& s = sources[j];
            const std::string t = j < destinations.size() ? destinations[j] : std::string();
            if (runwide.pastemode)
                report("FROM: " + s + " TO: " + t, 1);
            else
                report("WORKING ON ITEM " + s + " FROM VEK-PROJECT...", 1);
            m_host.selectLine(static_cast<int>(j));

            if (toolkit::itemkind(s) != 'd') {
                const std::string text =
                    "FATAL ERROR: " + s + " does not exist! Re-edit project file";
                report(text, 1);
                toolkit::errormsg(m_host.dialogs(), text);
                return endEarly(), RunOutcome::EndedEarly;
            }
            if (!toolkit::makefolderpath(t)) {
                report("FATAL ERROR: Unable to create directory " + t, 1);
                return endEarly(), RunOutcome::EndedEarly;
            }
            if (!runwide.pastemode) {
                if (m_destkind != "CDR") {
                    report("Start removing old folders in destination...", 0);
                    deletesupr(s, t);
                } else {
                    report("No cleaning on CDR", 0);
                }
                report("Status folders removed: " + std::to_string(runwide.foldersremoved), 0);
            }
            if (runwide.stoprequested)
                return endEarly(), RunOutcome::EndedEarly;
            report("Start copying folders to destination...", 0);
            copyltor(s, t);
            report("Status folders added: " + std::to_string(runwide.foldersadded), 0);
            if (runwide.stoprequested)
                return endEarly(), RunOutcome::EndedEarly;
        }
        const std::int32_t added = runwide.foldersadded;
        const std::int32_t removed = runwide.foldersremoved;
        if (runwide.pastemode)
            report("Folders copied: " + std::to_string(added), 1);
        else
            report("Folders copied minus folders removed is: " + std::to_string(added) + " - " +
                       std::to_string(removed) + " = " +
                       std::to_string(static_cast<std::int64_t>(added) - removed),
                   1);
    }
    endSummary();

    runwide.running = false;
    m_host.setButtons(ButtonState::Completed);
    if (runwide.pastemode && TSettings.autoclose)
        m_host.closeMainWindow();
    return RunOutcome::Completed;
}

bool RunEngine::refuseNesting(const std::vector<std::string>& sources,
                              const std::vector<std::string>& destinations) {
    for (std::size_t j = 0; j < sources.size() && j < destinations.size(); ++j) {
        const std::string& s = sources[j];
        const std::string& t = destinations[j];
        std::string text;
        if (liesAtOrBelow(t, s))
            text = "FATAL ERROR: Destination " + t + " lies inside its source " + s +
                   "! Nothing done.";
        else if (liesAtOrBelow(s, t))
            text = "FATAL ERROR: Source " + s + " lies inside its destination " + t +
                   "! Nothing done.";
        if (text.empty())
            continue;
        report(text, 1);
        toolkit::errormsg(m_host.dialogs(), text);
        runwide.running = false;
        m_host.setButtons(ButtonState::Stopped);
        return true;
    }
    return false;
}

void RunEngine::endSummary() {
    const QDateTime end = QDateTime::currentDateTime();
    report("End time: " + dateTimeText(end), 1);
    report(elapsedText(m_start.msecsTo(end)), 1);
    report("", 1);
    m_host.setStatusText(runwide.pastemode ? "End pasting from Explorer" : "Project run end");
}

// After an early end the window is left as after an emergency stop: Cancel shown and running
// cleared, so that Cancel and Escape close it.
void RunEngine::endEarly() {
    endSummary();
    runwide.running = false;
    m_host.setButtons(ButtonState::Stopped);
}

void RunEngine::report(const std::string& text, int level) {
    if (runwide.editoropen)
        return;
    const Volume volume = m_host.volume();
    if (volume == Volume::None)
        return;
    if (level == 0 && volume != Volume::Extended)
        return;
    if (m_host.logTicked())
        addlnlog(text, logPath());
    m_host.addReportLine(text);
}

void RunEngine::addlnlog(const std::string& text, const std::string& logPath) {
    // The append creates a missing file; only when it fails is it worth telling a file that
    // could not be created from one that could not be written.
    if (platform::succeeded(platform::appendToFile(logPath, text + "\r\n")))
        return;
    if (!platform::fileExists(logPath)) {
        if (m_host.dialogs().askYesNo(MsgKind::Error, "Unable to create log-file " + logPath +
                                                          "!!! Continue without log?"))
            m_host.untickLog();
        else
            runwide.stoprequested = true;
        return;
    }
    if (m_host.dialogs().askYesNo(MsgKind::Error,
                                  "Unable to write to log-file " + logPath +
                                      ". Probably disk full. Continue without log?")) {
        m_host.untickLog();
        report("Unable to write to log-file. Continue without log.", 1);
    } else {
        m_host.addReportLine("Unable to write to log-file. User decides to halt");
        runwide.stoprequested = true;
    }
}

void RunEngine::processnoodstop() {
    m_host.handleWaitingInput();
    if (!m_host.escapeHeld())
        return;
    if (runwide.running) {
        const bool stop =
            m_host.confirmEmergencyStop("You really want to stop the execution of the project");
        m_host.escapeConsumed();
        if (stop) {
            runwide.stoprequested = true;
            runwide.running = false;
            report("Emergency stop executed by user... project not completely finished!!", 1);
            m_host.setButtons(ButtonState::Stopped);
        }
    } else {
        m_host.endWindow(WindowResult::Ok);
    }
}

void RunEngine::fatal(const std::string& boxText, const std::string& reportText) {
    toolkit::errormsg(m_host.dialogs(), boxText);
    report(reportText, 1);
    runwide.stoprequested = true;
}

bool RunEngine::askPastReadOnly(const std::string& reportText, const std::string& question) {
    report(reportText, 1);
    report("Please make every item on destination writable!!", 1);
    if (m_host.dialogs().askYesNo(MsgKind::Error,
                                  question + " Please make every item on destination writable!!" +
                                      " Continue??"))
        return true;
    report("User stop", 1);
    runwide.stoprequested = true;
    return false;
}

} // namespace run
