#pragma once
#include <functional>
#include <string>
#include <vector>

// Starting another program as a child process: the program's host path and its arguments as
// they are, without a shell, so that no argument can become a command. The child is not waited
// for; it is reaped when it ends.
namespace platform {

// Starts program (looked up along PATH when searchPath) with the arguments as they are, its
// input on /dev/null and no signal blocked; answers 0, or the errno of the failed start. When
// the child ends, ended gets its exit code (128 + the signal's number for a child killed by a
// signal), called on the thread that reaped it, never on the caller's.
[[nodiscard]] int spawnDetached(const std::string& program,
                                const std::vector<std::string>& arguments, bool searchPath,
                                std::function<void(int exitCode)> ended = {});

// Answers whether the program could be started.
[[nodiscard]] bool startProgram(const std::string& hostProgram,
                                const std::vector<std::string>& arguments);
// Replaces the starter (tests); empty restores it.
void setProgramStartHandler(
    std::function<bool(const std::string& hostProgram, const std::vector<std::string>& arguments)>
        handler);

} // namespace platform
