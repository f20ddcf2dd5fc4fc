/*
 * Keeps a tree of registry-style keys in one text file. Nothing parsed is held between calls: a
 * key operation checks its arguments, has load turn the file into a map from lower-cased path to
 * name and value, and works on that map. An operation that changes something then hands the map to
 * save, which writes the whole file anew. Since save is reached only after load has succeeded, a
 * file that cannot be parsed is not overwritten.
 */
#include "registry_store.h"
#include "ascii_text.h"
#include "host_files.h"

#include <cerrno>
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
    // Cuts before each backslash: "a\b\c" gives "a" and then "a\b". The key itself is left out,
    // and a path with no backslash gives an empty list.
    for (std::size_t i = key.find('\\'); i != std::string::npos; i = key.find('\\', i + 1))
        out.push_back(key.substr(0, i));
    return out;
}

bool hasSubkeys(const std::map<std::string, std::string>& lowerToName,
                const std::string& lowerKey) {
    // The trailing backslash keeps siblings apart: "folder\shell\vekadorpaste" does not start with
    // "folder\shell\vekador\". In sorted order any subkey comes at or after this prefix, so
    // looking at the first such entry is enough.
    const std::string prefix = lowerKey + "\\";
    auto it = lowerToName.lower_bound(prefix);
    return it != lowerToName.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

// The Windows error for a failed host-file operation on the store.
WinError storeError(const HostResult& r) {
    return r.injected != WinError::Success ? r.injected : winErrorFromErrno(r.error, true);
}

} // namespace

bool isValidKeyPath(const std::string& key) {
    if (key.empty() || hasLineBreak(key) || key.find(']') != std::string::npos)
        return false;
    // Each of these forms holds an empty name: "\a", "a\" and "a\\b". The empty-string test above
    // has to come first, because front() and back() need a character.
    if (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos)
        return false;
    return true;
}

RegistryStore::RegistryStore(std::string hostFile) : m_file(std::move(hostFile)) {}

WinError RegistryStore::load(Keys& keys, std::string* problemText) const {
    // A failure part way leaves the keys parsed so far in the map, so callers must check the
    // result before using it.
    keys.clear();
    auto fail = [&](WinError e, const std::string& why) {
        if (problemText)
            *problemText = "The registry store " + m_file + " cannot be read: " + why;
        return e;
    };
    // Read without waiting on a pipe; only a regular file is a store.
    std::string text;
    if (const HostResult r = readHostFile(m_file, text); !r.ok()) {
        if (r.error == ENOENT && r.injected == WinError::Success)
            return WinError::Success; // no store yet: no keys
        if (r.error == EISDIR || r.error == ENOTSUP)
            return fail(WinError::AccessDenied, "it is not a regular file.");
        // A store out of reach: every operation says so.
        return r.injected != WinError::Success ? r.injected : winErrorFromErrno(r.error);
    }

    Key* current = nullptr;
    std::size_t lineNumber = 0;
    auto notUnderstood = [&](const std::string& line) {
        std::string shown;
        for (const char c : line.substr(0, 80)) {
            // Without the cast, bytes of 0x80 and above could be negative where char is signed and
            // would also be shown as '?'.
            const auto u = static_cast<unsigned char>(c);
            shown += u < 0x20 ? '?' : c;
        }
        return fail(WinError::GenFailure,
                    "line " + std::to_string(lineNumber) + " is not understood (" + shown + ").");
    };
    for (const std::string& line : textLines(text)) {
        // Counted before blank lines and comments are skipped, so the number in an error message
        // matches the line's place in the file.
        ++lineNumber;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            const std::string name = line.substr(1, line.size() - 2);
            if (!isValidKeyPath(name))
                return notUnderstood(line);
            // A map entry keeps its address when others are added, so the pointer stays good for
            // the value line that follows. A repeated header reuses the entry and takes the later
            // spelling.
            current = &keys[lowerAZ(name)];
            current->name = name;
            continue;
        }
        if (line.compare(0, 2, "@=") == 0 && current) {
            // A bare "@=" stores an empty string, which differs from a key with no such line: that
            // one has no value at all.
            current->value = line.substr(2);
            continue;
        }
        return notUnderstood(line); // not a store we understand: never overwrite it
    }
    // A listed key implies its parents.
    Keys parents;
    // Missing parents are gathered in a second map, so that the one being walked does not change
    // under the loop.
    for (const auto& [lower, key] : keys)
        for (const auto& p : parentsOf(key.name))
            if (!keys.count(lowerAZ(p)))
                parents[lowerAZ(p)].name = p;
    keys.merge(parents);
    return WinError::Success;
}

WinError RegistryStore::save(const Keys& keys) const {
    if (m_file.empty())
        return WinError::PathNotFound; // no place for a store
    std::string text = "; Vekador registry store: HKEY_CLASSES_ROOT keys of this user\r\n";
    for (const auto& [lower, key] : keys) {
        text += "[" + key.name + "]\r\n";
        if (key.value)
            text += "@=" + *key.value + "\r\n";
    }
    const auto slash = m_file.find_last_of('/');
    // A bare file name has no folder to make, and a slash at position 0 means the root folder,
    // which already exists.
    if (slash != std::string::npos && slash > 0)
        if (const HostResult r = makeHostFolders(m_file.substr(0, slash), 0777); !r.ok())
            return storeError(r);
    if (const HostResult r = replaceHostFile(m_file, text, 0644); !r.ok())
        return storeError(r);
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
        // An empty name marks an entry that the line above has just added, since a valid path is
        // never empty. Existing keys keep the case they were created with.
        if (entry.name.empty()) {
            entry.name = k;
            changed = true;
        }
    }
    // Opening a key whose whole chain is already there does not write the file.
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
    // Key is private to the class, so the file-local hasSubkeys gets a plain map of strings
    // instead.
    std::map<std::string, std::string> names;
    for (const auto& [l, k] : keys)
        names[l] = k.name;
    if (hasSubkeys(names, lower))
        return WinError::AccessDenied;
    keys.erase(lower);
    return save(keys);
}

} // namespace platform
