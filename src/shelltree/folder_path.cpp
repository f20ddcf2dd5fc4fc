// The nearest existing folder of a path (NormalizeFolderPath).
#include "folder_path.h"

namespace shelltree {

std::string NormalizeFolderPath(const std::string& path,
                                const std::function<bool(const std::string&)>& folderExists,
                                const std::string& currentFolder) {
    // The root below which the path is not cut: "C:\a\b" gives "C:\", and "\\server\share\dir"
    // gives "\\server\".
    std::string limit;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const std::size_t next = path.find('\\', 2);
        limit = next == std::string::npos ? path : path.substr(0, next + 1);
    } else if (path.size() >= 2 && path[1] == ':') {
        limit = path.substr(0, 2);
    }
    if (limit.size() > 1 && limit.back() != '\\')
        limit += '\\';
    if (path.empty() || limit.empty())
        return {};

    std::string result = path;
    if (!folderExists(result)) {
        // Each round drops the last name but keeps the backslash before it, which the next round
        // removes first: "C:\a\b" becomes "C:\a\", then "C:\".
        while (result.find('\\') != std::string::npos) {
            if (result.back() == '\\')
                result.pop_back();
            const std::size_t last = result.rfind('\\');
            result.erase(last == std::string::npos ? 0 : last + 1);
            if (result.size() <= limit.size() || folderExists(result))
                break;
        }
    }
    // The loop also stops on reaching the root without having tested it, so the result is checked
    // here once more.
    if (!folderExists(result))
        return {};
    // "C:dir" with the current folder "C:\work" becomes "C:\work\dir"; a bare "C:" is too short
    // and stays as it is.
    if (result.size() > 2 && result[1] == ':' && result[2] != '\\')
        result = currentFolder + (currentFolder.ends_with('\\') ? "" : "\\") + result.substr(2);
    return result;
}

} // namespace shelltree
