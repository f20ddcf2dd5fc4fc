#pragma once
#include "mount_table.h"
#include "win_error.h"

#include <functional>
#include <map>
#include <string>

// The drive letters this user's volumes were given: one letter stands for one volume until the
// user deletes its line. The store is a small text file beside the registry store, read and
// replaced whole (temporary file, then rename) under a lock file, so that two programs starting
// together never give one letter to two volumes.
namespace platform {

// Letter ('D') to volume key.
using LetterReservations = std::map<char, std::string>;

// The identity of the volume mounted at an entry: "uuid:" and the file system's UUID (plus
// ":" and the mounted folder when only a folder of it is mounted there), else "mount:" and the
// mount point.
[[nodiscard]] std::string volumeKey(const MountEntry& entry);

class DriveLetterStore {
  public:
    // hostFile: the store's host path (programs hand in stored::driveLettersHostFile()); an
    // empty one holds no reservations and takes none.
    // readOnly: the store is read but never written, locked or made (a dry run writes
    // nothing); update then gives the letters a save would have kept, and saves none.
    explicit DriveLetterStore(std::string hostFile, bool readOnly = false);

    [[nodiscard]] const std::string& hostFile() const { return m_file; }

    // The reservations; a missing file holds none. A file that cannot be read or parsed gives
    // an error and, in problem, its path and the line at fault; it is never overwritten.
    [[nodiscard]] WinError load(LetterReservations& letters, std::string& problem) const;

    struct UpdateResult {
        bool loaded = false;                // the store could be read (else letters is empty)
        WinError error = WinError::Success; // of the load, or of the save after it
        std::string problem;                // the store's path and what went wrong
    };
    // Under the store's lock: load, change, and save when change answers true. letters holds
    // what the store holds afterwards (the loaded ones when the save failed).
    [[nodiscard]] UpdateResult update(const std::function<bool(LetterReservations&)>& change,
                                      LetterReservations& letters) const;

  private:
    [[nodiscard]] WinError save(const LetterReservations& letters) const;

    std::string m_file;
    bool m_readOnly = false;
};

} // namespace platform
