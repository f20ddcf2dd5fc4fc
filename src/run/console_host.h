#pragma once
#include "platform/dialog_service.h"
#include "run_host.h"

#include <chrono>
#include <csignal>
#include <cstdio>

namespace run {

// The boxes of a run without a screen: texts go to standard error, every Yes/No question
// takes the one answer given on the command line. A box whose text is the report line just
// written is left out where standard output and standard error are one file (a terminal, or
// "2>&1"): the reader has it already; split apart, each output gets it.
class ConsoleDialogs : public platform::DialogService {
  public:
    explicit ConsoleDialogs(bool answer) : m_answer(answer) {}
    void message(platform::MsgKind kind, const std::string& text) override;
    bool askYesNo(platform::MsgKind kind, const std::string& text) override;
    std::optional<std::string> inputBox(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }

    // The report line just written to standard output (empty: none since the last box).
    void reported(const std::string& line) { m_lastReported = line; }

  private:
    bool m_answer;
    std::string m_lastReported;
};

// The run shown on a terminal: report lines on standard output, the emergency stop by SIGINT,
// SIGTERM or SIGHUP (taken at once, without a question). Lines reach a terminal one by one and
// anything else within a tenth of a second, and before every box or question. An output that fails
// (a reader that went away) is written no more; the run and its log go on. The volume and the log
// are the engine's options.
class ConsoleHost : public RunHost {
  public:
    ConsoleHost(ConsoleDialogs& dialogs, std::FILE* out);

    // Installs the handlers of the stop signals (a second one of a kind ends the program the
    // ordinary way) and ignores SIGPIPE, so that a closed output does not end the run.
    static void catchInterrupt();
    static bool interrupted();

    // For tests of the signals: the first call of handleWaitingInput (the run's first folder)
    // writes "vekrun: paused" to standard error and waits for a stop signal.
    void pauseAtFirstFolder() { m_pause = true; }

    platform::DialogService& dialogs() override { return m_dialogs; }
    void addReportLine(const std::string& text) override;
    void handleWaitingInput() override;
    bool stopAsked(const std::string&) override;

    // Writes out what is still buffered.
    void flush();

  private:
    void checkOutput();
    void waitForStopSignal();

    ConsoleDialogs& m_dialogs;
    std::FILE* m_out;
    bool m_lineByLine;      // the output is a terminal
    bool m_pending = false; // lines written since the last flush
    std::chrono::steady_clock::time_point m_lastFlush{};
    bool m_outClosed = false;
    bool m_pause = false;
};

} // namespace run
