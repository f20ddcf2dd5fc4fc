#include "registry_store.h"
#include "ascii_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The store file, lines ending in CR LF:
//   ; comment
//   [folder\shell\Vekador\command]
//   @=<default value, raw, up to the line end>
// Every key is listed, parents included, so that an empty key survives.
namespace platform {

namespace {

bool hasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// Every proper parent of a key path, shortest first.
std::vector<std::string> parentsOf(const std::string& key) {
    std::vector<std::string> out;
    for (std::size_t i = key.find('\\'); i != std::string::npos; i = key.find('\\', i + 1))
        out.push_back(key.substr(0, i));
    return out;
}

bool hasSubkeys(const std::map<std::string, std::string>& lowerToName,
                const std::string& lowerKey) {
    const std::string prefix = lowerKey + "\\";
    auto it = lowerToName.lower_bound(prefix);
    return it != lowerToName.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

bool makeFolders(const std::string& folder) {
    if (folder.empty())
        return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

} // namespace

bool isValidKeyPath(const std::string& key) {
    if (key.empty() || hasLineBreak(key) || key.find(']') != std::string::npos)
        return false;
    if (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos)
        return false;
    return true;
}

RegistryStore::RegistryStore(std::string hostFile) : m_file(std::move(hostFile)) {}

std::string RegistryStore::defaultHostFile() {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.config";
    else
        base = "/tmp";
    return base + "/vekador/registry.txt";
}

WinError RegistryStore::load(Keys& keys, std::string* problemText) const {
    keys.clear();
    auto fail = [&](WinError e, const std::string& why) {
        if (problemText)
            *problemText = "The registry store " + m_file + " cannot be read: " + why;
        return e;
    };
    // Opened without waiting on a pipe; only a regular file is a store.
    const int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return WinError::Success;    // no store yet: no keys
        return winErrorFromErrno(errno); // a store out of reach: every operation says so
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(WinError::AccessDenied, "it is not a regular file.");
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return fail(WinError::NotEnoughMemory, winErrorText(WinError::NotEnoughMemory));
    }
    std::string text;
    char buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return fail(WinError::GenFailure, winErrorText(WinError::GenFailure));

    Key* current = nullptr;
    std::size_t pos = 0;
    std::size_t lineNumber = 0;
    auto notUnderstood = [&](const std::string& line) {
        std::string shown;
        for (const char c : line.substr(0, 80)) {
            const auto u = static_cast<unsigned char>(c);
            shown += u < 0x20 ? '?' : c;
        }
        return fail(WinError::GenFailure,
                    "line " + std::to_string(lineNumber) + " is not understood (" + shown + ").");
    };
    while (pos < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            const std::string name = line.substr(1, line.size() - 2);
            if (!isValidKeyPath(name))
                return notUnderstood(line);
            current = &keys[lowerAZ(name)];
            current->name = name;
            continue;
        }
        if (line.compare(0, 2, "@=") == 0 && current) {
            current->value = line.substr(2);
            continue;
        }
        return notUnderstood(line); // not a store we understand: never overwrite it
    }
    // A listed key implies its parents.
    Keys parents;
    for (const auto& [lower, key] : keys)
        for (const auto& p : parentsOf(key.name))
            if (!keys.count(lowerAZ(p)))
                parents[lowerAZ(p)].name = p;
    keys.merge(parents);
    return WinError::Success;
}

WinError RegistryStore::save(const Keys& keys) const {
    std::string text = "; Vekador registry store: HKEY_CLASSES_ROOT keys of this user\r\n";
    for (const auto& [lower, key] : keys) {
        text += "[" + key.name + "]\r\n";
        if (key.value)
            text += "@=" + *key.value + "\r\n";
    }
    const auto slash = m_file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_file.substr(0, slash);
    if (!makeFolders(folder))
        return errno == 0 ? WinError::PathNotFound : winErrorFromErrno(errno, true);

    std::string tmpl = m_file + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return winErrorFromErrno(errno, true);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return winErrorFromErrno(err);
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        return winErrorFromErrno(err);
    }
    if (::rename(tmpl.c_str(), m_file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        return winErrorFromErrno(err);
    }
    return WinError::Success;
}

std::string RegistryStore::problem() const {
    Keys keys;
    std::string text;
    (void)load(keys, &text);
    return text;
}

bool RegistryStore::keyExists(const std::string& key) const {
    if (!isValidKeyPath(key))
        return false;
    Keys keys;
    return succeeded(load(keys)) && keys.count(lowerAZ(key)) > 0;
}

WinError RegistryStore::openOrCreateKey(const std::string& key, OpenedKey& opened) {
    if (!isValidKeyPath(key))
        return WinError::InvalidParameter;
    Keys keys;
    if (const auto e = load(keys); !succeeded(e))
        return e;
    bool changed = false;
    auto chain = parentsOf(key);
    chain.push_back(key);
    for (const auto& k : chain) {
        auto& entry = keys[lowerAZ(k)];
        if (entry.name.empty()) {
            entry.name = k;
            changed = true;
        }
    }
    if (changed)
        if (const auto e = save(keys); !succeeded(e))
            return e;
    opened.path = key;
    return WinError::Success;
}

WinError RegistryStore::setDefaultValue(const std::string& key, const std::string& value) {
    if (!isValidKeyPath(key) || hasLineBreak(value))
        return WinError::InvalidParameter;
    Keys keys;
    if (const auto e = load(keys); !succeeded(e))
        return e;
    auto it = keys.find(lowerAZ(key));
    if (it == keys.end())
        return WinError::FileNotFound;
    it->second.value = value;
    return save(keys);
}

std::optional<std::string> RegistryStore::defaultValue(const std::string& key) const {
    Keys keys;
    if (!isValidKeyPath(key) || !succeeded(load(keys)))
        return std::nullopt;
    auto it = keys.find(lowerAZ(key));
    return it == keys.end() ? std::nullopt : it->second.value;
}

WinError RegistryStore::deleteKey(const std::string& key) {
    if (!isValidKeyPath(key))
        return WinError::InvalidParameter;
    Keys keys;
    if (const auto e = load(keys); !succeeded(e))
        return e;
    const std::string lower = lowerAZ(key);
    if (!keys.count(lower))
        return WinError::FileNotFound;
    std::map<std::string, std::string> names;
    for (const auto& [l, k] : keys)
        names[l] = k.name;
    if (hasSubkeys(names, lower))
        return WinError::AccessDenied;
    keys.erase(lower);
    return save(keys);
}

} // namespace platform
