#pragma once
#include "run/run_engine.h"
#include "run/run_host.h"
#include "run/run_state.h"
#include "run/run_texts.h"
#include "stored/project_file.h"
#include "stored/settings.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace runtest {

// A run host that records what a window would show and answers by script.
class ScriptHost : public run::RunHost {
  public:
    testsupport::ScriptedDialogs boxes;
    std::vector<std::string> lines;
    std::vector<std::string> statuses;
    std::vector<run::RunEvent> events;
    std::vector<int> started; // the items begun, by index
    std::vector<run::RunProgress> progressSeen;
    bool escape = false;
    std::function<void()> onInput; // called whenever the window would handle its input
    int inputCalls = 0;

    platform::DialogService& dialogs() override { return boxes; }
    void addReportLine(const std::string& text) override { lines.push_back(text); }
    void setStatusText(const std::string& text) override { statuses.push_back(text); }
    void handleWaitingInput() override {
        ++inputCalls;
        if (onInput)
            onInput();
    }
    // Escape held stands for the key; outside a run it is the window's to act on.
    bool stopAsked(const std::string& question) override {
        if (!escape || !runwide.running)
            return false;
        const bool stop = boxes.askYesNo(platform::MsgKind::Warning, question);
        escape = false;
        return stop;
    }
    void progress(const run::RunProgress& p) override { progressSeen.push_back(p); }
    void runEvent(run::RunEvent event, int j) override {
        events.push_back(event);
        if (event == run::RunEvent::ItemStarted)
            started.push_back(j);
    }

    [[nodiscard]] bool hasLine(const std::string& text) const {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    [[nodiscard]] bool hasLineStartingWith(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

// Drives S: (sources), E: (destinations), L: (log and project files), X: (elsewhere),
// settings that allow every drive, and a clean run-wide state.
class RunFixture : public ::testing::Test {
  protected:
    testsupport::TempDrives drives;
    ScriptHost host;
    run::RunEngine engine{host};

    void SetUp() override {
        for (char letter : {'S', 'E', 'L', 'X'})
            drives.addDrive(letter);
        TSettings = stored::Settings{};
        TSettings.loglocation = "L:";
        TSettings.alloweddrive = "All";
        TSettings.defaultdest = "E:\\Backup";
        // The cleaning's own removal, unasked: the cases of the trash and of the guard turn
        // them on. (The guard still asks for a source that holds no folder.)
        TSettings.movetotrash = false;
        TSettings.guardpercent = 100;
        TSettings.guardfiles = std::numeric_limits<int>::max();
        runwide = RunWideState{};
    }
    void TearDown() override { runwide = RunWideState{}; }

    // Writes L:\p.vek and runs it with the destinations its loader would give.
    run::RunOutcome runProject(const std::vector<std::string>& items,
                               const std::string& destdrive = "e:",
                               const std::string& destkind = "HD") {
        drives.writeFile(projectPath(), stored::ProjectFile::compose(destdrive, destkind, items));
        std::vector<std::string> destinations;
        for (const auto& item : items)
            destinations.push_back(
                stored::destpathof(item, run::effectiveDestdrive(destdrive, TSettings.defaultdest),
                                   TSettings.defaultdest)
                    .value_or(""));
        return engine.run(projectPath(), items, destinations);
    }
    // The report volume and Log File as the window's controls would hand them to the engine.
    void setReport(run::Volume volume, bool log = true) { engine.setOptions({volume, log, false}); }
    static std::string projectPath() { return "L:\\p.vek"; }
    std::string logText() const { return drives.readFile("L:\\Veklogtmp.txt"); }
};

} // namespace runtest
