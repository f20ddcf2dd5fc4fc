#pragma once
#include "platform/dialog_service.h"
#include "run_host.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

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
    // The same one answer: a run that must not go on unasked is started with --answer no.
    bool askYesNoDefaultNo(platform::MsgKind kind, const std::string& text) override {
        return askYesNo(kind, text);
    }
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
    // Called before a box or a question is written (the status line makes room for it).
    void beforeOutput(std::function<void()> call) { m_beforeOutput = std::move(call); }

  private:
    void makeRoom() {
        if (m_beforeOutput)
            m_beforeOutput();
    }
    bool m_answer;
    std::string m_lastReported;
    std::function<void()> m_beforeOutput;
};

// The status line of a run on a terminal: folders done (of those expected, when known),
// removed, added and the time elapsed.
std::string statusLineText(const RunProgress& progress);

// The run shown on a terminal: report lines on standard output, the emergency stop by SIGINT,
// SIGTERM or SIGHUP (taken at once, without a question). Lines reach a terminal one by one and
// anything else within a tenth of a second, and before every box or question. An output that fails
// (a reader that went away) is written no more; the run and its log go on. The volume and the log
// are the engine's options. When standard error is a terminal it shows one status line, rewritten
// in place at most ten times a second and cleared at the end; a pipe or a file gets none.
class ConsoleHost : public RunHost {
  public:
    // status: the stream of the status line when it is a terminal (none when null).
    ConsoleHost(ConsoleDialogs& dialogs, std::FILE* out, std::FILE* status = stderr);

    // Installs the handlers of the stop signals (a second one of a kind ends the program the
    // ordinary way) and ignores SIGPIPE, so that a closed output does not end the run.
    static void catchInterrupt();
    static bool interrupted();

    // For tests of the signals: the first call of handleWaitingInput (the run's first folder)
    // writes "vekrun: paused" to standard error and waits for a stop signal.
    void pauseAtFirstFolder() { m_pause = true; }
    // For tests of a disk that changes under a run: the nth call of handleWaitingInput writes
    // "vekrun: held" to standard error and waits for SIGUSR1, then the run goes on. The signal
    // is to be sent to the run's thread (tgkill, with the process id as the thread's).
    void holdAt(long nth) { m_holdAt = nth; }

    platform::DialogService& dialogs() override { return m_dialogs; }
    void addReportLine(const std::string& text) override;
    void handleWaitingInput() override;
    bool stopAsked(const std::string&) override;
    void progress(const RunProgress& progress) override;

    // Writes out what is still buffered.
    void flush();

  private:
    void checkOutput();
    void waitForStopSignal();
    static void waitForResume();
    void clearStatus();

    ConsoleDialogs& m_dialogs;
    std::FILE* m_out;
    bool m_lineByLine;      // the output is a terminal
    bool m_pending = false; // lines written since the last flush
    std::chrono::steady_clock::time_point m_lastFlush{};
    bool m_outClosed = false;
    bool m_pause = false;
    long m_holdAt = 0;
    long m_polls = 0;
    std::FILE* m_status = nullptr; // the terminal of the status line; null: no status line
    bool m_statusShown = false;
    std::chrono::steady_clock::time_point m_lastStatus{};
};

} // namespace run
