#include "drive_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

std::optional<std::size_t> letterIndex(char letter) {
    const int up = std::toupper(static_cast<unsigned char>(letter));
    if (up < 'A' || up > 'Z')
        return std::nullopt;
    return static_cast<std::size_t>(up - 'A');
}

// The host's working folder, or empty when it cannot be read.
std::string hostWorkingFolder() {
    std::string buffer(4096, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// The current folders the program has set, one per drive, as Windows keeps them. The process's
// working folder is never moved to them: a folder the program shows must not keep its volume
// busy. Until the first is set, the working folder the process started in serves.
struct CurrentFolders {
    std::mutex lock;
    char drive = 0; // the current drive; 0: none set yet
    std::array<std::string, 26> perDrive;
};

CurrentFolders& currentFolders() {
    static CurrentFolders* folders = new CurrentFolders; // threads may read it at exit
    return *folders;
}

std::string currentFolderWindows() {
    {
        CurrentFolders& folders = currentFolders();
        const std::lock_guard<std::mutex> guard(folders.lock);
        if (folders.drive)
            return folders.perDrive[static_cast<std::size_t>(folders.drive - 'A')];
    }
    const std::string cwd = hostWorkingFolder();
    return cwd.empty() ? std::string()
                       : driveMapSnapshot()->windowsPathOf(cwd).value_or(std::string());
}

// The current folder of one drive: the one set for it, else the current folder when that lies
// on the drive, else empty (its root).
std::string currentFolderOf(char drive) {
    {
        CurrentFolders& folders = currentFolders();
        const std::lock_guard<std::mutex> guard(folders.lock);
        if (folders.drive) {
            const std::string& set = folders.perDrive[static_cast<std::size_t>(drive - 'A')];
            if (!set.empty() || folders.drive != drive)
                return set;
        }
    }
    const std::string cwd = currentFolderWindows();
    return cwd.size() >= 3 && std::toupper(static_cast<unsigned char>(cwd[0])) == drive
               ? cwd
               : std::string();
}

// The process-wide map; C: is the host root until the program installs its own. Readers copy
// the pointer under a short lock; writers build a new map and swap it in.
struct Installed {
    std::mutex readLock;  // guards current
    std::mutex writeLock; // serialises updates (read, change, swap)
    std::shared_ptr<const DriveMap> current;
};

Installed& installed() {
    static Installed* state = [] {
        auto* s = new Installed; // never destroyed: threads may still read it at exit
        DriveMap m;
        m.map('C', "/");
        s->current = std::make_shared<const DriveMap>(std::move(m));
        return s;
    }();
    return *state;
}

void publish(std::shared_ptr<const DriveMap> map) {
    Installed& state = installed();
    std::lock_guard<std::mutex> lock(state.readLock);
    state.current.swap(map);
    // the old map is released outside the lock, when `map` goes
}

} // namespace

std::string normalHostPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        const std::size_t slash = std::min(path.find('/', pos), path.size());
        const std::string part = path.substr(pos, slash - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

void DriveMap::map(char letter, const std::string& hostRoot) {
    const auto i = letterIndex(letter);
    if (!i || hostRoot.empty() || hostRoot.front() != '/')
        return;
    m_roots[*i] = normalHostPath(hostRoot);
}

void DriveMap::unmap(char letter) {
    if (const auto i = letterIndex(letter))
        m_roots[*i].reset();
}

void DriveMap::clear() {
    for (auto& r : m_roots)
        r.reset();
}

std::optional<std::string> DriveMap::hostRoot(char letter) const {
    const auto i = letterIndex(letter);
    if (!i)
        return std::nullopt;
    return m_roots[*i];
}

std::optional<std::string> DriveMap::hostPathOfFull(const std::string& fullWinPath) const {
    if (fullWinPath.size() < 2 || fullWinPath[1] != ':')
        return std::nullopt;
    auto root = hostRoot(fullWinPath[0]);
    if (!root)
        return std::nullopt;
    std::string host = *root == "/" ? std::string() : *root;
    std::size_t pos = 2;
    while (pos < fullWinPath.size()) {
        std::size_t end = fullWinPath.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = fullWinPath.size();
        const std::string part = fullWinPath.substr(pos, end - pos);
        // Anything that could climb out of the drive's folder is refused, never followed.
        if (part == "." || part == ".." || part.find('\0') != std::string::npos)
            return std::nullopt;
        if (!part.empty())
            host += "/" + part;
        pos = end + 1;
    }
    return host.empty() ? "/" : host;
}

std::optional<std::string> DriveMap::windowsPathOf(const std::string& hostPath) const {
    if (hostPath.empty() || hostPath.front() != '/')
        return std::nullopt;
    const std::string path = normalHostPath(hostPath);
    std::optional<std::size_t> best;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        if (!m_roots[i])
            continue;
        const std::string& root = *m_roots[i];
        const bool holds = root == "/" || path == root ||
                           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
        if (holds && (!best || root.size() > bestLength)) {
            best = i;
            bestLength = root.size();
        }
    }
    if (!best)
        return std::nullopt;
    std::string rest =
        bestLength == 1 ? path.substr(1) : path.substr(std::min(path.size(), bestLength + 1));
    if (rest.find('\\') != std::string::npos)
        return std::nullopt; // a host name holding "\" cannot be named by a Windows path
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(1, static_cast<char>('A' + *best)) + ":\\" + rest;
}

std::shared_ptr<const DriveMap> driveMapSnapshot() {
    Installed& state = installed();
    std::lock_guard<std::mutex> lock(state.readLock);
    return state.current;
}

DriveMap drives() {
    return *driveMapSnapshot();
}

void installDriveMap(DriveMap map) {
    Installed& state = installed();
    std::lock_guard<std::mutex> lock(state.writeLock);
    publish(std::make_shared<const DriveMap>(std::move(map)));
}

void updateDriveMap(const std::function<void(DriveMap&)>& change) {
    Installed& state = installed();
    std::lock_guard<std::mutex> lock(state.writeLock);
    DriveMap next = *driveMapSnapshot();
    change(next);
    publish(std::make_shared<const DriveMap>(std::move(next)));
}

std::optional<std::string> fullWindowsPath(const std::string& winPath) {
    if (winPath.empty() || winPath.find('\0') != std::string::npos)
        return std::nullopt;
    std::string path = winPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
        return std::nullopt; // UNC and device paths name no mapped drive

    char drive = 0;
    std::string rest; // the part to resolve, relative to base
    std::string base; // the folder it is relative to, below the drive root, "\"-joined
    if (path.size() >= 2 && path[1] == ':') {
        if (!letterIndex(path[0]))
            return std::nullopt;
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        rest = path.substr(2);
        if (rest.empty() || rest.front() != '\\') {
            // "C:x": relative to C:'s current folder, else to C:'s root.
            const std::string cwd = currentFolderOf(drive);
            if (cwd.size() >= 3)
                base = cwd.substr(3);
        }
    } else {
        const std::string cwd = currentFolderWindows();
        if (cwd.size() < 3)
            return std::nullopt;
        drive = cwd[0];
        rest = path;
        if (path.front() != '\\')
            base = cwd.substr(3);
    }

    std::vector<std::string> parts;
    auto add = [&parts](const std::string& text) {
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t end = text.find('\\', pos);
            if (end == std::string::npos)
                end = text.size();
            const std::string part = text.substr(pos, end - pos);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back(); // never above the drive root
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            pos = end + 1;
        }
    };
    add(base);
    add(rest);
    std::string out = std::string(1, drive) + ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? "\\" : "") + parts[i];
    return out;
}

