#pragma once
#include <functional>
#include <string>

namespace shelltree {

// The nearest existing folder of a Windows path, or empty: the path is cut back one name at a
// time, never above its root ("C:\" or "\\server\"); a path without such a root gives empty.
// A drive-relative result ("C:dir") is made full with the current folder.
std::string NormalizeFolderPath(const std::string& path,
                                const std::function<bool(const std::string&)>& folderExists,
                                const std::string& currentFolder);

} // namespace shelltree
