#pragma once
#include "platform/dialog_service.h"
#include "run_host.h"

#include <csignal>
#include <cstdio>

namespace run {

// The boxes of a run without a screen: texts go to standard error, every Yes/No question
// takes the one answer given on the command line.
class ConsoleDialogs : public platform::DialogService {
public:
    explicit ConsoleDialogs(bool answer) : m_answer(answer) {}
    void message(platform::MsgKind kind, const std::string& text) override;
    bool askYesNo(platform::MsgKind kind, const std::string& text) override;
    std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }

private:
    bool m_answer;
};

// The run shown on a terminal: report lines on standard output, the emergency stop by SIGINT
// (taken at once, without a question).
class ConsoleHost : public RunHost {
public:
    ConsoleHost(ConsoleDialogs& dialogs, Volume volume, bool log, std::FILE* out)
        : m_dialogs(dialogs), m_volume(volume), m_log(log), m_out(out) {}

    // Installs the SIGINT handler; a second Ctrl+C ends the program the ordinary way.
    static void catchInterrupt();
    static bool interrupted();

    platform::DialogService& dialogs() override { return m_dialogs; }
    void addReportLine(const std::string& text) override;
    void setStatusText(const std::string&) override {}
    void handleWaitingInput() override {}
    bool escapeHeld() override { return interrupted(); }
    bool confirmEmergencyStop(const std::string&) override { return true; }
    Volume volume() const override { return m_volume; }
    bool logTicked() const override { return m_log; }
    void untickLog() override { m_log = false; }
    void setButtons(ButtonState) override {}
    void selectLine(int) override {}
    void endWindow(WindowResult) override {}
    void closeMainWindow() override {}

private:
    ConsoleDialogs& m_dialogs;
    Volume m_volume;
    bool m_log;
    std::FILE* m_out;
};

} // namespace run