std::optional<std::string> toHostPath(const std::string& winPath) {
    const auto full = fullWindowsPath(winPath);
    if (!full)
        return std::nullopt;
    return driveMapSnapshot()->hostPathOfFull(*full);
}

void rememberCurrentFolder(const std::string& fullWinPath) {
    const auto letter = fullWinPath.size() >= 3 ? letterIndex(fullWinPath[0]) : std::nullopt;
    if (!letter)
        return;
    CurrentFolders& folders = currentFolders();
    const std::lock_guard<std::mutex> guard(folders.lock);
    folders.drive = static_cast<char>('A' + *letter);
    folders.perDrive[*letter] = fullWinPath;
}

void forgetCurrentFolders() {
    CurrentFolders& folders = currentFolders();
    const std::lock_guard<std::mutex> guard(folders.lock);
    folders.drive = 0;
    folders.perDrive = {};
}

std::string currentFolderPath() {
    return currentFolderWindows();
}

std::optional<std::string> toWindowsPath(const std::string& hostPath) {
    if (hostPath.empty())
        return std::nullopt;
    if (hostPath.front() == '/')
        return driveMapSnapshot()->windowsPathOf(hostPath);
    const std::string cwd = hostWorkingFolder();
    if (cwd.empty())
        return std::nullopt;
    return driveMapSnapshot()->windowsPathOf(cwd + "/" + hostPath);
}

} // namespace platform
