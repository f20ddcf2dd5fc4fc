/*
 * Rings the beep through an installed handler and hands files and addresses to the desktop's
 * opener. A target takes one of two paths: an address goes on unchanged, while anything else must
 * exist and map to a host path first. What remains goes to the replacement opener if one is set,
 * otherwise to a detached xdg-open. One mutex guards both handlers.
 */
#include "desktop.h"

#include "drive_map.h"
#include "file_system.h"
#include "process_start.h"

#include <cctype>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

std::mutex g_mutex;
std::function<void()> g_beep;
std::function<void(const std::string&)> g_opener;

// "http://...", "mailto:..." and the like: a scheme of two or more characters and a colon, so
// that a drive letter ("C:\x", "C://x") never reads as one.
bool isAddress(const std::string& target) {
    if (target.compare(0, 7, "mailto:") == 0)
        return true;
    const auto colon = target.find("://");
    if (colon == std::string::npos || colon < 2 ||
        !std::isalpha(static_cast<unsigned char>(target[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = target[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Starts xdg-open with the target as its one argument; no shell sees it.
WinError startOpener(const std::string& target, std::function<void(int)> ended) {
    const int rc = spawnDetached("xdg-open", {target}, true, std::move(ended));
    if (rc == ENOENT)
        return WinError::NoAssociation; // no xdg-open on the search path
    return rc == 0 ? WinError::Success : winErrorFromErrno(rc);
}

} // namespace

void messageBeep() {
    std::function<void()> beep;
    {
        // The handler is copied under the lock and called after it is released, so a handler may
        // itself call setBeepHandler without deadlocking on this non-recursive mutex.
        std::lock_guard lock(g_mutex);
        beep = g_beep;
    }
    if (beep)
        beep();
}

void setBeepHandler(std::function<void()> handler) {
    std::lock_guard lock(g_mutex);
    g_beep = std::move(handler);
}

WinError shellOpen(const std::string& target) {
    return shellOpenWatched(target, {});
}

WinError shellOpenWatched(const std::string& target, std::function<void(int exitCode)> ended) {
    std::string hostTarget;
    if (isAddress(target)) {
        hostTarget = target;
    } else {
        const AttrResult found = getFileAttributes(target);
        // A lookup can report no error and still find nothing; that case must become FileNotFound,
        // or the caller would read Success although nothing was opened.
        if (!found.exists())
            return found.error == WinError::Success ? WinError::FileNotFound : found.error;
        const auto host = toHostPath(target);
        if (!host)
            return WinError::PathNotFound;
        hostTarget = *host;
    }
    std::function<void(const std::string&)> opener;
    {
        std::lock_guard lock(g_mutex);
        opener = g_opener;
    }
    if (!opener)
        return startOpener(hostTarget, std::move(ended));
    opener(hostTarget);
    return WinError::Success;
}

void setShellOpenHandler(std::function<void(const std::string& hostTarget)> handler) {
    std::lock_guard lock(g_mutex);
    g_opener = std::move(handler);
}

std::string programFileHostPath() {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long path silently and adds no terminator, so a result that fills the
        // buffer may be incomplete. Only a shorter one is accepted; at 4096 of 4096 bytes the
        // buffer doubles to 8192 and the link is read again.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
