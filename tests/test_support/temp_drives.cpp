/*
 * Gives tests Windows drives that are real folders on the host, all below one base folder. The
 * constructor keeps the previous drive map and working folder, addDrive extends this object's map
 * and installs it again, and the destructor puts the old state back before it deletes the base.
 * The installed map is also the one the code under test sees, so objects that overlap must go in
 * the reverse order of their making.
 */
#include "temp_drives.h"

#include "platform/file_system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
std::string toSlashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}
} // namespace

TempDrives::TempDrives() : m_previous(platform::drives()) {
    // mkdtemp writes the unique name over the six X characters in place, so it needs this string's
    // own writable buffer.
    std::string tmpl = (fs::temp_directory_path() / "vekdrives-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_base = tmpl;
    m_previousCwd = fs::current_path().string();
    m_map.map('C', "/");
    platform::installDriveMap(m_map);
}

TempDrives::~TempDrives() {
    // A hook left by a test could refer to that test's local variables and would still act on
    // later calls, so it goes first.
    platform::setFaultHook({});
    std::error_code ec;
    // Leaves the temporary folders before they are deleted. The error_code form reports a failure
    // without throwing, as an exception that leaves a destructor ends the program.
    fs::current_path(m_previousCwd, ec);
    platform::forgetCurrentFolders(); // those set were on these drives
    platform::installDriveMap(m_previous);
    // Read-only bits are the layer's own rule; clear them so the tree can go.
    for (auto it = fs::recursive_directory_iterator(m_base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are passed over because fs::permissions follows them and would change the target,
        // which may lie outside the base folder.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(m_base, ec);
}

std::string TempDrives::addDrive(char letter) {
    const std::string root = m_base + "/drive_" + static_cast<char>(std::toupper(letter));
    fs::create_directories(root);
    m_map.map(letter, root);
    platform::installDriveMap(m_map);
    return root;
}

std::string TempDrives::hostRoot(char letter) const {
    auto r = m_map.hostRoot(letter);
    return r ? *r : std::string();
}

// Asks the installed map, not m_map. An unmapped drive throws, so a wrong path in a test stops
// there and does not go on as an empty path.
std::string TempDrives::host(const std::string& winPath) const {
    auto h = platform::toHostPath(winPath);
    if (!h)
        throw std::runtime_error("not on a mapped drive: " + winPath);
    return *h;
}

void TempDrives::makeTree(const std::string& winFolder,
                          const std::vector<std::string>& entries) const {
    const fs::path root = host(winFolder);
    for (const auto& e : entries) {
        if (!e.empty() && e.back() == '\\') {
            fs::create_directories(root / toSlashes(e.substr(0, e.size() - 1)));
            continue;
        }
        // Only the first "=" splits, so "g.txt=a=b" gets the content a=b. Without one, eq is npos,
        // substr takes the whole entry as the name and the file stays empty. A file that exists
        // already is emptied and written anew.
        const auto eq = e.find('=');
        const std::string rel = toSlashes(e.substr(0, eq));
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        if (eq != std::string::npos)
            out << e.substr(eq + 1);
    }
}

std::vector<std::string> TempDrives::listTree(const std::string& winFolder) const {
    const fs::path root = host(winFolder);
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = fs::relative(it->path(), root).string();
        std::replace(rel.begin(), rel.end(), '/', '\\');
        // A link to a folder is listed without the backslash, and the iterator does not enter it.
        if (it->is_directory() && !it->is_symlink())
            rel += '\\';
        out.push_back(rel);
    }
    // Sorted by character value: "a.txt" comes before "a\", as the dot sorts below the backslash.
    // Expected lists in tests must keep to this order.
    std::sort(out.begin(), out.end());
    return out;
}

void TempDrives::writeFile(const std::string& winPath, const std::string& bytes) const {
    const fs::path p = host(winPath);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A missing file gives an empty text, the same answer as an empty file.
std::string TempDrives::readFile(const std::string& winPath) const {
    std::ifstream in(host(winPath), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace testsupport
