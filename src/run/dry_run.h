#pragma once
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
// included, never followed) at all depths and the bytes of those files.
struct FolderContents {
    std::int64_t folders = 0;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

// What is in the child folder name of parent, looked at inside the folder held; a child that
// is a link (or gone) holds nothing, as its removal would take only the link.
FolderContents contentsOf(const platform::FolderHandle& parent, const std::string& name);

// Whether the child folder name of parent holds a file (a link counts as one) at any depth,
// another mount never entered. The walk ends at the first file.
bool holdsAFile(const platform::FolderHandle& parent, const std::string& name);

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
