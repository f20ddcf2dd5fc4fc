#pragma once
#include "platform/win_error.h"

#include <cstdint>
#include <set>
#include <string>

namespace platform {
class FolderHandle;
}

// What a dry run reports in place of creating and removing folders, and what it keeps in mind
// of the items before the one it walks.
namespace run {

// What goes with a folder when it is removed: the folders below it, the files (links
// included, never followed) at all depths and the bytes of those files. Another mount below it
// is counted as a folder and never entered: nothing in it would go.
struct FolderContents {
    std::int64_t folders = 0;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t mounts = 0; // folders below it that are the roots of other mounts
    // Whether every folder below it could be opened and listed to its end; when not, why the
    // first one could not. What could not be looked at may hold the user's files.
    bool complete = true;
    platform::WinError why = platform::WinError::Success;
    // Whether it may hold a file of the user's: one was seen, or not everything could be seen.
    [[nodiscard]] bool mayHoldFiles() const { return files > 0 || !complete; }
};

// What is in the child folder name of parent, looked at inside the folder held (withBytes:
// every file is looked at for its size too). A child that is a link holds nothing, as its
// removal would take only the link; one that is gone (or cannot be opened) is not complete.
FolderContents contentsOf(const platform::FolderHandle& parent, const std::string& name,
                          bool withBytes = true);

// The report line of a folder that the run would remove (or move to the trash), with what
// would go with it.
std::string wouldRemoveText(const std::string& winFolder, const FolderContents& contents,
                            bool toTrash = false);

// Whether makefolderpath could make the folder: the nearest part of the path that exists is
// a folder on an existing drive, and nothing on the way is a file.
bool couldMakeFolderPath(std::string path);

// The destination as a preview's earlier items would have left it: the folders they would
// have removed (with everything below) and those they would have made. A folder made again
// below a removed one is there, empty of files. Paths are Windows paths; the drive letter's
// case and a trailing "\" do not count.
class PreviewOverlay {
  public:
    [[nodiscard]] bool empty() const { return m_removed.empty() && m_made.empty(); }
    void removed(const std::string& winPath) { m_removed.insert(key(winPath)); }
    void made(const std::string& winPath) { m_made.insert(key(winPath)); }
    // Made by an earlier item (and not on disk, or not as it is there).
    [[nodiscard]] bool isMade(const std::string& winPath) const;
    // What lies on disk at the path is gone: it or a folder above it was removed, and it was
    // not made again.
    [[nodiscard]] bool isGone(const std::string& winPath) const;
    // Takes in what a later item did.
    void add(const PreviewOverlay& later);
    void clear() { *this = PreviewOverlay(); }

  private:
    static std::string key(const std::string& winPath);
    std::set<std::string> m_removed;
    std::set<std::string> m_made;
};

} // namespace run
