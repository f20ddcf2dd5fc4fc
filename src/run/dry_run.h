#pragma once
#include <cstdint>
#include <string>

namespace platform {
class FolderHandle;
}

// What a dry run reports in place of creating and removing folders.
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

// The report line of a folder that the run would remove, with what would go with it.
std::string wouldRemoveText(const std::string& winFolder, const FolderContents& contents);

// Whether makefolderpath could make the folder: the nearest part of the path that exists is
// a folder on an existing drive, and nothing on the way is a file.
bool couldMakeFolderPath(std::string path);

} // namespace run
