#include "console_host.h"

#include <csignal>
#include <cstring>

namespace run {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) { g_interrupted = 1; }

const char* kindText(platform::MsgKind kind) {
    switch (kind) {
    case platform::MsgKind::Error: return "Error: ";
    case platform::MsgKind::Warning: return "Warning: ";
    case platform::MsgKind::Confirmation: return "Confirm: ";
    case platform::MsgKind::Information: return "Information: ";
    case platform::MsgKind::None: break;
    }
    return "";
}

} // namespace

void ConsoleDialogs::message(platform::MsgKind kind, const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s\n", kindText(kind), text.c_str());
}

bool ConsoleDialogs::askYesNo(platform::MsgKind kind, const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s [%s]\n", kindText(kind), text.c_str(), m_answer ? "Yes" : "No");
    return m_answer;
}

void ConsoleHost::catchInterrupt() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND; // the second Ctrl+C is not caught
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool ConsoleHost::interrupted() { return g_interrupted != 0; }

void ConsoleHost::addReportLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fputc('\n', m_out);
}

} // namespace run
