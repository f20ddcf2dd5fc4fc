/*
 * Starts child programs with posix_spawn and reaps each one on a detached thread of its own.
 * startProgram() is the simple entry: it uses the replaceable handler if one is set, and otherwise
 * spawnDetached() without a PATH search or an end callback. The handler is the only shared state
 * and is guarded by g_mutex.
 */
#include "process_start.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::mutex g_mutex;
std::function<bool(const std::string&, const std::vector<std::string>&)> g_handler;

} // namespace

int spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                  bool searchPath, std::function<void(int exitCode)> ended) {
    // Copies that own the text, because argv needs writable pointers. The pointers are taken only
    // once the vector is complete, as growing it could move the strings. Program "/bin/ls" with
    // the argument "a b" gives "/bin/ls", "a b" and the closing null.
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attrs;
    posix_spawnattr_init(&attrs);
    sigset_t none;
    // The child would otherwise inherit the calling thread's blocked signals. The empty mask
    // counts only with the flag set below.
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attrs, &none);
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int rc = searchPath
                       ? posix_spawnp(&pid, program.c_str(), &actions, &attrs, argv.data(), environ)
                       : posix_spawn(&pid, program.c_str(), &actions, &attrs, argv.data(), environ);
    posix_spawnattr_destroy(&attrs);
    posix_spawn_file_actions_destroy(&actions);
    // On a failed start ended is never called; the caller learns of it from the result alone.
    if (rc != 0)
        return rc;
    // Reaped by a detached thread, so that no zombie is left and nobody waits for the child.
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        pid_t got = -1;
        while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        // If waitpid() failed there is no status to report, so ended is not called.
        if (!ended || got != pid)
            return;
        // An exit with 3 gives 3; a child killed by SIGKILL, signal 9, gives 137.
        ended(WIFEXITED(status)     ? WEXITSTATUS(status)
              : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                    : 0);
    }).detach();
    return 0;
}

bool startProgram(const std::string& hostProgram, const std::vector<std::string>& arguments) {
    std::function<bool(const std::string&, const std::vector<std::string>&)> handler;
    {
        std::lock_guard lock(g_mutex);
        // Copied so that the handler runs without the lock and may itself call
        // setProgramStartHandler().
        handler = g_handler;
    }
    return handler ? handler(hostProgram, arguments)
                   : spawnDetached(hostProgram, arguments, false) == 0;
}

void setProgramStartHandler(
    std::function<bool(const std::string& hostProgram, const std::vector<std::string>& arguments)>
        handler) {
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

} // namespace platform
