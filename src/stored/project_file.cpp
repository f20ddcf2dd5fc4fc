/*
 * Turns project text into lines, looks values up in them, composes such text anew, and maps a
 * source path to its place under a destination. Reading runs from raw bytes through splitLines
 * into m_lines; isProject and items then go through value, which scans those lines afresh for each
 * key. destpathof works on its string arguments alone and needs no project.
 */
#include "stored/project_file.h"

#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "toolkit/myfiletools.h"

namespace stored {

namespace {

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether any component of text is "." or "..", "/" separating components as "\" does: the
// platform resolves both alike.
bool hasDotComponent(const std::string& text) {
    std::size_t start = 0;
    // When text ends in a separator, start equals size() for one last, empty part; the step after
    // it passes size() and ends the loop. Empty parts are accepted, so a leading separator does no
    // harm.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::vector<std::string> splitLines(const std::string& bytes) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    return platform::textLines(std::string_view(bytes).substr(0, bytes.find('\0')));
}

platform::WinError ProjectFile::read(const std::string& winPath, ProjectFile& out) {
    std::string bytes;
    const platform::WinError e = platform::readWholeFile(winPath, bytes);
    if (!platform::succeeded(e))
        return e;
    // out changes only here, so after a failed read it still holds its former lines.
    out = ProjectFile(splitLines(bytes));
    return platform::WinError::Success;
}

std::string ProjectFile::value(const std::string& key) const {
    for (const std::string& line : m_lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Blanks around the key are not trimmed. A match with nothing after "=" also ends the
        // search, so an empty value and a missing key look alike to callers.
        if (platform::equalAZ(line.substr(0, eq), key))
            return line.substr(eq + 1);
    }
    return std::string();
}

bool ProjectFile::isProject() const {
    return value("vekproject") == "ok";
}

std::vector<std::string> ProjectFile::items() const {
    std::vector<std::string> out;
    // A gap ends the list: with item1 and item3 present, only item1 is returned. The order of the
    // lines does not matter, as each number is looked up by key.
    for (int n = 1;; ++n) {
        std::string item = value("item" + std::to_string(n));
        if (item.empty())
            break;
        out.push_back(std::move(item));
    }
    return out;
}

std::string ProjectFile::compose(const std::string& destdrive, const std::string& destkind,
                                 const std::vector<std::string>& items) {
    std::string text = "vekproject=ok\r\n";
    text += "destdrive=" + destdrive + "\r\n";
    text += "destkind=" + destkind + "\r\n";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += "item" + std::to_string(i + 1) + "=" + items[i] + "\r\n";
    return text;
}

std::optional<std::string> destpathof(const std::string& source, const std::string& destdrive,
                                      const std::string& defaultdest) {
    if (source.size() < 2 || source[1] != ':' || !isDriveLetter(source[0]))
        return std::nullopt;
    // "S:data" would resolve against the current folder on S: and name its destination
    // "VEKcopy_drive_Sdata": only a rooted path ("S:\data") or the bare drive is an item.
    if (source.size() > 2 && source[2] != '\\' && source[2] != '/')
        return std::nullopt;
    if (hasDotComponent(source.substr(2)))
        return std::nullopt;
    const std::string& base = destdrive == DefaultDestination ? defaultdest : destdrive;
    std::string item = source;
    toolkit::stripbackslash(item);
    // With destdrive "D:", the source "S:\data" gives "D:\VEKcopy_drive_S\data": the letter stays,
    // the colon is dropped.
    return base + "\\VEKcopy_drive_" + item[0] + item.substr(2);
}

} // namespace stored
