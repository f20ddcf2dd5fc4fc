#pragma once
#include "platform/win_error.h"

#include <functional>
#include <string>

// The few desktop services the program calls as plain routines: the system beep and the
// shell's OPEN verb. Both are process-wide like the desktop itself; the program installs the
// application's beep, tests install recorders.
namespace platform {

// MessageBeep(0).
void messageBeep();
void setBeepHandler(std::function<void()> handler);

// ShellExecute "OPEN": a Windows path is turned into its host path, an address ("http...",
// "mailto:") passes as it is; the desktop opener (xdg-open) is started as a child process
// without a shell, so that no path can become a command. Answers what ShellExecute would: a
// path with nothing there gives FileNotFound or PathNotFound and starts nothing; no opener
// on this system gives NoAssociation. What the opener does after its start is not looked at.
[[nodiscard]] WinError shellOpen(const std::string& target);
// shellOpen, and once the started opener has ended, ended(its exit code) on the thread that
// waited for it, not the caller's (128 + the signal's number for an opener killed by a signal).
// Not called when nothing was started, nor for a target that the test handler took.
[[nodiscard]] WinError shellOpenWatched(const std::string& target,
                                        std::function<void(int exitCode)> ended);
// Replaces the opener (tests); the handler receives the host path or address of a target that
// exists, and the opener counts as started.
void setShellOpenHandler(std::function<void(const std::string& hostTarget)> handler);

// The path of this program's executable (host path), from /proc/self/exe.
std::string programFileHostPath();

} // namespace platform
