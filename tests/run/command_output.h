#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

// Runs a shell command line that the test wrote itself and gathers its standard output.
namespace runtest {

struct CommandOutput {
    int status = -1; // the exit status; -1 when it did not exit normally or could not start
    std::string out;
};

inline CommandOutput commandOutput(const std::string& command) {
    CommandOutput r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, got);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

} // namespace runtest
