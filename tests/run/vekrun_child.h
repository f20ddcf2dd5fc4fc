#pragma once
// vekrun started as a child process with its own pipes, so that a test can read its output as
// it comes, send it a signal by its pid, or give it an output nobody reads. A child that has not
// ended by its deadline is killed (by its pid), so that a hung run fails its test instead of
// holding the suite.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class VekrunChild {
  public:
    enum class Out { Pipe, Closed }; // Closed: standard output is a pipe that nobody reads
    // Far longer than any run of the tests takes, even under a sanitizer on a loaded machine.
    static constexpr std::chrono::seconds Deadline{120};

    // program: the vekrun to start (the installed one unless a test needs another build).
    VekrunChild(const std::vector<std::string>& args, Out output = Out::Pipe,
                const std::vector<std::string>& env = {}, const char* program = VEKRUN_PATH)
        : m_deadline(std::chrono::steady_clock::now() + Deadline) {
        int outPipe[2];
        int errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
            return;
        if (output == Out::Closed) {
            close(outPipe[0]); // the reader is gone before the child writes a line
            outPipe[0] = -1;
        }
        std::vector<std::string> argStore{program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore(env);
        for (char** e = environ; *e; ++e)
            envStore.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // The child starts with the default handling of every signal, as from a shell.
            for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(outPipe[1], 1);
            dup2(errPipe[1], 2);
            for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
                if (fd > 2)
                    close(fd);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(outPipe[1]);
        close(errPipe[1]);
        m_out = outPipe[0];
        m_err = errPipe[0];
    }
    ~VekrunChild() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL); // a child a failed test left behind; ours, by its pid
            waitpid(m_pid, nullptr, 0);
        }
        for (const int fd : {m_out, m_err})
            if (fd >= 0)
                close(fd);
    }
    VekrunChild(const VekrunChild&) = delete;
    VekrunChild& operator=(const VekrunChild&) = delete;

    pid_t pid() const { return m_pid; }
    // The deadline passed and the child was killed.
    bool timedOut() const { return m_timedOut; }

    // Read standard error (standard output) until it holds text; answers whether it came
    // before the output ended (and before the deadline).
    bool waitOnError(const std::string& text) { return waitOn(m_err, err, text); }
    bool waitOnOutput(const std::string& text) { return waitOn(m_out, out, text); }

    // Reads both outputs to their end and answers the exit status (-1: not exited normally, or
    // killed at the deadline).
    int finish() {
        std::vector<pollfd> fds;
        while (m_out >= 0 || m_err >= 0) {
            fds.clear();
            for (const int fd : {m_out, m_err})
                if (fd >= 0)
                    fds.push_back({fd, POLLIN, 0});
            const int ready = poll(fds.data(), fds.size(), msLeft());
            if (ready == 0) {
                killAtDeadline();
                break;
            }
            if (ready < 0 && errno != EINTR)
                break;
            for (const auto& p : fds) {
                if (!p.revents)
                    continue;
                int& fd = p.fd == m_out ? m_out : m_err;
                if (!readSome(fd, p.fd == m_out ? out : err)) {
                    close(fd);
                    fd = -1;
                }
            }
        }
        int raw = 0;
        waitpid(m_pid, &raw, 0);
        m_reaped = true;
        m_status = WIFEXITED(raw) && !m_timedOut ? WEXITSTATUS(raw) : -1;
        return m_status;
    }

    std::string out;
    std::string err;

  private:
    bool waitOn(int fd, std::string& into, const std::string& text) {
        while (into.find(text) == std::string::npos) {
            pollfd one{fd, POLLIN, 0};
            const int ready = poll(&one, 1, msLeft());
            if (ready == 0) {
                killAtDeadline();
                return false;
            }
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || !readSome(fd, into))
                return false;
        }
        return true;
    }
    int msLeft() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    void killAtDeadline() {
        if (m_pid > 0 && !m_reaped && !m_timedOut) {
            m_timedOut = true;
            kill(m_pid, SIGKILL); // ours, by its pid
            err += "\n[vekrun killed: still running at its deadline]\n";
        }
    }
    static bool readSome(int fd, std::string& into) {
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    int m_status = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_timedOut = false;
    bool m_reaped = false; // waited for: its pid may belong to another process now
};

} // namespace testsupport
