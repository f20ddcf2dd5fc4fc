#pragma once
#include "win_error.h"

#include <map>
#include <optional>
#include <string>

// The per-user store of HKEY_CLASSES_ROOT keys: the registry as this program sees it. Keys are
// paths of names joined with "\" ("folder\shell\Vekador\command"); names compare without regard
// to case and keep the case they were created with. Each key holds at most its default string
// value. The store lives in one text file (host path) that is read for every operation and
// replaced whole, through a temporary file and a rename, for every change: a failed write
// leaves the file as it was.
namespace platform {

// The keys and the command lines of the two file-manager verbs.
namespace regkeys {
inline constexpr const char* CopyVerb = "folder\\shell\\Vekador";
inline constexpr const char* CopyCommand = "folder\\shell\\Vekador\\command";
inline constexpr const char* PasteVerb = "folder\\shell\\VekadorPaste";
inline constexpr const char* PasteCommand = "folder\\shell\\VekadorPaste\\command";
// The command lines: a double quote, programdir, then these tails. The program's name in them
// is always Vekador.exe, whatever the running file is called.
inline constexpr const char* CopyTail = "\\Vekador.exe\" \"%1\" \"copy\"";
inline constexpr const char* PasteTail = "\\Vekador.exe\" \"%1\" \"paste\"";
} // namespace regkeys

// One opened key: the path under which it stands open, as the store knows it.
struct OpenedKey {
    std::string path;
};

class RegistryStore {
  public:
    explicit RegistryStore(std::string hostFile);

    [[nodiscard]] const std::string& hostFile() const { return m_file; }

    // Empty unless the store file is there but cannot be understood (a line that is no key and
    // no value, not a regular file, a read error); then what is wrong with it, naming the file
    // and, for a line, its number and text. Such a store is never written: every change
    // answers an error and leaves the file as it is.
    [[nodiscard]] std::string problem() const;

    // RegOpenKeyEx: whether the key exists. A store that cannot be read has no keys.
    [[nodiscard]] bool keyExists(const std::string& key) const;

    // RegCreateKeyEx: opens the key, creating it and any missing parents. On success `opened`
    // holds the key's path as the caller wrote it.
    [[nodiscard]] WinError openOrCreateKey(const std::string& key, OpenedKey& opened);

    // RegSetValueEx of the default (unnamed) string value of an existing key.
    [[nodiscard]] WinError setDefaultValue(const std::string& key, const std::string& value);
    // The default value, nothing when the key is missing or holds none.
    [[nodiscard]] std::optional<std::string> defaultValue(const std::string& key) const;

    // RegDeleteKey: deletes a key that has no subkeys (AccessDenied when it has some,
    // FileNotFound when it is missing).
    [[nodiscard]] WinError deleteKey(const std::string& key);

  private:
    struct Key {
        std::string name; // as created
        std::optional<std::string> value;
    };
    using Keys = std::map<std::string, Key>; // by lower-cased path

    // problemText, when given, receives problem()'s text on a failure.
    [[nodiscard]] WinError load(Keys& keys, std::string* problemText = nullptr) const;
    [[nodiscard]] WinError save(const Keys& keys) const;

    std::string m_file;
};

// Whether a key path is well-formed: non-empty names joined by single "\", no line breaks.
[[nodiscard]] bool isValidKeyPath(const std::string& key);

} // namespace platform
