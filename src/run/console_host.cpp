#include "console_host.h"

#include "run_state.h"
#include "run_texts.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace run {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) {
    g_interrupted = 1;
}

volatile std::sig_atomic_t g_resumed = 0;

extern "C" void onResume(int) {
    g_resumed = 1;
}

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// How long report lines may wait in the buffer when they do not go to a terminal.
constexpr auto FlushInterval = std::chrono::milliseconds(100);
// The status line is rewritten at most this often.
constexpr auto StatusInterval = std::chrono::milliseconds(100);
// Back to the line's start, and the rest of the line cleared.
constexpr const char* LineStart = "\r\x1b[K";

const char* kindText(platform::MsgKind kind) {
    switch (kind) {
    case platform::MsgKind::Error:
        return "Error: ";
    case platform::MsgKind::Warning:
        return "Warning: ";
    case platform::MsgKind::Confirmation:
        return "Confirm: ";
    case platform::MsgKind::Information:
        return "Information: ";
    case platform::MsgKind::None:
        break;
    }
    return "";
}

} // namespace

namespace {

bool outputsAreOneFile() {
    struct stat out {};
    struct stat err {};
    return ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
           out.st_ino == err.st_ino;
}

} // namespace

void ConsoleDialogs::message(platform::MsgKind kind, const std::string& text) {
    makeRoom();
    const bool toldAlready = !m_lastReported.empty() && text == m_lastReported;
    m_lastReported.clear();
    std::fflush(stdout);
    if (toldAlready && outputsAreOneFile())
        return;
    std::fprintf(stderr, "%s%s\n", kindText(kind), text.c_str());
}

bool ConsoleDialogs::askYesNo(platform::MsgKind kind, const std::string& text) {
    makeRoom();
    m_lastReported.clear();
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s [%s]\n", kindText(kind), text.c_str(), m_answer ? "Yes" : "No");
    return m_answer;
}

std::string statusLineText(const RunProgress& p) {
    std::string text = p.preview ? "Preview: folders done: " : "Folders done: ";
    text += withThousands(p.done);
    if (p.expected >= 0)
        text += " of " + withThousands(p.expected);
    const std::int64_t seconds = p.elapsedMs / 1000;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    text += ", removed: " + withThousands(p.removed) + ", added: " + withThousands(p.added) +
            ", elapsed: " + clock;
    return text;
}

ConsoleHost::ConsoleHost(ConsoleDialogs& dialogs, std::FILE* out, std::FILE* status)
    : m_dialogs(dialogs), m_out(out), m_lineByLine(isatty(fileno(out)) == 1),
      m_status(status != nullptr && isatty(fileno(status)) == 1 ? status : nullptr) {
    if (m_status)
        m_dialogs.beforeOutput([this] { clearStatus(); });
}

void ConsoleHost::progress(const RunProgress& p) {
    if (!m_status)
        return;
    if (p.finished) {
        clearStatus();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastStatus < StatusInterval)
        return;
    m_lastStatus = now;
    // Report lines on the same terminal come first.
    if (m_lineByLine && m_pending)
        flush();
    std::fprintf(m_status, "%s%s", LineStart, statusLineText(p).c_str());
    std::fflush(m_status);
    m_statusShown = true;
}

void ConsoleHost::clearStatus() {
    if (!m_statusShown)
        return;
    std::fputs(LineStart, m_status);
    std::fflush(m_status);
    m_statusShown = false;
}

void ConsoleHost::catchInterrupt() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND; // the second signal of a kind is not caught
    sigemptyset(&action.sa_mask);
    for (const int signal : StopSignals)
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool ConsoleHost::interrupted() {
    return g_interrupted != 0;
}

void ConsoleHost::addReportLine(const std::string& text) {
    if (m_outClosed)
        return;
    // A line for the terminal takes the status line's place; the next progress writes it anew.
    if (m_lineByLine)
        clearStatus();
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fputc('\n', m_out);
    m_dialogs.reported(m_out == stdout ? text : std::string());
    m_pending = true;
    if (m_lineByLine)
        flush();
    else
        checkOutput();
}

void ConsoleHost::handleWaitingInput() {
    // A pipe or a file gets its lines in batches: one write per line would cost as much as
    // the walk itself on a run that reports many folders.
    if (m_pending && std::chrono::steady_clock::now() - m_lastFlush >= FlushInterval)
        flush();
    if (m_pause) {
        m_pause = false;
        flush();
        waitForStopSignal();
    }
    if (m_holdAt > 0 && ++m_polls == m_holdAt) {
        flush();
        waitForResume();
    }
}

void ConsoleHost::waitForResume() {
    struct sigaction on {};
    on.sa_handler = onResume;
    sigemptyset(&on.sa_mask);
    sigaction(SIGUSR1, &on, nullptr);
    sigset_t resume;
    sigset_t before;
    sigemptyset(&resume);
    sigaddset(&resume, SIGUSR1);
    sigprocmask(SIG_BLOCK, &resume, &before);
    std::fputs("vekrun: held\n", stderr);
    std::fflush(stderr);
    sigset_t waiting = before;
    sigdelset(&waiting, SIGUSR1);
    while (g_resumed == 0)
        sigsuspend(&waiting);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// A stop signal stops a run in progress without a question; once it is stopped the signal,
// which stays received, asks nothing more.
bool ConsoleHost::stopAsked(const std::string&) {
    return interrupted() && runwide.running;
}

void ConsoleHost::flush() {
    m_pending = false;
    m_lastFlush = std::chrono::steady_clock::now();
    if (m_outClosed)
        return;
    std::fflush(m_out);
    checkOutput();
}

void ConsoleHost::checkOutput() {
    if (m_outClosed || !std::ferror(m_out))
        return;
    // The error may stem from a flush elsewhere, errno long since changed: one more try with
    // the flag cleared tells why (or that the output works again).
    std::clearerr(m_out);
    errno = 0;
    if (std::fflush(m_out) == 0 && !std::ferror(m_out))
        return;
    m_outClosed = true;
    // A reader that went away (head, a closed pipe) is no fault; anything else is told once.
    if (errno != EPIPE)
        std::fprintf(stderr, "Warning: report lines no longer written to standard output: %s\n",
                     std::strerror(errno));
}

void ConsoleHost::waitForStopSignal() {
    sigset_t stops;
    sigset_t before;
    sigemptyset(&stops);
    for (const int signal : StopSignals)
        sigaddset(&stops, signal);
    // Blocked while the note is written, so that a signal sent on reading it is not lost
    // between the check and the wait.
    sigprocmask(SIG_BLOCK, &stops, &before);
    std::fputs("vekrun: paused\n", stderr);
    std::fflush(stderr);
    sigset_t waiting = before;
    for (const int signal : StopSignals)
        sigdelset(&waiting, signal);
    while (!interrupted())
        sigsuspend(&waiting);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

} // namespace run
