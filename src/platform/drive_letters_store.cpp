/*
 * Keeps the letter-to-volume reservations in a text file and changes them as one locked read,
 * modify and write. An update takes the lock file, loads the store, lets the caller's function
 * edit a copy and saves that copy only when the function asks for it. Keys are escaped on the way
 * out and unescaped on the way in, so a key with a line break still fits on one line. A file that
 * does not parse stops the update before the save.
 */
#include "drive_letters_store.h"

#include "ascii_text.h"
#include "host_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The store file, lines ending in CR LF:
//   ; comment
//   E=uuid:2f0c7c1e-5d7a-4a53-9a59-0b4f0c6de4a1
//   F=mount:/media/u/CAM
// Bytes below 32 and "\" in a key are written as "\ooo", as the mount table writes them.
namespace platform {

namespace {

std::string escapeKey(const std::string& key) {
    std::string out;
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || c == '\\') {
            // Room for the backslash, three octal digits and the terminator. Three digits are
            // enough because the largest value escaped here is the backslash itself, 92, written
            // as "\134"; a tab becomes "\011".
            char buffer[5];
            std::snprintf(buffer, sizeof buffer, "\\%03o", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

bool unescapeKey(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // An escape needs three characters after the backslash: "\134" has size 4 and passes at i
        // = 0, "\13" has size 3 and fails. The digits then build up as 1, 11, 92, which is the
        // backslash again.
        if (i + 3 >= text.size())
            return false;
        int value = 0;
        for (std::size_t k = i + 1; k <= i + 3; ++k) {
            if (text[k] < '0' || text[k] > '7')
                return false;
            value = value * 8 + (text[k] - '0');
        }
        out += static_cast<char>(value);
        i += 3;
    }
    return true;
}

std::string folderOf(const std::string& file) {
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The folder that holds file, made with its parents when missing.
HostResult makeFolders(const std::string& file) {
    const std::string folder = folderOf(file);
    // A path with no slash, or with its only slash in front, gives an empty folder; there is
    // nothing to make, and that counts as success.
    return folder.empty() ? HostResult{} : makeHostFolders(folder, 0777);
}

// The Windows error for a failed host-file operation on the store.
WinError storeError(const HostResult& r) {
    // An injected error comes before errno, here as in load, so that a simulated failure is
    // reported as exactly the error chosen for it.
    return r.injected != WinError::Success ? r.injected : winErrorFromErrno(r.error, true);
}

// The store's lock file, held with flock for the life of the object.
class LockFile {
  public:
    explicit LockFile(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~LockFile() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    // A copy would close the same descriptor a second time and could release the lock while the
    // original still counts on it.
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

  private:
    int m_fd = -1;
};

} // namespace

std::string volumeKey(const MountEntry& entry) {
    // Without a UUID the mount point is the whole identity, so the same volume mounted elsewhere
    // gets a different key and does not match its old reservation.
    if (entry.uuid.empty())
        return "mount:" + entry.mountPoint;
    if (entry.root.empty() || entry.root == "/")
        return "uuid:" + entry.uuid;
    return "uuid:" + entry.uuid + ":" + entry.root;
}

DriveLetterStore::DriveLetterStore(std::string hostFile, bool readOnly)
    : m_file(std::move(hostFile)), m_readOnly(readOnly) {}

WinError DriveLetterStore::load(LetterReservations& letters, std::string& problem) const {
    // Cleared before reading, so each error return leaves no letters behind.
    letters.clear();
    problem.clear();
    std::string text;
    if (const HostResult r = readHostFile(m_file, text); !r.ok()) {
        // Only a real ENOENT means an empty store; an injected fault is reported even if it comes
        // with that errno.
        if (r.error == ENOENT && r.injected == WinError::Success)
            return WinError::Success;
        // A folder or a device in its place cannot be read as a store.
        const WinError e = r.injected != WinError::Success           ? r.injected
                           : r.error == EISDIR || r.error == ENOTSUP ? WinError::GenFailure
                                                                     : winErrorFromErrno(r.error);
        problem = m_file + ": " + winErrorText(e);
        return e;
    }
    std::size_t number = 0;
    for (const std::string& line : textLines(text)) {
        ++number;
        if (line.empty() || line.front() == ';')
            continue;
        std::string key;
        // A usable line has at least three characters: letter, "=" and one of the key. A shorter
        // one such as "E=" yields 0, which fails the range test below before line[1] is looked at.
        const char letter =
            line.size() > 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])))
                            : 0;
        // Letters are folded to upper case first, so "e=..." after "E=..." is a duplicate and
        // makes the whole file unreadable rather than letting one line win.
        const bool good = letter >= 'A' && letter <= 'Z' && line[1] == '=' &&
                          unescapeKey(line.substr(2), key) && !key.empty() &&
                          letters.count(letter) == 0;
        if (!good) {
            letters.clear();
            problem = m_file + ", line " + std::to_string(number) + ": " + line;
            return WinError::InvalidParameter; // never overwrite a store we do not understand
        }
        letters[letter] = key;
    }
    return WinError::Success;
}

WinError DriveLetterStore::save(const LetterReservations& letters) const {
    if (m_file.empty())
        return WinError::PathNotFound; // no place for a store
    std::string text = "; Vekador drive letters: each line keeps a letter for one volume. Delete a "
                       "line to free its letter.\r\n";
    // The file is written afresh from the map, in letter order; comments and blank lines that load
    // skipped do not survive a save.
    for (const auto& [letter, key] : letters)
        text += std::string(1, letter) + "=" + escapeKey(key) + "\r\n";
    if (const HostResult r = makeFolders(m_file); !r.ok())
        return storeError(r);
    if (const HostResult r = replaceHostFile(m_file, text, 0644); !r.ok())
        return storeError(r);
    return WinError::Success;
}

DriveLetterStore::UpdateResult
DriveLetterStore::update(const std::function<bool(LetterReservations&)>& change,
                         LetterReservations& letters) const {
    UpdateResult result;
    if (m_file.empty()) { // no home folder: no letters are kept, none are taken
        result.error = WinError::PathNotFound;
        result.problem = "The drive letters cannot be kept: there is no home folder.";
        return result;
    }
    if (m_readOnly) {
        result.error = load(letters, result.problem);
        result.loaded = succeeded(result.error);
        // The change is applied straight to the caller's letters and its answer is ignored, since
        // there is no save to decide on.
        if (result.loaded)
            (void)change(letters);
        return result;
    }
    (void)makeFolders(m_file);
    // Taken before the load, so that the letters read already include what another program has
    // just saved. It is a separate file because a save replaces the store, and a lock on the old
    // file would not hold back someone opening the new one.
    LockFile lock(m_file + ".lock");
    result.error = load(letters, result.problem);
    if (!succeeded(result.error))
        return result;
    result.loaded = true;
    // The change works on a copy: if the save fails, or change answers false after editing,
    // letters still matches what was loaded.
    LetterReservations changed = letters;
    if (!change(changed))
        return result;
    result.error = save(changed);
    if (!succeeded(result.error)) {
        result.problem = m_file + ": " + winErrorText(result.error);
        return result;
    }
    letters = std::move(changed);
    return result;
}

} // namespace platform
